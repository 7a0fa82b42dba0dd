// Binding codes and the ordered table that maps host inputs onto the state
// bytes and analog words of two controllers.
#pragma once

#include <cstdint>
#include <vector>

// A host input, held in 32 bits:
//   0                          unbound
//   1-255                      keyboard key (DirectInput key code)
//   J << 12 | B << 4           joystick J (1-4) button B (1-32)
//   J << 12 | 2 * type + dir   joystick J axis type 0-7 towards its low (0) or high (1) end
//   hi << 24 | lo << 16 | J << 12 | type
//                              analog: the axis between lo and hi (in units of 256)
//   -1                         placeholder, dropped when the table is prepared
using BindingCode = int32_t;

constexpr BindingCode kUnbound = 0;
constexpr BindingCode kPlaceholder = -1;
constexpr int kKeyboardCodes = 256;
constexpr int kJoysticks = 4;

// The DirectInput key codes the default table and the capture name.
enum DirectInputKey : BindingCode {
  kKeyEscape = 0x01,
  kKey2 = 0x03,
  kKeyQ = 0x10,
  kKeyW = 0x11,
  kKeyI = 0x17,
  kKeyReturn = 0x1C,
  kKeyA = 0x1E,
  kKeyS = 0x1F,
  kKeyJ = 0x24,
  kKeyK = 0x25,
  kKeyL = 0x26,
  kKeyZ = 0x2C,
  kKeyX = 0x2D,
  kKeyUp = 0xC8,
  kKeyLeft = 0xCB,
  kKeyRight = 0xCD,
  kKeyDown = 0xD0,
};

// The second number of a joystick axis code.
enum AxisType : int {
  kAxisTypeX,
  kAxisTypeY,
  kAxisTypeRz,
  kAxisTypeZ,
  kAxisTypeRx,
  kAxisTypeRy,
  kAxisTypePovHorizontal,  // the first hat: 0 left, 0x8000 centred, 0xF000 right
  kAxisTypePovVertical,    // the first hat: 0 up, 0x8000 centred, 0xF000 down
  kAxisTypes,
};

constexpr BindingCode JoyButton(int joystick, int button) { return joystick << 12 | button << 4; }
constexpr BindingCode JoyAxis(int joystick, int type, int high) { return joystick << 12 | (2 * type + high); }
constexpr BindingCode AnalogCode(int joystick, int type, uint32_t lo, uint32_t hi) {
  return static_cast<BindingCode>(hi << 24 | lo << 16 | static_cast<uint32_t>(joystick) << 12 |
                                  static_cast<uint32_t>(type));
}

// The fields of a code. A code without a joystick field (bits 12-15) is a key.
constexpr bool HasJoystickField(BindingCode code) { return (code & 0xF000) != 0; }
constexpr int JoystickOf(BindingCode code) { return (code >> 12) & 7; }  // 1-4 name a joystick
constexpr int ButtonOf(BindingCode code) { return (code >> 4) & 0xFF; }  // 0: an axis code

enum BindingFlags : uint8_t {
  E_BIND_ACTIVE_LOW = 0x01,  // pressed clears the bit; for a toggle, its current state
  E_BIND_GROUP_A = 0x02,     // within one state byte only the first pressed binding
  E_BIND_GROUP_B = 0x04,     //   of a group counts
  E_BIND_ANALOG = 0x08,
  E_BIND_TOGGLE = 0x10,  // keyboard codes only: flips on each key-down edge
};

struct Binding {
  uint8_t uSlot;  // state byte 0-7, or analog word 0-7 for an analog binding
  uint8_t uMask;  // the bit within the state byte
  BindingCode nCode;
  uint8_t uFlags;
  const char* pName;
};

constexpr int kStateBytes = 8;    // per player p: 4p buttons 0, 4p+1 buttons 1, 4p+2 hotkeys, 4p+3 stick/trigger keys
constexpr int kAnalogWords = 8;   // per player p: 4p stick Y, 4p+1 stick X, 4p+2 left trigger, 4p+3 right trigger
constexpr int kBindingCount = 58;  // after preparation: player 1 0-24, player 2 25-49, analog 50-57

// Bits of a player's stick and trigger key byte (state byte 4p + 3).
enum StickKeyBits : uint8_t {
  kStickUp = 0x01,
  kStickDown = 0x02,
  kStickLeft = 0x04,
  kStickRight = 0x08,
  kLeftTriggerKey = 0x10,
  kRightTriggerKey = 0x20,
};

class BindingTable {
 public:
  // The default table of 72 entries, prepared.
  BindingTable();
  // Builds the base pattern from the active-low bindings (placeholders
  // included), then drops the placeholders.
  void Prepare();

  std::vector<Binding> list;
  uint8_t uBasePattern[kStateBytes];
};

extern BindingTable g_bindingTable;
