// What the machine asks of the recompiler, which is built above it. The front
// end points these at the recompiler once it exists; the stand-ins do
// nothing, as no recompiler is there while the machine is being built, and
// none in tests of the machine alone.
#pragma once

#include <cstdint>

struct RecompilerLinks {
  // A reset waits (machine/sh4/soft_reset.h): the frame ends after the
  // running block, and the recompiler performs the reset there.
  void (*RequestReset)();
  // Forgets compiled blocks starting in a RAM range about to be overwritten.
  void (*InvalidateRange)(uint32_t address, uint32_t length);
  // Bracket a call from the emulation into a host library (the host's SSE
  // word within, the guest's afterwards).
  void (*BeginHostCall)();
  void (*EndHostCall)();
};

extern RecompilerLinks g_RecompilerLinks;
const RecompilerLinks& StandInRecompilerLinks();
