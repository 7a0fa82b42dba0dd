// Until the recompiler runs guest code, the interpreter runs each frame:
// slices until the frame counter moves. The recompiler's own Init, RunFrame
// and Shutdown take the place of these bodies.
#include "frontend/recompiler_calls.h"

#include "dynarec/dynarec.h"
#include "machine/sh4/sh4.h"

void InitRecompiler(Sh4Cpu*) { g_pDynarec = &g_Dynarec; }

void RunRecompilerFrame() {
  Sh4Cpu* cpu = g_pSh4Cpu;
  if (g_Dynarec.bResetPending) {
    g_Dynarec.bResetPending = 0;
    cpu->Reset();
  }
  const uint32_t frame = cpu->uFrameCount;
  while (cpu->uFrameCount == frame) {
    // A guest that stopped ends the frame, so the window keeps answering.
    if (cpu->RunSlice() != kSh4StatusOk) break;
  }
}

void ShutdownRecompiler() { g_pDynarec = nullptr; }
