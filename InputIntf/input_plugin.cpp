/*
 * Turns the evaluated bindings into one controller condition per player and hands them out on
 * request. InitInput opens the devices, UpdateInput evaluates the bindings and rebuilds both
 * conditions, and GetInputState merely copies the latest result. Button bits are active low, while
 * the trigger and stick key bits are set when held.
 */
#include "InputIntf/input_plugin.h"

#include <bit>

#include "InputIntf/config_dialog.h"

namespace {

ControllerCondition g_conditions[kPlayers];
// Button bytes while hotkey h is held; nothing fills them, so a held hotkey
// presses every button.
uint16_t g_uHotkeyWords[kPlayers][kHotkeys];
// Open keeps the address of this variable and SetWindow reads through it later, so it must outlive
// the call to InitInput.
void* g_hOwnerWnd;

// C and Z of both players start unbound whatever the bindings file says.
constexpr int kClearedAtInit[] = {0, 8, 25, 33};

constexpr uint8_t kFull = 0xFF;
constexpr uint8_t kCentre = 0x80;

// In analog mode the word's high byte is used and the key is ignored: 0xC000 gives 0xC0.
uint8_t AnalogOrKey(const InputDevices& devices, int word, bool key) {
  return devices.IsAnalogMode(word) ? static_cast<uint8_t>(devices.GetAnalog(word) >> 8) : (key ? kFull : 0);
}

// With both keys held the high direction wins; with neither the stick rests at 0x80.
uint8_t AnalogOrKeys(const InputDevices& devices, int word, bool low, bool high) {
  if (devices.IsAnalogMode(word)) return static_cast<uint8_t>(devices.GetAnalog(word) >> 8);
  return high ? kFull : (low ? 0 : kCentre);
}

}  // namespace

ControllerCondition BuildCondition(const InputDevices& devices, int player, const uint16_t hotkeyWords[kHotkeys]) {
  const int base = 4 * player;
  ControllerCondition condition{};
  condition.uButtons[0] = condition.uButtons[1] = kFull;
  if (const uint8_t hotkeys = devices.GetDigital(base + 2)) {
    // The lowest held hotkey wins: 0b00001100 selects word 2. The nonzero test above keeps the
    // index within 0-7, as a zero byte would give 8.
    const uint16_t word = hotkeyWords[std::countr_zero(hotkeys)];
    condition.uButtons[0] = static_cast<uint8_t>(word >> 8);
    condition.uButtons[1] = static_cast<uint8_t>(word);
  }
  // A zero bit means pressed, so AND lets either the hotkey word or the player's own keys press a
  // button.
  condition.uButtons[0] &= devices.GetDigital(base);
  condition.uButtons[1] &= devices.GetDigital(base + 1);
  // Digital byte base + 3 holds the trigger and stick keys; the same index passed to the helpers
  // below names an analog word in a separate array.
  const uint8_t keys = devices.GetDigital(base + 3);
  condition.uRightTrigger = AnalogOrKey(devices, base + 3, keys & kRightTriggerKey);
  condition.uLeftTrigger = AnalogOrKey(devices, base + 2, keys & kLeftTriggerKey);
  condition.uStickX = AnalogOrKeys(devices, base + 1, keys & kStickLeft, keys & kStickRight);
  condition.uStickY = AnalogOrKeys(devices, base, keys & kStickUp, keys & kStickDown);
  return condition;
}

int InitInput(void* window) {
  CreateDialogPicture();
  g_hOwnerWnd = window;
  // The window is stored first because Open binds to it through the pointer.
  const int opened = g_inputDevices.Open(&g_hOwnerWnd, &g_bindingTable);
  // Must follow Open, which loads the bindings file; -1 leaves the analog modes alone.
  for (int index : kClearedAtInit) g_inputDevices.SetBinding(index, kUnbound, -1);
  return opened ? 0 : 1;
}

int GetInputPlayerCount() { return kPlayers; }

// Devices, picture and table live until the library is unloaded.
void ShutdownInput() {}

int ConfigureInput(void* owner) {
  RunConfigDialog(owner);
  return 0;
}

void UpdateInput() {
  g_inputDevices.Evaluate();
  for (int player = 0; player < kPlayers; ++player) {
    g_conditions[player] = BuildCondition(g_inputDevices, player, g_uHotkeyWords[player]);
  }
}

void GetInputState(int port, ControllerCondition* out) {
  if (port >= 0 && port < kPlayers) {
    *out = g_conditions[port];
  } else {
    *out = ControllerCondition{};
  }
}

// Initialised by position, so the order must match the fields of InputInterface.
InputInterface g_inputInterface = {
    kInputInterfaceVersion, "Velorund input: keyboard and up to four joysticks",
    InitInput,              GetInputPlayerCount,
    ShutdownInput,          ConfigureInput,
    UpdateInput,            GetInputState,
};
