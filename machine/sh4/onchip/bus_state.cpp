/*
 * Computes the two bus-state reads that are not plain storage: a refresh count that moves only
 * when read, and port pins that depend on PCTRA and the last written data.
 */
#include "machine/sh4/onchip/bus_state.h"

#include "common/emulation_settings.h"

BusStateRegisters g_BusState;

uint32_t BusStateRegisters::ReadRfcr() {
  const uint32_t limit = (RTCSR & kRtcsrShortRefresh) ? 512 : 1024;
  if (++RFCR > limit) RFCR = 0;
  return RFCR;
}

uint32_t BusStateRegisters::ReadPdtra() const {
  switch (PCTRA) {
    case 0x0: return (uint32_t{g_uCableType} * 0x100) & 0xFFFF;  // cable type in bits 8-9
    case 0x8: return 3;
    case 0xB: return PDTRA == 2 ? 0 : 3;
    case 0xC: return PDTRA == 2 ? 3 : 0;
    default: return 0;
  }
}
