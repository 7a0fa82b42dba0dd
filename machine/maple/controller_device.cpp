#include "machine/maple/controller_device.h"

KeyboardController g_KeyboardController;
ControllerDevice* g_pController = nullptr;

namespace {

bool NoFocus() { return false; }
bool NoKeyDown(ControllerKey) { return false; }

const KeyboardView kStandInView = {.HasFocus = NoFocus, .IsKeyDown = NoKeyDown};

// A key that presses a button: the byte of uButtons and its active-low bit.
struct ButtonKey {
  ControllerKey key;
  uint8_t uByte;
  uint8_t uBit;
};

// Pressing a key clears its bit: Enter alone turns byte 0 from 0xFF into 0xF7.
constexpr ButtonKey kButtonKeys[] = {
    {ControllerKey::kD, 0, 0},          {ControllerKey::kS, 0, 1},
    {ControllerKey::kA, 0, 2},          {ControllerKey::kEnter, 0, 3},
    {ControllerKey::kUpArrow, 0, 4},    {ControllerKey::kDownArrow, 0, 5},
    {ControllerKey::kLeftArrow, 0, 6},  {ControllerKey::kRightArrow, 0, 7},
    {ControllerKey::kC, 1, 0},          {ControllerKey::kX, 1, 1},
    {ControllerKey::kZ, 1, 2},
};

constexpr uint8_t kCentre = 0x80;
constexpr uint8_t kFull = 0xFF;

// A stick byte from two keys; the first key wins when both are down.
uint8_t Axis(ControllerKey first, uint8_t firstValue, ControllerKey second, uint8_t secondValue) {
  if (g_KeyboardView.IsKeyDown(first)) return firstValue;
  if (g_KeyboardView.IsKeyDown(second)) return secondValue;
  return kCentre;
}

}  // namespace

KeyboardView g_KeyboardView = kStandInView;

const KeyboardView& StandInKeyboardView() { return kStandInView; }

int ControllerDevice::Open() {
  // Runs the derived class's Close, which clears bOpen, so it has to come before the flag is set.
  Close();
  bOpen = 1;
  return 0;
}

void KeyboardController::Close() {
  if (bOpen) bOpen = 0;
}

int KeyboardController::Poll(ControllerCondition* out) {
  *out = {{kFull, kFull}, 0, 0, kCentre, kCentre, kCentre, kCentre};
  // Without focus the call still succeeds, with the reading at rest.
  if (!g_KeyboardView.HasFocus()) return 0;
  for (const ButtonKey& button : kButtonKeys)
    if (g_KeyboardView.IsKeyDown(button.key)) out->uButtons[button.uByte] &= ~(1u << button.uBit);
  out->uStickY = Axis(ControllerKey::kK, kFull, ControllerKey::kI, 0);
  out->uStickX = Axis(ControllerKey::kJ, 0, ControllerKey::kL, kFull);
  if (g_KeyboardView.IsKeyDown(ControllerKey::kW)) out->uLeftTrigger = kFull;
  if (g_KeyboardView.IsKeyDown(ControllerKey::kE)) out->uRightTrigger = kFull;
  return 0;
}

int OpenKeyboardController() { return g_KeyboardController.Open(); }
