#include "frontend/main_loop.h"

#include <optional>

#include "frontend/frame_pacer.h"
#include "frontend/input_plugin.h"
#include "frontend/main_window.h"
#include "frontend/menu_commands.h"
#include "frontend/recompiler_calls.h"
#include "frontend/settings.h"
#include "frontend/start_emulation.h"
#include "frontend/stopped_cpu.h"
#include "graphics/render_device.h"
#include "graphics/texture_cache.h"
#include "host/process.h"
#include "host/repeated_message.h"
#include "machine/disc/disc_source.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/watched_memory.h"
#include "machine/sh4/sh4.h"
#include "machine/sh4/soft_reset.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/sound_output.h"

namespace {

constexpr int kNormalNice = 0;
constexpr int kAboveNormalNice = -5;
// With no frame to run, the loop waits this long for an event instead of
// spinning.
constexpr int kIdleWaitMs = 15;

host::MessageKind g_StoppedMessage{"machine stopped"};

void HandleEvent(const host::WindowEvent& event) {
  switch (event.type) {
    case host::WindowEventType::kQuit:
      g_bRunning = 0;
      break;
    case host::WindowEventType::kKeyDown:
      OnKeyDown(event.key);
      break;
    case host::WindowEventType::kExpose:
    case host::WindowEventType::kInput:
    case host::WindowEventType::kOther:
      break;
  }
}

// Says that the CPU stopped, once per boot: it stays stopped through the
// frames that follow, and a reset begins a boot whose stop is new. A later
// stop of the same boot (an interrupt moved the CPU on) is only counted.
class StopReport {
 public:
  void AfterFrame() {
    const StoppedCpu stop = FindStoppedCpu();
    if (stop.eKind == CpuStop::kRunning) {
      stoppedBoot_.reset();
      return;
    }
    const uint32_t boot = Sh4ResetCount();
    if (stoppedBoot_ == boot) return;  // the same stop
    stoppedBoot_ = boot;
    if (saidBoot_ == boot) {
      g_StoppedMessage.First();  // counted for the line at exit
      return;
    }
    saidBoot_ = boot;
    // A boot that failed has said why in its own box.
    if (BootAfterResetFailed()) return;
    // The first box of the run is the first of its kind, so that the count
    // at exit is of the stops not shown.
    if (g_StoppedMessage.Seen() == 0) g_StoppedMessage.First();
    const host::MessageIcon icon = stop.eKind == CpuStop::kReturnedToBootRom
                                       ? host::MessageIcon::kInformation
                                       : host::MessageIcon::kError;
    host::ShowMessageBox(DescribeStop(stop).c_str(), "machine stopped", icon);
  }

 private:
  std::optional<uint32_t> stoppedBoot_;  // the boot stopped since the last frame seen running
  std::optional<uint32_t> saidBoot_;     // the last boot whose stop was said
};

}  // namespace

bool PumpMessages() { return PumpMessages(!g_bStarted || g_bPaused); }

bool PumpMessages(bool idle, bool paint) {
  // SIGINT and SIGTERM close the main window.
  if (host::CaughtTerminationSignal() != 0) {
    g_bRunning = 0;
    return false;
  }
  host::WindowEvent event;
  bool have = idle ? host::WaitWindowEvent(&event, kIdleWaitMs) : host::PollWindowEvent(&event);
  const bool activity = have || !idle;
  while (g_bRunning && have) {
    HandleEvent(event);
    have = g_bRunning && host::PollWindowEvent(&event);
  }
  // Menu commands run inside the paint, after the GUI frame is shown.
  if (g_bRunning && paint && PaintDue(activity)) PaintMainWindow();
  return g_bRunning != 0;
}

void RunFrameGuarded() {
  // Write-watch faults inside the frame reach ResolveWriteFault.
  RunRecompilerFrame();
  host::SetProcessNice(g_uPriorityClass == kPriorityAboveNormal ? kAboveNormalNice : kNormalNice);
}

// Frames are paced here, not in RunFrameGuarded: the headless runner calls
// that directly and runs unpaced.
void RunMainLoop() {
  g_bRunning = 1;
  FramePacer pacer;
  StopReport stops;
  do {
    if (!PumpMessages()) break;
    if (g_bStarted && !g_bPaused) {
      RunFrameGuarded();
      stops.AfterFrame();
      pacer.AfterFrame();
    } else {
      pacer.Reset();  // a paused machine waits on events
      SaveChangedImages();  // and still saves what it wrote before the pause
    }
  } while (g_bRunning);
}

bool SaveMachineFiles() {
  const bool flash = SaveFlash();
  return SaveVmu() && flash;
}

bool ShutdownMachine() {
  const bool saved = SaveMachineFiles();
  ShutdownRecompiler();
  g_Sh4Links.BootAfterReset = DefaultSh4Links().BootAfterReset;
  ShutdownMemory();
  // The video memory and its watches are gone; the textures go while the
  // device still lives.
  g_TileTextureCache.ReleaseAll();
  g_OldGfxTextureCache.ReleaseAll();
  ShutdownSound();
  delete g_pWatchRegistry;
  g_pWatchRegistry = nullptr;
  g_DriveDiscSource.Close();
  if (g_pRenderDevice != nullptr) g_pRenderDevice->Release();
  delete g_pRenderDevice;
  g_pRenderDevice = nullptr;
  if (g_pArm7 != nullptr) g_pArm7->Close();
  delete g_pArm7;
  g_pArm7 = nullptr;
  delete g_pSh4Cpu;
  g_pSh4Cpu = nullptr;
  if (g_pfnShutdownInput != nullptr) g_pfnShutdownInput();
  return saved;
}

bool ResolveWriteFault(void* address) {
  return g_pWatchRegistry != nullptr && g_pWatchRegistry->HandleFault(address);
}
