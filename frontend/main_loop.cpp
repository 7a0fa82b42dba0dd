#include "frontend/main_loop.h"

#include "frontend/input_plugin.h"
#include "frontend/main_window.h"
#include "frontend/settings.h"
#include "host/process.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/watched_memory.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr int kNormalNice = 0;
constexpr int kAboveNormalNice = -5;

}  // namespace

bool PumpMessages() {
  host::WindowEvent event;
  while (g_bRunning && host::PollWindowEvent(&event)) {
    switch (event.type) {
      case host::WindowEventType::kQuit:
        g_bRunning = 0;
        break;
      case host::WindowEventType::kExpose:
        if (!g_bStarted) host::PaintWindow(g_hMainWnd);
        break;
      case host::WindowEventType::kKeyDown:
      case host::WindowEventType::kOther:
        break;
    }
  }
  return g_bRunning != 0;
}

void RunFrameGuarded() {
  // FRAME: the recompiler's Dynarec::RunFrame on g_pDynarec is called here
  // once it exists. Write-watch faults inside it reach ResolveWriteFault.
  host::SetProcessNice(g_uPriorityClass == kPriorityAboveNormal ? kAboveNormalNice : kNormalNice);
}

void RunMainLoop() {
  g_bRunning = 1;
  do {
    if (!PumpMessages()) break;
    if (g_bStarted && !g_bPaused) RunFrameGuarded();
  } while (g_bRunning);
}

void ShutdownMachine() {
  SaveFlash();
  SaveVmu();
  // The recompiler's Dynarec::Shutdown joins here, before the memory map.
  ShutdownMemory();
  // Then, as they land: ShutdownSound, the write-watch registry, the drive
  // disc source, the render device and the ARM7, in that order.
  delete g_pSh4Cpu;
  g_pSh4Cpu = nullptr;
  if (g_pfnShutdownInput != nullptr) g_pfnShutdownInput();
}

bool ResolveWriteFault(void* address) {
  return g_pWatchRegistry != nullptr && g_pWatchRegistry->HandleFault(address);
}
