// The recompiler as the front end drives it.
#include "frontend/recompiler_calls.h"

#include <cstdlib>

#include "dynarec/dynarec.h"
#include "machine/sh4/recompiler_links.h"

void InitRecompiler(Sh4Cpu* cpu) {
  // Init has told why it failed; no guest code can run without it.
  if (g_Dynarec.Init(cpu) != 0) std::exit(1);
  g_pDynarec = &g_Dynarec;
  g_RecompilerLinks = DynarecLinks();
  g_Dynarec.AfterInit();
}

void RunRecompilerFrame() { g_Dynarec.RunFrame(); }

void ShutdownRecompiler() {
  g_Dynarec.Shutdown();
  g_pDynarec = nullptr;
  g_RecompilerLinks = StandInRecompilerLinks();
}
