#include "tools/velorund_headless/runner_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/input_plugin.h"
#include "graphics/old_renderer/old_renderer_binding.h"
#include "graphics/tile_renderer/tile_renderer_binding.h"
#include "host/dynamic_library.h"
#include "host/process.h"
#include "machine/memory/guest_span.h"
#include "tools/velorund_headless/idle_input.h"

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

bool WriteRamDump(const DumpRequest& dump) {
  const GuestSpan span = RamSpan(dump.uAddress, dump.uLength);
  if (span.pHost == nullptr || span.uLength != dump.uLength) {
    std::fprintf(stderr, "%s: 0x%08X:%u is not inside system RAM\n", host::ProgramName(), dump.uAddress,
                 dump.uLength);
    return false;
  }
  // A full disk shows only at the flush or the close: both are checked.
  std::FILE* out = std::fopen(dump.file.c_str(), "wb");
  bool written = out != nullptr;
  if (written) {
    written = std::fwrite(span.pHost, 1, span.uLength, out) == span.uLength;
    written = std::fflush(out) == 0 && written;
    written = std::fclose(out) == 0 && written;
  }
  if (!written) {
    std::fprintf(stderr, "%s: can't write %s: %s\n", host::ProgramName(), dump.file.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}
