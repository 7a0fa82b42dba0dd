// velorund_headless: boots the machine exactly as Run > Start does, from the
// same options, without a window; runs a number of frames, then writes ranges
// of guest RAM to files. With -min-seconds it runs as the program does, 60
// frames a second of host time, and on until that much wall time has passed,
// so that the sound plays at the console's pace; without it, as fast as the
// host can (tests and benches).
//
//   velorund_headless -file program.bin [-ip_bin 1] [-frames N] [-oldgfx 1]
//                     [-min-seconds S] [-dump ADDRESS:LENGTH:FILE ...]
//                     [-screenshot FILE]
//
// After the run it writes the dumps, the screenshot, the flash and the card,
// then prints "frames per second: F", emulated frames per second of host time
// (about 60 for a paced run).
//
// A run ends early, files still written, when the SH-4 stops on a halfword
// that is no instruction (a program that returned to the boot ROM stops so at
// 0x8C000004), or when SIGINT, SIGTERM or SIGHUP came: the frame is broken
// off at the scheduler's next tick, so that a slow frame cannot hold it.
//
// Exit status: 0 done, or the program returned to the boot ROM; 2 a bad
// command line, or a dump, screenshot, the card, the flash or the line that
// could not be written;
// 3 the SH-4 stopped on no instruction; 128 + the signal after SIGINT,
// SIGTERM or SIGHUP; 255 the start-up failed (its message is on standard
// error).
#include <chrono>
#include <cstdio>
#include <string>

#include "frontend/command_line.h"
#include "frontend/frame_pacer.h"
#include "frontend/input_plugin.h"
#include "frontend/main_loop.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "frontend/start_emulation.h"
#include "frontend/stopped_cpu.h"
#include "host/fault_handler.h"
#include "host/process.h"
#include "tools/velorund_headless/headless_options.h"
#include "tools/velorund_headless/runner_common.h"
#include "tools/velorund_headless/screenshot.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kNoInstructionExitCode = 3;
constexpr int kSignalExitBase = 128;
constexpr int kFatalExitCode = -1;

constexpr const char* kUsageText =
    "usage: velorund_headless -file PATH [-ip_bin 1] [-drive LETTER] [-frames N]\n"
    "                         [-min-seconds S] [-oldgfx 1] [-dump ADDRESS:LENGTH:FILE ...]\n"
    "                         [-screenshot FILE]\n"
    "  -file PATH    boot a raw program binary or an ISO9660 image (.iso)\n"
    "  -ip_bin 1     also load IP.BIN from the working directory\n"
    "  -drive LETTER boot the CD drive through dc_bios.bin (without -file)\n"
    "  -frames N     emulated frames to run (default %u)\n"
    "  -screenshot F  write the last presented picture to F as PNG\n"
    "  -min-seconds S  run 60 frames a second, as velorund does, for at least S\n"
    "                seconds of wall time; without it frames run as fast as they can\n"
    "  -oldgfx 1     draw with the old renderer, as velorund_oldgfx does\n"
    "  -dump A:L:F   write L bytes of guest RAM from address A to file F\n"
    "                after the run; numbers decimal or 0x hexadecimal\n";

int Usage(const std::string& error) {
  std::fprintf(stderr, "velorund_headless: %s\n", error.c_str());
  std::fprintf(stderr, kUsageText, HeadlessOptions{}.uFrames);
  return kUsageExitCode;
}

int Help() {
  std::printf(kUsageText, HeadlessOptions{}.uFrames);
  return host::FlushStandardOutput() ? 0 : kUsageExitCode;
}

// After a frame: the exit status of a CPU that stopped on a halfword with no
// instruction form, with its one line; -1 while it runs.
int StoppedCpuStatus(uint32_t frame) {
  const StoppedCpu stop = FindStoppedCpu();
  const std::string text = DescribeStop(stop);
  switch (stop.eKind) {
    case CpuStop::kRunning:
      return -1;
    case CpuStop::kReturnedToBootRom:
      std::fprintf(stderr, "velorund_headless: %s at frame %u\n", text.c_str(), frame);
      return 0;
    case CpuStop::kNoInstruction:
      break;
  }
  std::fprintf(stderr, "velorund_headless: stopped at frame %u: %s\n", frame, text.c_str());
  return kNoInstructionExitCode;
}

// Runs the frames, each held to its mark by `pacer` when there is one; the
// exit status of the run. At least `frames` frames, and on until `until` has
// passed.
int RunFrames(uint32_t frames, std::chrono::steady_clock::time_point until, FramePacer* pacer,
              uint32_t* run) {
  for (uint32_t frame = 1; frame <= frames || std::chrono::steady_clock::now() < until; ++frame) {
    RunFrameGuarded();
    if (pacer) pacer->AfterFrame();
    *run = frame;
    if (const int signal = host::CaughtTerminationSignal()) {
      std::fprintf(stderr, "velorund_headless: stopped by signal %d at frame %u\n", signal, frame);
      return kSignalExitBase + signal;
    }
    const int stopped = StoppedCpuStatus(frame);
    if (stopped >= 0) return stopped;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SetUpRunnerProcess();
  if (AsksForHelp(argc, argv)) return Help();
  HeadlessOptions options;
  std::string error;
  if (!ParseHeadlessOptions(argc, argv, &options, &error)) return Usage(error);
  ReadSettings();
  // A screenshot holds the guest's picture alone.
  g_bShowStats = 0;
  if (const std::string refused = KeepRunnerCommandLine(argc, argv); !refused.empty()) return Usage(refused);
  host::InstallFaultHandler(ResolveWriteFault);
  BindRunnerRenderer(options.bOldGfx);
  if (!BindRunnerInput(nullptr)) return kFatalExitCode;

  StartEmulation();
  const auto started = std::chrono::steady_clock::now();
  const auto until = started + std::chrono::seconds(options.uMinSeconds);
  uint32_t run = 0;
  FramePacer pacer;
  int status = host::CaughtTerminationSignal() != 0
                   ? kSignalExitBase + host::CaughtTerminationSignal()
                   : RunFrames(options.uFrames, until, options.bPaced ? &pacer : nullptr, &run);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // The files first, so that what becomes of standard output (a reader that
  // quit, a full disk) cannot cost them.
  bool written = true;
  for (const DumpRequest& dump : options.dumps) written = WriteRamDump(dump) && written;
  if (!options.screenshot.empty()) written = WriteScreenshot(options.screenshot) && written;
  written = ShutdownMachine() && written;
  FreeInputPlugin();
  std::printf("frames per second: %.1f\n", seconds > 0 ? run / seconds : 0.0);
  written = host::FlushStandardOutput() && written;
  // A signal's status stands, as a shell expects; else a lost file (a dump,
  // the screenshot, the card or the flash) or line is the failure that
  // matters.
  if (!written && status < kSignalExitBase) status = kUsageExitCode;
  return status;
}
