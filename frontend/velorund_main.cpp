#include "frontend/velorund_main.h"

#include <cstdio>

#include "frontend/command_line.h"
#include "frontend/cpu_features.h"
#include "frontend/input_plugin.h"
#include "frontend/main_loop.h"
#include "frontend/main_window.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "frontend/start_emulation.h"
#include "host/fault_handler.h"
#include "host/message_box.h"
#include "host/process.h"
#include "host/window/window.h"

namespace {

constexpr int kFatalExitCode = -1;

int Fatal(const char* text) {
  host::ShowMessageBox(text, "ERROR");
  return kFatalExitCode;
}

}  // namespace

int VelorundMain(int argc, char** argv) {
  // SIGINT and SIGTERM close the main window: the settings are written.
  host::CatchTerminationSignals();
  host::PostQuitOnTerminationSignal();
  // A failed start ends the process; the menu choices made so far are kept.
  g_pfnBeforeStartFailure = WriteSettings;
  ReadSettings();
  if (!JoinCommandLine(argc, argv, g_szCommandLine, sizeof g_szCommandLine))
    return Fatal("Velorund's command line is longer than 2047 characters");
  if (!(DetectCpuFeatures() & kCpuFeatureSse)) return Fatal("your cpu doesn't support SSE");
  host::InstallFaultHandler(ResolveWriteFault);

  if (!CreateMainWindow()) {
    char text[512];
    std::snprintf(text, sizeof text, "can't open a window: %s", host::WindowError());
    return Fatal(text);
  }
  void* window = host::NativeWindowHandle(g_hMainWnd);
  if (LoadInputPlugin() != 0) return kFatalExitCode;
  if (g_pfnInitInput(window) != 0) return Fatal(kInputInitFailedText);
  if (!g_bSettingsFound) g_pfnConfigureInput(window);

  RunMainLoop();

  if (g_bStarted) ShutdownMachine();
  WriteSettings();
  FreeInputPlugin();
  DestroyMainWindow();
  return 0;
}
