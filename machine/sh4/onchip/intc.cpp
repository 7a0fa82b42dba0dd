/*
 * Resets the priority registers and turns an interrupt code into its level. External codes carry
 * their level in the code itself, while timer and DMA codes look theirs up in IPRA and IPRC.
 */
#include "machine/sh4/onchip/intc.h"

IntcRegisters g_Intc;
IntcRegisters* g_pIntc = nullptr;

void IntcRegisters::Init() {
  ICR = IPRA = IPRB = IPRC = 0;
  IPRD = kIprdReset;
  EXPEVT = TRA = 0;
}

uint32_t IntcRegisters::GetPriority(uint32_t intevt) {
  if (g_pIntc == nullptr) return 0;
  const IntcRegisters& intc = *g_pIntc;
  if (intevt >= kIntevtIrlFirst && intevt <= kIntevtIrlLast) {
    // 0x320 gives 15 - 9, level 6.
    return 15 - (intevt - kIntevtIrlFirst) / kIntevtIrlStep;
  }
  switch (intevt) {
    case kIntevtTmu0: return (intc.IPRA >> 12) & 0xF;
    case kIntevtTmu1: return (intc.IPRA >> 8) & 0xF;
    case kIntevtTmu2: return (intc.IPRA >> 4) & 0xF;
    default: break;
  }
  if (intevt >= kIntevtDmte0 && intevt <= kIntevtDmte3) return (intc.IPRC >> 8) & 0xF;
  return 0;
}
