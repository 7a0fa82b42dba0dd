#include "frontend/velorund_main.h"

#include <cstdio>
#include <string>

#include "frontend/command_line.h"
#include "frontend/command_option.h"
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
constexpr int kHelpFailedExitCode = 2;

constexpr const char* kUsageText =
    "usage: %s [-file PATH [-ip_bin 1]] [-drive LETTER]\n"
    "  -file PATH     on Run > Start, boot a raw program binary or an ISO9660 image (.iso)\n"
    "  -ip_bin 1      also load IP.BIN from the working directory before the program\n"
    "  -drive LETTER  without -file: boot that CD drive through dc_bios.bin\n"
    "                 (default: the drive chosen in Options)\n"
    "A value may also follow a colon, as in -file:game.iso or -drive:d.\n";

int Fatal(const char* text) {
  host::ShowMessageBox(text, "ERROR");
  return kFatalExitCode;
}

// What Run > Exit saves, and all that can be done once the display has gone.
void SaveOnDisplayLost() {
  SaveMachineFiles();
  WriteSettings();
}

int Help() {
  std::printf(kUsageText, host::ProgramName());
  return host::FlushStandardOutput() ? 0 : kHelpFailedExitCode;
}

}  // namespace

int VelorundMain(int argc, char** argv) {
  // Help needs no window, settings or plug-in.
  if (AsksForHelp(argc, argv)) return Help();
  // SIGINT and SIGTERM close the main window: the settings are written.
  host::CatchTerminationSignals();
  host::PostQuitOnTerminationSignal();
  // A failed start ends the process; the menu choices made so far are kept.
  g_pfnBeforeStartFailure = WriteSettings;
  ReadSettings();
  if (!JoinCommandLine(argc, argv, g_szCommandLine, sizeof g_szCommandLine))
    return Fatal("Velorund's command line is longer than 2047 characters");
  if (const std::string unpaired = UnpairedQuoteText(g_szCommandLine); !unpaired.empty())
    return Fatal(unpaired.c_str());
  if (!(DetectCpuFeatures() & kCpuFeatureSse)) return Fatal("your cpu doesn't support SSE");
  host::InstallFaultHandler(ResolveWriteFault);

  if (!CreateMainWindow()) {
    // A signal can break off the connection to the display while the window
    // is made: the program then ends as the signal asks, not as if there
    // were no display.
    if (host::CaughtTerminationSignal() != 0) {
      WriteSettings();
      return 0;
    }
    char text[512];
    std::snprintf(text, sizeof text, "can't open a window: %s", host::WindowError());
    return Fatal(text);
  }
  host::OnDisplayLost(SaveOnDisplayLost);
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
