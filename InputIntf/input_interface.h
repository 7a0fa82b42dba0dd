// The table that crosses between the emulator and its input plug-in. Shared
// by the program, the plug-in library and the test plug-in.
#pragma once

#include <cstdint>

#include "common/controller_condition.h"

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
