/*
 * Keeps the ASIC's pending interrupts as bits in three status registers and offers them to the
 * SH-4 by level. Raising an interrupt only sets its bit; the processor hears of it when
 * AsicCheckInterrupts finds the bit selected by a level's mask.
 */
#include "machine/asic/asic_interrupts.h"

#include "machine/asic/hw_registers.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr uint32_t kStatusWordCount = 3;  // ISTNRM, ISTEXT, ISTERR

struct InterruptLevel {
  uint32_t uMaskBase;  // the level's mask of ISTNRM; EXT and ERR follow at +4, +8
  uint32_t uIntevt;
};

// Highest level first.
constexpr InterruptLevel kLevels[] = {
    {IML6NRM, 0x320},
    {IML4NRM, 0x360},
    {IML2NRM, 0x3A0},
};

bool LevelPending(const InterruptLevel& level) {
  for (uint32_t word = 0; word < kStatusWordCount; ++word) {
    const uint32_t status = HWRegisters::GetDword(ISTNRM + 4 * word);
    if (status & HWRegisters::GetDword(level.uMaskBase + 4 * word)) return true;
  }
  return false;
}

}  // namespace

void AsicRaiseInterrupt(uint32_t code) {
  const uint32_t word = code >> 8;
  const uint32_t bit = code & 0xFF;
  // Keeps the shift below 32 and the address within the three registers. E_ASIC_AICA, 0x101,
  // passes as word 1, bit 1.
  if (word >= kStatusWordCount || bit >= 32) return;
  const uint32_t address = ISTNRM + 4 * word;
  HWRegisters::SetDword(address, HWRegisters::GetDword(address) | (1u << bit));
}

void AsicCheckInterrupts() {
  if (g_pSh4Cpu == nullptr) return;
  for (const InterruptLevel& level : kLevels) {
    if (LevelPending(level)) {
      // The status bits stay set, so a later call queues the level again while one is still
      // selected.
      g_pSh4Cpu->QueueInterrupt(level.uIntevt);
      return;
    }
  }
}
