// The three-channel timer unit: counters that run down at a fraction of the
// peripheral clock and raise an underflow interrupt.
#pragma once

#include <cstdint>

constexpr uint32_t kTmuChannels = 3;
constexpr uint32_t kTcrTpsc = 0x0007;  // prescaler select
constexpr uint32_t kTcrUnie = 0x0020;  // underflow interrupt enable
constexpr uint32_t kTcrUnf = 0x0100;   // underflow flag
constexpr uint32_t kTcrWriteMask = 0xFEFF;  // a write always clears UNF

// A tick counts at most this many cycles; a longer gap, or a new frame,
// counts as the nominal slice.
constexpr uint32_t kTmuMaxGap = 2300;
constexpr uint32_t kTmuNominalGap = 2000;

struct TmuRegisters {
  uint32_t TOCR;  // timer output control
  uint32_t TSTR;  // bits 0-2 start channels 0-2
  uint32_t TCNT[kTmuChannels];  // counters
  uint32_t TCR[kTmuChannels];   // control: TPSC, UNIE, UNF
  uint32_t TCOR[kTmuChannels];  // reload values
  uint32_t uRemainder[kTmuChannels];  // SH-4 cycles not yet turned into counts

  // Runs channel c down by `elapsed` SH-4 cycles; `fast` is the front end's
  // timer adjustment, which counts without the peripheral clock's division.
  void CountDown(uint32_t channel, uint32_t elapsed, bool fast);
};

extern TmuRegisters g_Tmu;
extern uint32_t g_uTmuLastCycles;  // uFrameCycles at the previous tick
