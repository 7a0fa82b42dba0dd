// Interrupt status bits of the system ASIC that devices raise. A code is
// word << 8 | bit; word 0 is ISTNRM, 1 ISTEXT, 2 ISTERR.
#pragma once

#include <cstdint>

enum AsicInterrupt : uint32_t {
  E_ASIC_RENDER_DONE = 2,
  E_ASIC_VBLANK_IN = 3,
  E_ASIC_VBLANK_OUT = 4,
  E_ASIC_HBLANK = 5,
  E_ASIC_YUV_DONE = 6,
  E_ASIC_OPAQUE_LIST_DONE = 7,
  E_ASIC_OPAQUE_MOD_DONE = 8,
  E_ASIC_TRANS_LIST_DONE = 9,
  E_ASIC_TRANS_MOD_DONE = 10,
  E_ASIC_MAPLE_DMA_DONE = 12,
  E_ASIC_GDROM_DMA_DONE = 14,
  E_ASIC_G2_DMA_DONE = 15,
  E_ASIC_CH2_DMA_DONE = 19,
  E_ASIC_PUNCH_LIST_DONE = 21,
  E_ASIC_GDROM = 0x100,
  E_ASIC_AICA = 0x101,
};

// Sets one bit of ISTNRM, ISTEXT or ISTERR.
void AsicRaiseInterrupt(uint32_t code);

// Passes the pending status bits to the SH-4: at most one interrupt per
// call, the highest level whose mask selects a pending bit (IML6 gives
// 0x320, IML4 0x360, IML2 0x3A0).
void AsicCheckInterrupts();
