// velorund_debug: boots the machine as velorund_headless does, from the same
// options, shows the main window and both debuggers (each peer of the
// other), and each loop turn handles the window events and ticks the open
// debuggers where the program would run a frame (many ticks a turn while a
// run goes on). Closing the main window ends it; the -dump ranges are
// written then. Each breakpoint run's end prints its steps per second.
//
//   velorund_debug -file program.bin [-ip_bin 1] [-oldgfx 1] [-dump ADDRESS:LENGTH:FILE ...]
//
// Exit status: 0 done; 1 the display went away (the dumps, the card and the
// flash were written); 2 a bad command line, or a dump, the card, the flash,
// the trace or the run lines on standard output that could not be written;
// 128 + the signal after SIGINT, SIGTERM or SIGHUP; 255 no window, or the
// start-up failed (its message is on standard error).
#include <chrono>
#include <cstdio>
#include <string>

#include "debugger/arm7_debugger.h"
#include "debugger/debugger_layout.h"
#include "debugger/sh4_debugger.h"
#include "frontend/command_line.h"
#include "frontend/input_plugin.h"
#include "frontend/main_loop.h"
#include "frontend/main_window.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "frontend/start_emulation.h"
#include "host/fault_handler.h"
#include "host/process.h"
#include "host/window/window.h"
#include "machine/memory/image_saves.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"
#include "tools/velorund_headless/headless_options.h"
#include "tools/velorund_headless/runner_common.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kSignalExitBase = 128;
constexpr int kFatalExitCode = -1;

using Clock = std::chrono::steady_clock;
// The windows are painted at most this often while a run goes on.
constexpr auto kPaintInterval = std::chrono::microseconds(16667);
// A run's ticks between two looks at the events.
constexpr auto kTickBatch = std::chrono::milliseconds(1);

constexpr const char* kUsageText =
    "usage: velorund_debug -file PATH [-ip_bin 1] [-drive LETTER] [-oldgfx 1] [-dump ADDRESS:LENGTH:FILE ...]\n"
    "  boots as velorund_headless does and opens the SH-4 and ARM7 debuggers;\n"
    "  -dump A:L:F writes L bytes of guest RAM from address A to file F at the end\n";

int Usage(const std::string& error) {
  std::fprintf(stderr, "velorund_debug: %s\n%s", error.c_str(), kUsageText);
  return kUsageExitCode;
}

bool Running(uint32_t mode) {
  return mode == E_DEBUG_BREAKPOINT || mode == E_DEBUG_FAST_BREAKPOINT || mode == E_DEBUG_DYNAREC;
}

bool Busy() {
  return (g_Sh4Debugger.bOpen && Running(g_Sh4Debugger.eMode)) ||
         (g_Arm7Debugger.bOpen && Running(g_Arm7Debugger.eMode));
}

// Counts a breakpoint run's single steps and prints their rate at its end.
class RunMeter {
 public:
  void AfterTick() {
    const bool stepping = g_Sh4Debugger.eMode == E_DEBUG_BREAKPOINT || g_Arm7Debugger.eMode == E_DEBUG_BREAKPOINT;
    if (stepping && !on_) start_ = Clock::now();
    if (stepping) ++steps_;
    if (!stepping && on_) Print();
    on_ = stepping;
  }

 private:
  void Print() {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::printf("velorund_debug: breakpoint run: %llu steps in %.2f s, %.0f steps per second\n",
                static_cast<unsigned long long>(steps_), seconds, seconds > 0 ? steps_ / seconds : 0.0);
    std::fflush(stdout);
    steps_ = 0;
  }

  bool on_ = false;
  uint64_t steps_ = 0;
  Clock::time_point start_;
};

void OpenDebuggers() {
  g_Arm7Debugger.Create(g_pArm7, nullptr, g_hMainWnd, "DEBUG Arm7", kArm7DebuggerPlace.x, kArm7DebuggerPlace.y,
                        kArm7DebuggerPlace.width, kArm7DebuggerPlace.height);
  g_Sh4Debugger.Create(g_pSh4Cpu, nullptr, g_hMainWnd, "DEBUG", kSh4DebuggerPlace.x, kSh4DebuggerPlace.y,
                       kSh4DebuggerPlace.width, kSh4DebuggerPlace.height);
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

// A run ticks for a millisecond between two looks at the events, and the
// main window is painted at most 60 times a second: a paint on every step
// would make a breakpoint run crawl.
void RunDebugLoop() {
  g_bRunning = 1;
  RunMeter meter;
  Clock::time_point lastPaint;
  for (;;) {
    const bool busy = Busy();
    const Clock::time_point now = Clock::now();
    const bool paint = !busy || now - lastPaint >= kPaintInterval;
    if (paint) lastPaint = now;
    // Waits for events only while neither debugger has a run to go on with.
    if (!PumpMessages(!busy, paint)) break;
    const Clock::time_point until = Clock::now() + kTickBatch;
    do {
      if (g_Sh4Debugger.bOpen) g_Sh4Debugger.Tick();
      if (g_Arm7Debugger.bOpen) g_Arm7Debugger.Tick();
      meter.AfterTick();
    } while (Busy() && Clock::now() < until);
    // A machine held at a breakpoint still saves what it wrote.
    SaveChangedImages();
  }
}

HeadlessOptions g_Options;

bool WriteDumps() {
  bool dumped = true;
  for (const DumpRequest& dump : g_Options.dumps) dumped = WriteRamDump(dump) && dumped;
  return dumped;
}

// What the end of a run writes, and all that can be done once the display has gone.
void SaveOnDisplayLost() {
  WriteDumps();
  SaveMachineFiles();
}

}  // namespace

int main(int argc, char** argv) {
  SetUpRunnerProcess();
  host::PostQuitOnTerminationSignal();
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsageText, stdout);
    return host::FlushStandardOutput() ? 0 : kUsageExitCode;
  }
  HeadlessOptions& options = g_Options;
  std::string error;
  if (!ParseHeadlessOptions(argc, argv, &options, &error)) return Usage(error);
  ReadSettings();
  if (const std::string refused = KeepRunnerCommandLine(argc, argv); !refused.empty()) return Usage(refused);
  host::InstallFaultHandler(ResolveWriteFault);
  // Before the window: its title asks the renderer.
  BindRunnerRenderer(options.bOldGfx);
  if (!CreateMainWindow()) {
    // A signal can break off the connection to the display while the window
    // is made; nothing is built yet to write.
    if (host::CaughtTerminationSignal() != 0) return kSignalExitBase + host::CaughtTerminationSignal();
    std::fprintf(stderr, "velorund_debug: can't open a window: %s\n", host::WindowError());
    return kFatalExitCode;
  }
  host::OnDisplayLost(SaveOnDisplayLost);
  host::MoveWindow(g_hMainWnd, kMainWindowPlace.x, kMainWindowPlace.y);
  if (!BindRunnerInput(host::NativeWindowHandle(g_hMainWnd))) {
    DestroyMainWindow();
    return kFatalExitCode;
  }

  StartEmulation();
  OpenDebuggers();
  RunDebugLoop();
  CloseDebuggers();

  int status = host::CaughtTerminationSignal() != 0 ? kSignalExitBase + host::CaughtTerminationSignal() : 0;
  // A trace that stopped for want of room was said when it stopped.
  bool written = WriteDumps() && g_iTraceError == 0;
  written = ShutdownMachine() && written;
  FreeInputPlugin();
  DestroyMainWindow();
  written = host::FlushStandardOutput() && written;
  if (!written && status == 0) status = kUsageExitCode;
  return status;
}
