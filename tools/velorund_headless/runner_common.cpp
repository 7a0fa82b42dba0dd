/*
 * Holds the steps that both runners take around the machine: process set-up, keeping the command
 * line, choosing a renderer, binding input and writing RAM dumps. Failures come back to the caller
 * as false or as a text, and the caller picks the exit status.
 */
#include "tools/velorund_headless/runner_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/command_line.h"
#include "frontend/command_option.h"
#include "frontend/input_plugin.h"
#include "frontend/settings.h"
#include "graphics/old_renderer/old_renderer_binding.h"
#include "graphics/tile_renderer/tile_renderer_binding.h"
#include "host/atomic_file.h"
#include "host/dynamic_library.h"
#include "host/process.h"
#include "machine/memory/guest_span.h"
#include "tools/velorund_headless/idle_input.h"

void SetUpRunnerProcess() {
  host::CatchTerminationSignals();
  host::FailWritesToBrokenPipes();
  host::HoldClosedStandardStreams();
  host::SetMessageBoxSink(PrintRunnerMessage);
}

std::string KeepRunnerCommandLine(int argc, char** argv) {
  if (!JoinCommandLine(argc, argv, g_szCommandLine, sizeof g_szCommandLine))
    return "the command line is longer than 2047 characters";
  return UnpairedQuoteText(g_szCommandLine);
}

void PrintRunnerMessage(const char* text, const char* caption, host::MessageIcon) {
  std::fprintf(stderr, "%s: %s: %s\n", host::ProgramName(), caption, text);
}

void BindRunnerRenderer(bool oldGfx) {
  if (oldGfx) {
    BindOldGfxRenderer();
  } else {
    BindTileRenderer();
  }
}

bool BindRunnerInput(void* window) {
  const std::string path = host::ExecutableFolder() + "/" + kInputPluginFileName;
  // Only a missing file leads to the idle input; a plug-in that is there but does not load fails
  // the start.
  if (!std::filesystem::exists(path)) {
    BindIdleInput();
  } else if (LoadInputPluginFrom(path.c_str()) != 0) {
    return false;
  }
  // Both bindings pass through here, and 0 means success; the idle one returns 0 and so cannot
  // fail.
  if (g_pfnInitInput(window) != 0) {
    host::ShowMessageBox(kInputInitFailedText, "ERROR");
    return false;
  }
  return true;
}

bool WriteRamDump(const DumpRequest& dump) {
  const GuestSpan span = RamSpan(dump.uAddress, dump.uLength);
  // A span shorter than asked for is refused as well, so a range running past the end of RAM
  // writes no file instead of a cut one.
  if (span.pHost == nullptr || span.uLength != dump.uLength) {
    std::fprintf(stderr, "%s: 0x%08X:%u is not inside system RAM\n", host::ProgramName(), dump.uAddress,
                 dump.uLength);
    return false;
  }
  return host::WriteWholeFile(dump.file.c_str(), span.pHost, span.uLength);
}
