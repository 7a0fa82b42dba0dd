#include "machine/asic/bus_transfers.h"

#include "common/emulation_settings.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr uint32_t kTransferCount = static_cast<uint32_t>(BusTransfer::kCount);

// The longest frame, in cycles a second: any 32-bit byte count times it
// still fits the 64-bit product below.
constexpr uint64_t kMaxCyclesPerSecond = uint64_t{kMaxSpeedPercent} * kBaseCyclesPerFrame / 100 * kBusFramesPerSecond;
static_assert(kMaxCyclesPerSecond <= UINT64_MAX / UINT32_MAX, "a 32-bit length's bus time fits 64 bits");

struct InFlight {
  bool bBusy = false;
  uint64_t uCyclesLeft = 0;
  BusCompletion pfnComplete = nullptr;
};

InFlight g_aInFlight[kTransferCount];
uint32_t g_uLastTickCycles = 0;  // uFrameCycles at the previous tick

InFlight& Slot(BusTransfer which) { return g_aInFlight[static_cast<uint32_t>(which)]; }

}  // namespace

uint64_t BusTransferCycles(uint64_t bytes, uint64_t bytesPerSecond) {
  const uint64_t cyclesPerSecond = uint64_t{g_uCyclesPerFrame} * kBusFramesPerSecond;
  return (bytes * cyclesPerSecond + bytesPerSecond - 1) / bytesPerSecond;
}

void BeginBusTransfer(BusTransfer which, uint64_t bytes, uint64_t bytesPerSecond, BusCompletion complete) {
  Slot(which) = {true, BusTransferCycles(bytes, bytesPerSecond), complete};
}

bool IsBusTransferBusy(BusTransfer which) { return Slot(which).bBusy; }

void AdvanceBusTransfers(uint64_t cycles) {
  for (uint32_t index = 0; index < kTransferCount; ++index) {
    InFlight& transfer = g_aInFlight[index];
    if (!transfer.bBusy) continue;
    if (transfer.uCyclesLeft > cycles) {
      transfer.uCyclesLeft -= cycles;
      continue;
    }
    transfer.bBusy = false;
    transfer.pfnComplete(static_cast<BusTransfer>(index));
  }
}

// The frame counter drops back when a frame ends (or the SH-4 resets): that
// tick counts as the nominal slice, as the length of the frame that ended
// may already have changed with the speed setting.
void TickBusTransfers() {
  if (g_pSh4Cpu == nullptr) return;
  const uint32_t now = g_pSh4Cpu->uFrameCycles;
  const uint32_t elapsed = now >= g_uLastTickCycles ? now - g_uLastTickCycles : kSliceCycles;
  g_uLastTickCycles = now;
  AdvanceBusTransfers(elapsed);
}

void DropBusTransfers() {
  for (InFlight& transfer : g_aInFlight) transfer = {};
  g_uLastTickCycles = g_pSh4Cpu != nullptr ? g_pSh4Cpu->uFrameCycles : 0;
}
