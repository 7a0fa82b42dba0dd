// The sample clock: the SH-4's cycles within the frame become output frames
// at 44,100 Hz (scaled by the mixer's speed factor), which the mixer renders
// and the three timers count.
#include <cstring>

#include "machine/asic/asic_interrupts.h"
#include "machine/sh4/sh4.h"
#include "sound/aica/aica_area.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/sound_mixer.h"

// The cycle within the SH-4's frame up to which sound time has been charged.
uint32_t g_uAicaSampleClock = 0;
// Output frames owed but not yet rendered, including the fraction that carries over between ticks.
double g_dAicaSampleAccum = 0.0;
double g_adAicaTimerAccum[3] = {};

namespace {

constexpr double kFramesPerCycle = 0.0002205;  // 44,100 / 200,000,000
constexpr uint32_t kTickCycles = 2000;
constexpr uint32_t kMaxTickCycles = 2300;     // a longer gap is charged as one tick
constexpr uint32_t kMinRenderFrames = 128;
constexpr uint32_t kMidiInputEmpty = 0x100;
constexpr uint32_t kArmTimerLevel = 2;

uint32_t Dword(uint32_t offset) {
  uint32_t value;
  std::memcpy(&value, g_AicaRegisterFile.aBytes + offset, 4);
  return value;
}

void SetDword(uint32_t offset, uint32_t value) {
  std::memcpy(g_AicaRegisterFile.aBytes + offset, &value, 4);
}

}  // namespace

void AICA::Tick() {
  AdvanceSampleClock();
  // Rewritten on each tick, so whatever was stored in this word is replaced by the empty state.
  SetDword(kAicaMidiStatus, kMidiInputEmpty);
  UpdateChannel(kAicaMidiStatus);
}

void AICA::AdvanceSampleClock() {
  const uint32_t now = g_pSh4Cpu ? g_pSh4Cpu->uFrameCycles : 0;
  uint32_t delta = now - g_uAicaSampleClock;
  // The cycle count can fall behind the clock when a new frame begins, and the unsigned difference
  // would then be huge. With now at 500 and the clock at 399,000, the tick is charged as 2,000
  // cycles.
  if (now < g_uAicaSampleClock || delta > kMaxTickCycles) delta = kTickCycles;
  const double factor =
      g_SoundMixer.uSpeedSync == 1 ? g_SoundMixer.dSpeedFactor.load(std::memory_order_relaxed) : 1.0;
  const double frames = delta * factor * kFramesPerCycle;

  g_dAicaSampleAccum += frames;
  // A tick of 2,000 cycles at factor 1 is 0.441 frames, so a batch of 128 takes about 291 ticks.
  // Only the whole frames are taken off after rendering, which keeps the pitch from drifting.
  const auto owed = static_cast<uint32_t>(g_dAicaSampleAccum);
  if (owed >= kMinRenderFrames) {
    g_SoundMixer.Render(owed);
    g_dAicaSampleAccum -= owed;
  }
  for (uint32_t t = 0; t < 3; ++t) {
    g_adAicaTimerAccum[t] += frames;
    const auto k = static_cast<uint32_t>(g_adAicaTimerAccum[t]);
    if (k != 0) {
      const uint32_t rest = AdvanceTimer(k, kAicaTimerA + 4 * t, kAicaTimerABit << t);
      // Frames left over after an overflow go back into the accumulator and count in the next
      // tick. A counter at 250 given 10 frames reaches 260: it restarts at 0 and 4 frames return
      // here.
      g_adAicaTimerAccum[t] = g_adAicaTimerAccum[t] - k + rest;
    }
  }

  g_uAicaSampleClock += delta;
  if (g_uAicaSampleClock >= g_uCyclesPerFrame) g_uAicaSampleClock = kTickCycles;
}

uint32_t AICA::AdvanceTimer(uint32_t frames, uint32_t reg, uint32_t bit) {
  const uint32_t word = Dword(reg);
  const uint32_t sum = (word & 0xFF) + frames;
  uint32_t counter = sum;
  uint32_t rest = 0;
  if (sum >= 256) {
    // An overflow is marked pending for both processors even when masked; the enable words decide
    // only whether an interrupt is raised.
    SetDword(kAicaScipd, Dword(kAicaScipd) | bit);
    SetDword(kAicaMcipd, Dword(kAicaMcipd) | bit);
    if (Dword(kAicaScieb) & bit) {
      if (g_pArm7) g_pArm7->RaiseFiq();
      SetDword(kAicaArmIntLevel, kArmTimerLevel);
    }
    if (Dword(kAicaMcieb) & bit) AsicRaiseInterrupt(E_ASIC_AICA);
    counter = 0;
    rest = sum & 0xFF;
  }
  // The prescale bits never slow the count: one count per output frame.
  SetDword(reg, (word & 0x00FFFF00) | counter);
  return rest;
}
