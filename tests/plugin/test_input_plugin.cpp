// A stand-in input plug-in for the program's tests, built in four forms: a
// working one that logs its calls to "plugin_calls.txt" in the working
// directory, one without the export, one whose export returns no table and
// one whose InitInput fails.
#include <cstdio>

#include "InputIntf/input_interface.h"

namespace {

void Log(const char* text) {
  if (std::FILE* file = std::fopen("plugin_calls.txt", "a")) {
    std::fprintf(file, "%s\n", text);
    std::fclose(file);
  }
}

int InitInput(void* window) {
  Log(window != nullptr ? "InitInput window" : "InitInput no-window");
#ifdef TEST_PLUGIN_INIT_FAILS
  return 1;
#else
  return 0;
#endif
}
int GetInputPlayerCount() { return 1; }
void ShutdownInput() { Log("ShutdownInput"); }
int ConfigureInput(void* owner) {
  Log(owner != nullptr ? "ConfigureInput owner" : "ConfigureInput no-owner");
  return 0;
}
void UpdateInput() {}
void GetInputState(int, ControllerCondition* out) {
  *out = ControllerCondition{{0xFF, 0xFF}, 0, 0, 0x80, 0x80, 0, 0};
}

[[maybe_unused]] InputInterface g_interface = {kInputInterfaceVersion, "test input", InitInput,
                              GetInputPlayerCount,    ShutdownInput, ConfigureInput,
                              UpdateInput,            GetInputState};

}  // namespace

#ifndef TEST_PLUGIN_NO_EXPORT
extern "C" __attribute__((visibility("default"))) InputInterface* GetInputInterface() {
#ifdef TEST_PLUGIN_NULL_TABLE
  return nullptr;
#else
  return &g_interface;
#endif
}
#else
extern "C" __attribute__((visibility("default"))) InputInterface* GetSomethingElse() {
  return &g_interface;
}
#endif
