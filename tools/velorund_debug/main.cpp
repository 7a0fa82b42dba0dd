// velorund_debug: boots the machine as velorund_headless does, from the same
// options, shows the main window and both debuggers (each peer of the
// other), and each loop turn handles the window events and ticks the open
// debuggers where the program would run a frame. Closing the main window
// ends it; the -dump ranges are written then.
//
//   velorund_debug -file program.bin [-ip_bin 1] [-dump ADDRESS:LENGTH:FILE ...]
//
// Exit status: 0 done; 2 a bad command line or a dump that could not be
// written; 128 + the signal after SIGINT or SIGTERM; 255 no window, or the
// start-up failed (its message is on standard error).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "debugger/arm7_debugger.h"
#include "debugger/sh4_debugger.h"
#include "frontend/command_line.h"
#include "frontend/input_plugin.h"
#include "frontend/main_loop.h"
#include "frontend/main_window.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "frontend/start_emulation.h"
#include "host/dynamic_library.h"
#include "host/fault_handler.h"
#include "host/message_box.h"
#include "host/process.h"
#include "machine/memory/guest_span.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"
#include "tools/velorund_headless/headless_options.h"
#include "tools/velorund_headless/idle_input.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kSignalExitBase = 128;
constexpr int kFatalExitCode = -1;

// Below the main window, and beside it above the register views.
constexpr int kSh4DebuggerX = 0, kSh4DebuggerY = 520, kSh4DebuggerWidth = 590, kSh4DebuggerHeight = 240;
constexpr int kArm7DebuggerX = 650, kArm7DebuggerY = 0, kArm7DebuggerWidth = 370, kArm7DebuggerHeight = 180;

constexpr const char* kUsageText =
    "usage: velorund_debug -file PATH [-ip_bin 1] [-drive LETTER] [-dump ADDRESS:LENGTH:FILE ...]\n"
    "  boots as velorund_headless does and opens the SH-4 and ARM7 debuggers;\n"
    "  -dump A:L:F writes L bytes of guest RAM from address A to file F at the end\n";

void PrintMessage(const char* text, const char* caption, host::MessageIcon) {
  std::fprintf(stderr, "velorund_debug: %s: %s\n", caption, text);
}

int Usage(const std::string& error) {
  std::fprintf(stderr, "velorund_debug: %s\n%s", error.c_str(), kUsageText);
  return kUsageExitCode;
}

bool BindInput(void* window) {
  const std::string path = host::ExecutableFolder() + "/" + kInputPluginFileName;
  if (!std::filesystem::exists(path)) {
    BindIdleInput();
  } else if (LoadInputPluginFrom(path.c_str()) != 0) {
    return false;
  }
  if (g_pfnInitInput(window) != 0) {
    host::ShowMessageBox(kInputInitFailedText, "ERROR");
    return false;
  }
  return true;
}

bool WriteDump(const DumpRequest& dump) {
  const GuestSpan span = RamSpan(dump.uAddress, dump.uLength);
  std::FILE* out = span.pHost != nullptr && span.uLength == dump.uLength ? std::fopen(dump.file.c_str(), "wb")
                                                                         : nullptr;
  bool written = out != nullptr;
  if (written) {
    written = std::fwrite(span.pHost, 1, span.uLength, out) == span.uLength;
    written = std::fclose(out) == 0 && written;
  }
  if (!written) std::fprintf(stderr, "velorund_debug: can't write 0x%08X:%u to %s\n", dump.uAddress,
                             dump.uLength, dump.file.c_str());
  return written;
}

bool Running(uint32_t mode) {
  return mode == E_DEBUG_BREAKPOINT || mode == E_DEBUG_FAST_BREAKPOINT || mode == E_DEBUG_DYNAREC;
}

void OpenDebuggers() {
  // The ARM7's first: the SH-4's register view then lies over the ARM7's at
  // the same place.
  g_Arm7Debugger.Create(g_pArm7, nullptr, g_hMainWnd, "DEBUG Arm7", kArm7DebuggerX, kArm7DebuggerY,
                        kArm7DebuggerWidth, kArm7DebuggerHeight);
  g_Sh4Debugger.Create(g_pSh4Cpu, nullptr, g_hMainWnd, "DEBUG", kSh4DebuggerX, kSh4DebuggerY, kSh4DebuggerWidth,
                       kSh4DebuggerHeight);
  g_pArm7DebuggerPeer = &g_Arm7Debugger;
  g_pSh4DebuggerPeer = &g_Sh4Debugger;
  g_Arm7Debugger.Show();
  g_Sh4Debugger.Show();
}

void CloseDebuggers() {
  g_pArm7DebuggerPeer = nullptr;
  g_pSh4DebuggerPeer = nullptr;
  g_Sh4Debugger.Close();
  g_Arm7Debugger.Close();
}

void RunDebugLoop() {
  g_bRunning = 1;
  for (;;) {
    // Waits for events only while neither debugger has a run to go on with.
    const bool busy = (g_Sh4Debugger.bOpen && Running(g_Sh4Debugger.eMode)) ||
                      (g_Arm7Debugger.bOpen && Running(g_Arm7Debugger.eMode));
    if (!PumpMessages(!busy)) break;
    if (g_Sh4Debugger.bOpen) g_Sh4Debugger.Tick();
    if (g_Arm7Debugger.bOpen) g_Arm7Debugger.Tick();
  }
}

bool IsHelp(const char* argument) {
  return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0 ||
         std::strcmp(argument, "-help") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  host::CatchTerminationSignals();
  host::PostQuitOnTerminationSignal();
  host::SetMessageBoxSink(PrintMessage);
  for (int index = 1; index < argc; ++index) {
    if (IsHelp(argv[index])) {
      std::fputs(kUsageText, stdout);
      return 0;
    }
  }
  HeadlessOptions options;
  std::string error;
  if (!ParseHeadlessOptions(argc, argv, &options, &error)) return Usage(error);
  ReadSettings();
  if (!JoinCommandLine(argc, argv, g_szCommandLine, sizeof g_szCommandLine))
    return Usage("the command line is longer than 2047 characters");
  host::InstallFaultHandler(ResolveWriteFault);
  if (!CreateMainWindow()) {
    std::fprintf(stderr, "velorund_debug: can't open a window: %s\n", host::WindowError());
    return kFatalExitCode;
  }
  if (!BindInput(host::NativeWindowHandle(g_hMainWnd))) {
    DestroyMainWindow();
    return kFatalExitCode;
  }

  StartEmulation();
  OpenDebuggers();
  RunDebugLoop();
  CloseDebuggers();

  int status = host::CaughtTerminationSignal() != 0 ? kSignalExitBase + host::CaughtTerminationSignal() : 0;
  bool dumped = true;
  for (const DumpRequest& dump : options.dumps) dumped = WriteDump(dump) && dumped;
  ShutdownMachine();
  FreeInputPlugin();
  DestroyMainWindow();
  if (!dumped && status == 0) status = kUsageExitCode;
  return status;
}
