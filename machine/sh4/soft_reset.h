// A reset of the SH-4 that the guest (0x7611 written to SB_SFRES) or Run >
// Reset asks for. The request waits here, where both engines look: the
// recompiler ends its frame after the block that asked, the interpreter after
// the instruction, and the reset is performed there, so that the old boot
// runs on no further.
#pragma once

#include <cstdint>

// Records the request and asks the recompiler to end its frame
// (g_RecompilerLinks.RequestReset).
void RequestSh4Reset();

// Read inline: the interpreter asks after every instruction.
extern bool g_bSh4ResetPending;
inline bool IsSh4ResetPending() { return g_bSh4ResetPending; }

// The reset itself: the CPU and its on-chip modules take their reset state,
// the DMA in flight is dropped (g_Sh4Links.DropTransfers), then the boot ROM
// does its work after a reset (g_Sh4Links.BootAfterReset).
void PerformSh4Reset();
// Performs a waiting reset; false when none waits.
inline bool PerformPendingSh4Reset() {
  if (!g_bSh4ResetPending) return false;
  PerformSh4Reset();
  return true;
}

// Resets performed since the machine was built: each began a new boot.
uint32_t Sh4ResetCount();

// No request waits and none has been performed: for a machine being built.
void ForgetSh4Resets();
