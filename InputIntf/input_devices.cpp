/*
 * Polls the keyboard, mouse and joysticks into snapshots and answers questions about them in terms
 * of binding codes: whether a code is down, what to call it, and which input the user has just
 * operated. Open comes first, since it opens the host side, records which joystick slots are
 * present and loads the bindings. GetAxis folds real axes and the hat into one 0 to 0xFFFF scale,
 * and pressing, naming and capture all go through it. Codes number joysticks and buttons from 1
 * while the snapshots index them from 0, hence the shifts by one throughout.
 */
#include "InputIntf/input_devices.h"

#include <cstdio>
#include <cstring>

namespace {

// The centre lies between the two axis thresholds, so a centred hat activates neither direction; 0
// and 0xF000 lie beyond them, so a pushed hat counts as pressed.
constexpr int kAxisCentre = 0x8000;
constexpr int kPovAxisLow = 0;
constexpr int kPovAxisHigh = 0xF000;
constexpr uint32_t kPovCentredLow16 = 0xFFFF;
constexpr int kAxisLowEnd = 0;
constexpr int kAxisHighEnd = 0xFFFF;

// The DIJOYSTATE axis each axis type 0-5 reads.
constexpr host::JoystickAxis kAxisOfType[] = {host::kAxisX,  host::kAxisY,  host::kAxisRz,
                                              host::kAxisZ,  host::kAxisRx, host::kAxisRy};

constexpr const char* kAxisNames[kAxisTypes] = {"X Axis",     "Y Axis",     "Z Rotation",     "Z Axis",
                                                "X Rotation", "Y Rotation", "POV Left/Right", "POV Up/Down"};

// By the low four bits of a direction code: 2 * type + direction.
constexpr const char* kDirectionNames[16] = {"Left",   "Right",   "Up",   "Down",   "Left 2",   "Right 2",
                                             "Up 2",   "Down 2",  "Left 3", "Right 3", "Up 3", "Down 3",
                                             "POV Left", "POV Right", "POV Up", "POV Down"};

// 2 * 5 + 1 = 11: type 5, high direction.
constexpr int kLastAnalogAxisCode = 11;  // low four bits of axis types 0-5

bool IsJoystickNumber(int joystick) { return joystick >= 1 && joystick <= kJoysticks; }

}  // namespace

InputDevices g_inputDevices;

// Each direction covers 120 degrees, so neighbours overlap by 30 degrees and a diagonal activates
// both axes: 4500 reads as 0 (up) vertically and 0xF000 (right) horizontally. 9000 is right only,
// since the vertical test falls through to the centre.
int PovAxis(uint32_t pov, bool vertical) {
  const uint32_t h = pov & 0xFFFF;
  if (h == kPovCentredLow16) return kAxisCentre;
  if (vertical) {
    if ((h >= 30000 && h < 36000) || h <= 6000) return kPovAxisLow;
    if (h >= 12000 && h <= 24000) return kPovAxisHigh;
  } else {
    if (h >= 21000 && h <= 33000) return kPovAxisLow;
    if (h >= 3000 && h <= 15000) return kPovAxisHigh;
  }
  return kAxisCentre;
}

int InputDevices::Open(void** window, BindingTable* table) {
  // Cleared before the host is opened, so a failed open leaves every slot absent and GetAxis and
  // IsPressed answer as if there were no joysticks.
  std::memset(aJoysticks, 0, sizeof aJoysticks);
  uJoystickCount = 0;
  phWindow = window;
  pBindingTable = table;
  if (!hostInput.Open()) return 0;
  uJoystickCount = static_cast<uint8_t>(hostInput.OpenJoysticks());
  for (int slot = 0; slot < host::kMaxJoysticks; ++slot) {
    // Presence is settled here; Poll rereads the slots found present and does not look for new
    // ones.
    aJoysticks[slot].bPresent = hostInput.ReadJoystick(slot, &aJoysticks[slot].state);
  }
  hostInput.BindWindow(*phWindow);
  std::memset(bAnalogMode, 0, sizeof bAnalogMode);
  LoadBindings();
  return 1;
}

// A window without the focus gets no keys, as the host's own key state
// releases them; joysticks keep their last state, as SDL's do.
void InputDevices::Poll() {
  hostInput.Poll();
  if (!hostInput.HasFocus()) {
    std::memset(uKeys, 0, sizeof uKeys);
    return;
  }
  hostInput.ReadKeyboard(uKeys);
  hostInput.ReadMouse(&mouseState);
  for (int slot = 0; slot < host::kMaxJoysticks; ++slot) {
    if (aJoysticks[slot].bPresent) hostInput.ReadJoystick(slot, &aJoysticks[slot].state);
  }
}

// Takes a zero-based slot. Callers must test for kNoAxis before comparing with a threshold: it is
// -1 and would pass as a low direction.
int InputDevices::GetAxis(int joystick, int type) const {
  if (joystick < 0 || joystick >= host::kMaxJoysticks || !aJoysticks[joystick].bPresent) return kNoAxis;
  const host::JoystickState& state = aJoysticks[joystick].state;
  if (type >= kAxisTypeX && type <= kAxisTypeRy) {
    const host::JoystickAxis axis = kAxisOfType[type];
    return (state.uAxisMask & (1u << axis)) ? state.lAxis[axis] : kNoAxis;
  }
  if (type == kAxisTypePovHorizontal || type == kAxisTypePovVertical) {
    // Both POV types come from the first hat; further hats are not read.
    return state.uPovCount > 0 ? PovAxis(state.rgdwPOV[0], type == kAxisTypePovVertical) : kNoAxis;
  }
  return kNoAxis;
}

// A code without a joystick field is an index into uKeys. Otherwise a nonzero button number
// selects a button, and zero means the low four bits hold 2 * type + direction. Low bits 13 give
// type 6 and direction 1, POV Right, which is pressed while the axis is above 0xC000.
bool InputDevices::IsPressed(BindingCode code) const {
  if (!HasJoystickField(code)) return code >= 0 && code < kKeyboardCodes && (uKeys[code] & host::kDown);
  const int joystick = JoystickOf(code);
  if (!IsJoystickNumber(joystick) || !aJoysticks[joystick - 1].bPresent) return false;
  const host::JoystickState& state = aJoysticks[joystick - 1].state;
  if (const int button = ButtonOf(code)) return button <= state.uButtonCount && (state.rgbButtons[button - 1] & host::kDown);
  const int value = GetAxis(joystick - 1, (code >> 1) & 7);
  if (value == kNoAxis) return false;
  return (code & 1) ? value > kAxisHighThreshold : value < kAxisLowThreshold;
}

// The buffer is emptied first, so a code outside both ranges yields an empty string and not the
// previous name.
const char* InputDevices::GetBindingName(BindingCode code) {
  szName[0] = '\0';
  if (HasJoystickField(code)) {
    if (const int button = ButtonOf(code)) {
      std::snprintf(szName, sizeof szName, "Joy %d Button %d", JoystickOf(code), button);
    } else {
      std::snprintf(szName, sizeof szName, "Joy %d %s", JoystickOf(code), kDirectionNames[code & 15]);
    }
  } else if (code >= 0 && code < kKeyboardCodes) {
    std::snprintf(szName, sizeof szName, "%s", host::KeyName(code));
  }
  return szName;
}

// The GetAxis test also guards the table: it answers kNoAxis for a type outside 0-7, so the index
// stays in range.
const char* InputDevices::GetAxisName(int joystick, int type) const {
  return GetAxis(joystick, type) == kNoAxis ? nullptr : kAxisNames[type];
}

// On rejection only *joystick is written; *axis keeps its old value, so callers must check for -1
// first. Joystick 2 with low bits 7 gives joystick 1 and axis 7.
void InputDevices::SplitAxisBinding(BindingCode code, int* joystick, int* axis) const {
  const int number = JoystickOf(code);
  const int low = code & 15;
  if (!HasJoystickField(code) || ButtonOf(code) != 0 || low > kLastAnalogAxisCode || !IsJoystickNumber(number)) {
    *joystick = -1;
    return;
  }
  *joystick = number - 1;
  *axis = low;
}

void InputDevices::SetWindow(void* window) {
  hostInput.BindWindow(window != nullptr ? window : (phWindow != nullptr ? *phWindow : nullptr));
}

void InputDevices::BeginCapture() {
  uint8_t earlier[kKeyboardCodes];
  hostInput.TakePressedKeys(earlier);  // only presses from now on count
  Poll();
  uCaptureAxes = 0;
  for (int joystick = 0; joystick < host::kMaxJoysticks; ++joystick) {
    for (int type = 0; type < kAxisTypes; ++type) {
      const int value = GetAxis(joystick, type);
      // An axis resting exactly at either end is left out for the whole capture, even if it moves
      // later; a stick near its centre qualifies.
      if (value != kNoAxis && value != kAxisLowEnd && value != kAxisHighEnd) {
        // Eight types for each of four joysticks fill the 32 bits: slot 2, type 3 is bit 19.
        uCaptureAxes |= 1u << (joystick * kAxisTypes + type);
      }
    }
  }
}

// Keys pressed since the previous step count even when they are up again:
// the dialog looks once per frame, and a quick tap falls between two looks.
std::optional<BindingCode> InputDevices::StepCapture() {
  Poll();
  uint8_t pressed[kKeyboardCodes];
  // Taken even without the focus, so presses made meanwhile are discarded here and do not surface
  // in a later step.
  hostInput.TakePressedKeys(pressed);
  // Poll has already cleared uKeys when the focus is elsewhere; this mask does the same for the
  // collected presses.
  const uint8_t focus = hostInput.HasFocus() ? host::kDown : 0;
  for (int key = 0; key < kKeyboardCodes; ++key) {
    // Keys are tried before joysticks, and the lowest code wins when several are down. Escape ends
    // the capture with kUnbound, which differs from the empty answer that means keep waiting.
    if ((uKeys[key] | (pressed[key] & focus)) & host::kDown) return key <= kKeyEscape ? kUnbound : key;
  }
  for (int joystick = 0; joystick < host::kMaxJoysticks; ++joystick) {
    if (!aJoysticks[joystick].bPresent) continue;
    const host::JoystickState& state = aJoysticks[joystick].state;
    for (int button = 0; button < host::kJoystickButtons; ++button) {
      if (state.rgbButtons[button] & host::kDown) return JoyButton(joystick + 1, button + 1);
    }
    for (int type = 0; type < kAxisTypes; ++type) {
      if (!(uCaptureAxes & (1u << (joystick * kAxisTypes + type)))) continue;
      const int value = GetAxis(joystick, type);
      if (value == kNoAxis) continue;
      // The same strict limits as in IsPressed, so a captured direction is one that already counts
      // as pressed.
      if (value < kAxisLowThreshold) return JoyAxis(joystick + 1, type, 0);
      if (value > kAxisHighThreshold) return JoyAxis(joystick + 1, type, 1);
    }
  }
  return std::nullopt;
}
