#include "machine/sh4/onchip/tmu.h"

#include "common/emulation_settings.h"
#include "machine/sh4/onchip/intc.h"
#include "machine/sh4/onchip/onchip.h"
#include "machine/sh4/sh4.h"

TmuRegisters g_Tmu;
uint32_t g_uTmuLastCycles = 0;

namespace {

// Shift per TPSC: the normal rule divides the peripheral clock (a quarter of
// the CPU clock) by 4, 16, 64, 256 or 1024; TPSC 5-7 (external and RTC
// clocks) count like the undivided peripheral clock.
constexpr uint32_t kNormalShift[8] = {2, 4, 6, 8, 10, 0, 0, 0};
constexpr uint32_t kFastShift[8] = {0, 1, 2, 3, 4, 0, 0, 0};
constexpr uint32_t kPeripheralDivide = 2;  // as a shift: CPU clock / 4

}  // namespace

void TmuRegisters::CountDown(uint32_t channel, uint32_t elapsed, bool fast) {
  const uint32_t tpsc = TCR[channel] & kTcrTpsc;
  const uint32_t shift = fast ? kFastShift[tpsc] : kNormalShift[tpsc] + kPeripheralDivide;
  uRemainder[channel] += elapsed;
  const uint32_t counts = uRemainder[channel] >> shift;
  if (counts == 0) return;
  uRemainder[channel] -= counts << shift;

  if (counts <= TCNT[channel]) {
    TCNT[channel] -= counts;
    return;
  }
  // Several periods may pass in one tick: the counter lands where the
  // reloads leave it instead of wrapping through 2^32.
  const uint64_t excess = uint64_t{counts} - TCNT[channel];
  TCNT[channel] = static_cast<uint32_t>(TCOR[channel] - excess % (uint64_t{TCOR[channel]} + 1));
  TCR[channel] |= kTcrUnf;
  if ((TCR[channel] & kTcrUnie) && g_pSh4Cpu != nullptr) {
    g_pSh4Cpu->QueueInterrupt(kIntevtTmu0 + kIntevtChannelStep * channel);
  }
}

void TmuTick() {
  if (g_pSh4Cpu == nullptr) return;
  const uint32_t now = g_pSh4Cpu->uFrameCycles;
  uint32_t elapsed = now - g_uTmuLastCycles;
  if (now < g_uTmuLastCycles || elapsed > kTmuMaxGap) elapsed = kTmuNominalGap;
  g_uTmuLastCycles = now;
  for (uint32_t channel = 0; channel < kTmuChannels; ++channel) {
    if (g_Tmu.TSTR & (1u << channel)) g_Tmu.CountDown(channel, elapsed, g_bCapcomHack != 0);
  }
}
