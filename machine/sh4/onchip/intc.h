// The interrupt controller: priority registers and the exception-event
// registers the CPU writes when it takes an exception or interrupt.
#pragma once

#include <cstdint>

// INTEVT codes of the on-chip sources this machine raises.
constexpr uint32_t kIntevtIrlFirst = 0x200;   // external level 15
constexpr uint32_t kIntevtIrlLast = 0x3C0;    // external level 1
constexpr uint32_t kIntevtIrlStep = 0x20;
constexpr uint32_t kIntevtTmu0 = 0x400;       // TUNI0; channel c is 0x400 + 0x20 x c
constexpr uint32_t kIntevtTmu1 = 0x420;
constexpr uint32_t kIntevtTmu2 = 0x440;
constexpr uint32_t kIntevtDmte0 = 0x640;      // DMA end of channel 0; channel c is + 0x20 x c
constexpr uint32_t kIntevtDmte3 = 0x6A0;
constexpr uint32_t kIntevtChannelStep = 0x20;

constexpr uint32_t kIprdReset = 0xDA74;

struct IntcRegisters {
  uint32_t ICR;     // interrupt control
  uint32_t IPRA;    // priorities: TMU0 bits 12-15, TMU1 8-11, TMU2 4-7, RTC 0-3
  uint32_t IPRB;    // WDT, REF, SCI
  uint32_t IPRC;    // GPIO, DMAC bits 8-11, SCIF, UDI
  uint32_t IPRD;    // IRL levels on the Dreamcast board
  uint32_t INTEVT;  // code of the interrupt being taken
  uint32_t EXPEVT;  // code of the exception being taken
  uint32_t TRA;     // TRAPA immediate x 4

  void Init();
  // Level 0-15 of an INTEVT code from the registers of g_pIntc; 0 means the
  // source is masked or not emulated and must not be queued.
  static uint32_t GetPriority(uint32_t intevt);
};

extern IntcRegisters g_Intc;
extern IntcRegisters* g_pIntc;
