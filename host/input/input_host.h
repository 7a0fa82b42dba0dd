// The input plug-in's keyboard, mouse and joysticks on SDL2, in the shapes the
// plug-in polls: keys by DirectInput key code (PC set-1 scan codes, extended
// keys + 0x80) so that bindings files keep their meaning, joysticks in the
// layout of a DIJOYSTATE.
//
// Built position-independent: it is linked into the plug-in library, which
// shares the program's SDL.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

union SDL_Event;

namespace host {

constexpr int kKeyCodes = 256;
constexpr int kMaxJoysticks = 4;
constexpr int kJoystickButtons = 32;
constexpr int kJoystickPovs = 4;
constexpr uint32_t kPovCentred = 0xFFFFFFFF;
constexpr uint8_t kDown = 0x80;  // a key or button state with bit 7 set is down

// Joystick axes in DIJOYSTATE order. The Linux driver reports axes in evdev
// order (X, Y, Z, RX, RY, RZ), so SDL axis n is axis n here.
enum JoystickAxis : int { kAxisX, kAxisY, kAxisZ, kAxisRx, kAxisRy, kAxisRz, kJoystickAxes };

struct JoystickState {
  int32_t lAxis[kJoystickAxes];           // 0 .. 0xFFFF, 0x8000 centred
  uint32_t rgdwPOV[kJoystickPovs];        // hundredths of a degree clockwise from up, or kPovCentred
  uint8_t rgbButtons[kJoystickButtons];  // bit 7 = down
  uint8_t uAxisMask;                      // bit n: axis n exists
  uint8_t uButtonCount;                   // buttons that exist, 0-32
  uint8_t uPovCount;                      // hats that exist, 0-4
};

// Motion since the previous read, as a relative mouse reports it.
struct MouseState {
  int32_t lX, lY, lZ;      // lZ: wheel, 120 per notch
  uint8_t rgbButtons[4];  // bit 7 = down
};

// The SDL scancode of a DirectInput key code; 0 (SDL_SCANCODE_UNKNOWN) when
// the code names no key.
int ScancodeForKey(int key);

// The DirectInput key code of an SDL scancode; 0 when the key has none.
int KeyForScancode(int scancode);

// The key's name, "" when the code names no key.
const char* KeyName(int key);

class InputHost {
 public:
  InputHost();
  ~InputHost();
  InputHost(const InputHost&) = delete;
  InputHost& operator=(const InputHost&) = delete;

  // Starts SDL's joystick and event subsystems and follows the keyboard from
  // here on; false when SDL cannot start them.
  bool Open();

  // Opens the first four attached joysticks in place of those opened before;
  // returns how many.
  int OpenJoysticks();

  // Input counts only while this window (an SDL_Window*) has the keyboard
  // focus; null: always.
  void BindWindow(void* window) { pWindow = window; }
  bool HasFocus() const;

  // Brings the joystick states up to date.
  void Poll();

  void ReadKeyboard(uint8_t keys[kKeyCodes]) const;
  // Keys that went down since the last call (bit 7 set), released or not:
  // a tap shorter than the time between two reads still shows once.
  void TakePressedKeys(uint8_t keys[kKeyCodes]);
  // False (and the state untouched) when the slot holds no joystick.
  bool ReadJoystick(int slot, JoystickState* state) const;
  void ReadMouse(MouseState* state);

 private:
  static int Watch(void* self, SDL_Event* event);

  void* pWindow = nullptr;
  bool bWatching = false;
  std::array<int32_t, kMaxJoysticks> aJoystickIds;  // SDL instance ids, -1 when empty
  // Written by the event watch, which runs on whichever thread posts events.
  std::array<std::atomic<uint8_t>, kKeyCodes> aKeys{};
  std::array<std::atomic<uint8_t>, kKeyCodes> aPressed{};
  std::atomic<int32_t> nMouseX{0}, nMouseY{0}, nMouseWheel{0};
};

}  // namespace host
