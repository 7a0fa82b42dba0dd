/*
 * Puts the on-chip modules' registers back to their reset values and connects the interrupt
 * controller to the CPU. Each block is zeroed first and its nonzero values are written afterwards,
 * so that order must stay. Shutdown only gives the priority link its default again.
 */
#include "machine/sh4/onchip/onchip.h"

#include "machine/sh4/onchip/bus_state.h"
#include "machine/sh4/onchip/cache_mmu.h"
#include "machine/sh4/onchip/dmac.h"
#include "machine/sh4/onchip/intc.h"
#include "machine/sh4/onchip/serial.h"
#include "machine/sh4/onchip/store_queue.h"
#include "machine/sh4/onchip/tmu.h"
#include "machine/sh4/sh4.h"

CacheMmuRegisters g_CacheMmu;

// The operand-cache store, the serial receive position and the timer's last
// cycle stamp survive a reset.
void ResetOnChipPeripherals() {
  g_CacheMmu = {};
  g_Tmu = {};
  g_Dmac = {};
  g_Intc = {};
  g_BusState = {};
  const uint32_t receivePosition = g_Scif.uReceivePosition;
  g_Scif = {};
  g_Scif.uReceivePosition = receivePosition;

  // Left at 0, a started counter would underflow on its very first count.
  for (uint32_t channel = 0; channel < kTmuChannels; ++channel) {
    g_Tmu.TCNT[channel] = 0xFFFFFFFF;
    g_Tmu.TCOR[channel] = 0xFFFFFFFF;
  }
  g_Intc.Init();
  StoreQueue::Clear();
  g_Scif.SCBRR2 = kScbrr2Reset;
  g_Scif.SCFSR2 = kScfsr2Reset;
  g_pDmac = &g_Dmac;
  g_pIntc = &g_Intc;
  g_Sh4Links.GetInterruptPriority = IntcRegisters::GetPriority;
}

void ShutdownOnChipPeripherals() {
  g_Sh4Links.GetInterruptPriority = DefaultSh4Links().GetInterruptPriority;
}
