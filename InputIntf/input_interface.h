// The table that crosses between the emulator and its input plug-in, and the
// controller record the plug-in copies into Maple replies. Shared by the
// program, the plug-in library and the test plug-in.
#pragma once

#include <cstdint>

// A controller's condition data as a Maple get-condition reply carries it
// after the function word.
struct ControllerCondition {
  uint8_t uButtons[2];    // active low: C B A Start Up Down Left Right; Z Y X
  uint8_t uRightTrigger;  // 0 released .. 255 fully pressed
  uint8_t uLeftTrigger;
  uint8_t uStickX;        // 0 left, 0x80 centre, 0xFF right
  uint8_t uStickY;        // 0 up, 0x80 centre, 0xFF down
  uint8_t uStick2X;       // always 0
  uint8_t uStick2Y;       // always 0
};
static_assert(sizeof(ControllerCondition) == 8, "the record is copied into guest RAM as is");

// `window` is the emulator's main window (an SDL_Window*), opaque here.
struct InputInterface {
  intptr_t nVersion;  // 1
  const char* pDescription;
  int (*InitInput)(void* window);
  int (*GetInputPlayerCount)();
  void (*ShutdownInput)();
  int (*ConfigureInput)(void* owner);
  void (*UpdateInput)();
  void (*GetInputState)(int port, ControllerCondition* out);
};

constexpr intptr_t kInputInterfaceVersion = 1;

// The plug-in's one export, looked up by this name.
extern "C" {
using GetInputInterfaceFn = InputInterface* (*)();
}
constexpr const char* kGetInputInterfaceName = "GetInputInterface";
constexpr const char* kInputPluginFileName = "velorund_input.so";
