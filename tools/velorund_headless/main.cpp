// velorund_headless: boots the machine exactly as Run > Start does, from the
// same options, without a window; runs a number of frames, then writes
// ranges of guest RAM to files.
//
//   velorund_headless -file program.bin [-ip_bin 1] [-frames N]
//                     [-dump ADDRESS:LENGTH:FILE ...]
//
// Exit status: 0 done; 2 a bad command line or dump; 255 the start-up
// failed (its message is on standard error).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/command_line.h"
#include "frontend/input_plugin.h"
#include "frontend/main_loop.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "frontend/start_emulation.h"
#include "graphics/tile_renderer/tile_renderer_binding.h"
#include "host/dynamic_library.h"
#include "host/fault_handler.h"
#include "host/message_box.h"
#include "machine/memory/guest_span.h"
#include "tools/velorund_headless/headless_options.h"
#include "tools/velorund_headless/idle_input.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kFatalExitCode = -1;

void PrintMessage(const char* text, const char* caption, host::MessageIcon) {
  std::fprintf(stderr, "velorund_headless: %s: %s\n", caption, text);
}

int Usage(const std::string& error) {
  std::fprintf(stderr,
               "velorund_headless: %s\n"
               "usage: velorund_headless -file PATH [-ip_bin 1] [-drive LETTER] [-frames N]\n"
               "                         [-dump ADDRESS:LENGTH:FILE ...]\n",
               error.c_str());
  return kUsageExitCode;
}

// The plug-in beside the runner, as the program binds it, or the idle one.
bool BindInput() {
  const std::string path = host::ExecutableFolder() + "/" + kInputPluginFileName;
  if (!std::filesystem::exists(path)) {
    BindIdleInput();
  } else if (LoadInputPluginFrom(path.c_str()) != 0) {
    return false;
  }
  if (g_pfnInitInput(nullptr) != 0) {
    host::ShowMessageBox(kInputInitFailedText, "ERROR");
    return false;
  }
  return true;
}

bool WriteDump(const DumpRequest& dump) {
  const GuestSpan span = RamSpan(dump.uAddress, dump.uLength);
  if (span.pHost == nullptr || span.uLength != dump.uLength) {
    std::fprintf(stderr, "velorund_headless: 0x%08X:%u is not inside system RAM\n", dump.uAddress,
                 dump.uLength);
    return false;
  }
  std::ofstream out(dump.file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(span.pHost), span.uLength);
  if (!out) {
    std::fprintf(stderr, "velorund_headless: can't write %s\n", dump.file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  host::SetMessageBoxSink(PrintMessage);
  HeadlessOptions options;
  std::string error;
  if (!ParseHeadlessOptions(argc, argv, &options, &error)) return Usage(error);
  ReadSettings();
  if (!JoinCommandLine(argc, argv, g_szCommandLine, sizeof g_szCommandLine))
    return Usage("the command line is longer than 2047 characters");
  host::InstallFaultHandler(ResolveWriteFault);
  BindTileRenderer();
  if (!BindInput()) return kFatalExitCode;

  StartEmulation();
  for (uint32_t frame = 0; frame < options.uFrames; ++frame) RunFrameGuarded();

  bool dumped = true;
  for (const DumpRequest& dump : options.dumps) dumped = WriteDump(dump) && dumped;
  ShutdownMachine();
  FreeInputPlugin();
  return dumped ? 0 : kUsageExitCode;
}
