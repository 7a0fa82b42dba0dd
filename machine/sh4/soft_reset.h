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
bool IsSh4ResetPending();

// Performs a waiting reset: the CPU and its on-chip modules take their reset
// state, the DMA in flight is dropped (g_Sh4Links.DropTransfers), then the
// boot ROM does its work after a reset (g_Sh4Links.BootAfterReset). False
// when none waits.
bool PerformPendingSh4Reset();

// Resets performed since the machine was built: each began a new boot.
uint32_t Sh4ResetCount();

// No request waits and none has been performed: for a machine being built.
void ForgetSh4Resets();
