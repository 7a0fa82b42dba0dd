// The DMA controller's registers. Transfers are run by their callers (the
// ASIC's channel-2 DMA); this record holds the guest's settings and ends a
// transfer the way the hardware reports it.
#pragma once

#include <cstdint>

constexpr uint32_t kDmacChannels = 4;
constexpr uint32_t kChcrDe = 0x0001;  // channel enable
constexpr uint32_t kChcrTe = 0x0002;  // transfer end
constexpr uint32_t kChcrIe = 0x0004;  // interrupt enable
constexpr uint32_t kChcrTsShift = 4;  // bits 4-6: transfer size
constexpr uint32_t kChcrSmShift = 12; // bits 12-13: source address mode
constexpr uint32_t kSourceIncrement = 1;

struct DmacRegisters {
  uint32_t SAR[kDmacChannels];     // source address
  uint32_t DAR[kDmacChannels];     // destination address
  uint32_t DMATCR[kDmacChannels];  // transfer count
  uint32_t CHCR[kDmacChannels];    // channel control
  uint32_t DMAOR;                  // operation register

  // The first channel with DE set, or -1.
  int32_t FindEnabledChannel() const;
  uint32_t GetSourceMode(uint32_t channel) const;
  // Bytes per transfer unit: 8, 1, 2, 4, 32 for TS 0-4, 0 otherwise.
  uint32_t GetTransferSize(uint32_t channel) const;
  // Advances an incrementing source, clears the count and DE, sets TE and
  // raises the channel's end interrupt when IE is set.
  void EndTransfer(uint32_t channel);
};

extern DmacRegisters g_Dmac;
extern DmacRegisters* g_pDmac;
