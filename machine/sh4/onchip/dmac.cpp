/*
 * Answers questions about a DMA channel from its CHCR bits and closes a finished transfer by
 * updating the registers and queueing the end interrupt. Channel numbers wrap modulo 4 in these
 * lookups.
 */
#include "machine/sh4/onchip/dmac.h"

#include "machine/sh4/onchip/intc.h"
#include "machine/sh4/sh4.h"

DmacRegisters g_Dmac;
DmacRegisters* g_pDmac = nullptr;

int32_t DmacRegisters::FindEnabledChannel() const {
  for (uint32_t channel = 0; channel < kDmacChannels; ++channel) {
    if (CHCR[channel] & kChcrDe) return static_cast<int32_t>(channel);
  }
  return -1;
}

uint32_t DmacRegisters::GetSourceMode(uint32_t channel) const {
  return (CHCR[channel % kDmacChannels] >> kChcrSmShift) & 3;
}

uint32_t DmacRegisters::GetTransferSize(uint32_t channel) const {
  static constexpr uint32_t kSizes[8] = {8, 1, 2, 4, 32, 0, 0, 0};
  return kSizes[(CHCR[channel % kDmacChannels] >> kChcrTsShift) & 7];
}

void DmacRegisters::EndTransfer(uint32_t channel) {
  channel %= kDmacChannels;
  // This must precede the clearing of DMATCR, which supplies the length: size 32 with count 16
  // advances SAR by 512.
  if (GetSourceMode(channel) == kSourceIncrement) SAR[channel] += GetTransferSize(channel) * DMATCR[channel];
  DMATCR[channel] = 0;
  CHCR[channel] = (CHCR[channel] & ~kChcrDe) | kChcrTe;
  if ((CHCR[channel] & kChcrIe) && g_pSh4Cpu != nullptr) {
    g_pSh4Cpu->QueueInterrupt(kIntevtDmte0 + kIntevtChannelStep * channel);
  }
}
