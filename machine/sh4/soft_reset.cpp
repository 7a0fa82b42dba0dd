#include "machine/sh4/soft_reset.h"

#include "machine/sh4/onchip/onchip.h"
#include "machine/sh4/onchip/tlb.h"
#include "machine/sh4/recompiler_links.h"
#include "machine/sh4/sh4.h"

bool g_bSh4ResetPending = false;

namespace {

uint32_t g_uResetCount = 0;

}  // namespace

void RequestSh4Reset() {
  g_bSh4ResetPending = true;
  g_RecompilerLinks.RequestReset();
}

void PerformSh4Reset() {
  g_bSh4ResetPending = false;
  ++g_uResetCount;
  if (g_pSh4Cpu != nullptr) {
    g_pSh4Cpu->Reset();
    // The requests of the old boot's sources go with the reset of the
    // modules that raised them.
    g_pSh4Cpu->pendingIrqs.Clear();
  }
  // The on-chip modules as the machine's build leaves them, which is their
  // reset state; the TLB arrays, undefined after a reset, as empty as then.
  ResetOnChipPeripherals();
  ClearUtlb();
  // After the CPU: the transfers' clock restarts from its new frame count.
  g_Sh4Links.DropTransfers();
  g_Sh4Links.BootAfterReset();
}

uint32_t Sh4ResetCount() { return g_uResetCount; }

void ForgetSh4Resets() {
  g_bSh4ResetPending = false;
  g_uResetCount = 0;
}
