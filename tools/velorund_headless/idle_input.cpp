/*
 * Fills the input plug-in's entry points with functions that touch no device: set-up reports
 * success with 0, and each state query gives the same resting controller, whatever the port.
 */
#include "tools/velorund_headless/idle_input.h"

#include "frontend/input_plugin.h"
#include "machine/maple/maple.h"

namespace {

constexpr uint8_t kNoButtons = 0xFF;  // buttons are active low
constexpr uint8_t kStickCentre = 0x80;

int InitIdle(void*) { return 0; }
void Nothing() {}
int ConfigureIdle(void*) { return 0; }
void AtRest(int, ControllerCondition* out) {
  *out = ControllerCondition{{kNoButtons, kNoButtons}, 0, 0, kStickCentre, kStickCentre, 0, 0};
}

}  // namespace

void BindIdleInput() {
  g_pfnInitInput = InitIdle;
  g_pfnShutdownInput = Nothing;
  g_pfnConfigureInput = ConfigureIdle;
  // Assigns the whole struct, so no link from an earlier binding survives.
  g_InputLinks = {.UpdateInput = Nothing, .GetInputState = AtRest};
}
