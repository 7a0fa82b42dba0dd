// The plug-in's view of the host's input hardware: the keyboard, the mouse
// and up to four joysticks, polled into snapshots that the binding table is
// evaluated against once per frame.
//
// The class is a map of its folder: each group of members names the file
// that defines it.
#pragma once

#include <cstdint>
#include <optional>

#include "InputIntf/bindings.h"
#include "host/input/input_host.h"

// GetAxis of a joystick or axis that does not exist; codes naming one are unbound.
constexpr int kNoAxis = -1;
constexpr int kAxisLowThreshold = 0x4000;   // a low direction is active below this
constexpr int kAxisHighThreshold = 0xC000;  // a high direction above this

constexpr const char* kBindingsFileName = "velorund.input";
constexpr int kBindingsFileSize = kBindingCount * 4 + kAnalogWords;  // 240

// One axis of a POV hat reading (hundredths of a degree, low 16 bits; 0xFFFF
// centred).
int PovAxis(uint32_t pov, bool vertical);

struct JoystickSlot {
  bool bPresent;
  host::JoystickState state;
};

class InputDevices {
 public:
  // input_devices.cpp
  // *phWindow is the window the devices belong to; 1 = open, 0 = SDL's input
  // subsystems are unavailable. Loads the bindings file.
  int Open(void** phWindow, BindingTable* table);
  void Poll();
  // 0 .. 0xFFFF, or kNoAxis.
  int GetAxis(int joystick, int type) const;
  bool IsPressed(BindingCode code) const;
  uint8_t GetDigital(int i) const { return uDigital[i]; }
  uint16_t GetAnalog(int i) const { return uAnalog[i]; }
  bool IsAnalogMode(int i) const { return bAnalogMode[i] != 0; }
  // Text in a buffer that the next call overwrites; "" when there is none.
  const char* GetBindingName(BindingCode code);
  // Null when the joystick or axis does not exist.
  const char* GetAxisName(int joystick, int type) const;
  // joystick = -1 unless the code is a direction or analog code of axis types
  // 0-5 on joystick 1-4; then joystick 0-3 and axis = the code's low four bits.
  void SplitAxisBinding(BindingCode code, int* joystick, int* axis) const;
  // Binds the devices to this window, or back to *phWindow when null.
  void SetWindow(void* window);

  // Binding capture, one step per turn of the configuration dialog's event
  // loop. BeginCapture notes which axes are off the ends of their range (only
  // those can be captured, so a trigger resting at an end is ignored); each
  // StepCapture looks at the input once and answers nothing while waiting,
  // 0 for Escape (cancel), or the code of the first input found down (a key
  // counts when it went down since the previous step, even if it is up again).
  void BeginCapture();
  std::optional<BindingCode> StepCapture();

  // bindings.cpp
  void Evaluate();
  void SaveBindings() const;
  void LoadBindings();
  // flag (analog bindings): -1 keeps the analog mode, otherwise mode = flag != 0.
  void SetBinding(int index, BindingCode code, int flag);
  BindingCode GetBinding(int index) const;  // 0 for an index outside the table

  uint8_t uKeys[host::kKeyCodes] = {};      // by DirectInput key code, bit 7 = down
  uint8_t uPrevKeys[host::kKeyCodes] = {};  // as of the previous evaluation
  host::MouseState mouseState = {};         // polled, read by nothing
  JoystickSlot aJoysticks[host::kMaxJoysticks] = {};
  uint8_t uJoystickCount = 0;
  void** phWindow = nullptr;

  uint8_t uDigital[kStateBytes] = {};
  uint16_t uAnalog[kAnalogWords] = {};
  uint8_t bAnalogMode[kAnalogWords] = {};  // nonzero: analog word 4p + k drives its output
  BindingTable* pBindingTable = &g_bindingTable;

 private:
  host::InputHost hostInput;
  uint32_t uCaptureAxes = 0;  // bit 8 * joystick + type
  char szName[64] = {};
};

extern InputDevices g_inputDevices;
