// The sample clock and the three timers on the event tick.
#include <gtest/gtest.h>

#include "aica_fixture.h"

namespace {

using namespace sound_test;

// A usual tick of 2000 cycles is therefore worth 0.441 frames, the figure behind most of the sums
// below.
constexpr double kFramesPerCycle = 0.0002205;

class AicaClockTest : public AicaTest {
 protected:
  // The argument is the absolute position within the frame, not a length; the elapsed cycles come
  // from comparing it with g_uAicaSampleClock. Successive calls must therefore pass rising values
  // to get ordinary ticks.
  void Tick(uint32_t frameCycles) {
    cpu->uFrameCycles = frameCycles;
    AICA::Tick();
  }
};

TEST_F(AicaClockTest, CyclesSinceTheStampBecomeFrames) {
  struct Case {
    uint32_t stamp, now, delta;
  } const cases[] = {
      {0, 1000, 1000},
      {10000, 12300, 2300},
      {10000, 12301, 2000},  // a longer gap counts as one tick
      {50000, 3000, 2000},   // the stamp ahead of the frame (a new frame)
  };
  g_SoundMixer.uSpeedSync = 0;
  for (const Case& c : cases) {
    g_uAicaSampleClock = c.stamp;
    g_dAicaSampleAccum = 0;
    Tick(c.now);
    // The stamp moves on by the cycles counted, not to the current position: in the third case it
    // ends at 12000 although the frame is at 12301.
    EXPECT_EQ(g_uAicaSampleClock, c.stamp + c.delta) << "stamp " << c.stamp << " now " << c.now;
    EXPECT_DOUBLE_EQ(g_dAicaSampleAccum, c.delta * kFramesPerCycle);
  }
}

TEST_F(AicaClockTest, SpeedFactorOnlyWithSpeedSync) {
  g_SoundMixer.dSpeedFactor = 64.0;
  g_SoundMixer.uSpeedSync = 0;
  Tick(2000);
  EXPECT_DOUBLE_EQ(g_dAicaSampleAccum, 0.441);
  g_SoundMixer.uSpeedSync = 1;
  // Clears the first tick's 0.441 so that the next check sees a single scaled tick.
  g_dAicaSampleAccum = 0;
  Tick(4000);
  EXPECT_EQ(g_dAicaSampleAccum, 2000 * 64.0 * kFramesPerCycle);
  EXPECT_DOUBLE_EQ(g_dAicaSampleAccum, 28.224);
}

TEST_F(AicaClockTest, RendersOnce128FramesAreOwed) {
  g_SoundMixer.dSpeedFactor = 64.0;
  // Each tick owes 28.224 frames, so four stay below 128 and the fifth passes it. The render then
  // takes the 141 whole frames and leaves the fraction owed.
  for (uint32_t tick = 1; tick <= 4; ++tick) Tick(2000 * tick);  // 112.896 owed
  EXPECT_EQ(g_SoundMixer.pCurrent->uFrames, 0);
  Tick(10000);  // 141.12
  EXPECT_EQ(g_SoundMixer.pCurrent->uFrames, 141);
  EXPECT_NEAR(g_dAicaSampleAccum, 0.12, 1e-9);
}

TEST_F(AicaClockTest, ClockWrapsTo2000AtTheFrameEnd) {
  g_uAicaSampleClock = g_uCyclesPerFrame - 1000;
  Tick(g_uCyclesPerFrame);
  // The stamp restarts at 2000, not 0. The tick at 1500 is thus behind it and counts as a full
  // 2000 cycles, giving 4000.
  EXPECT_EQ(g_uAicaSampleClock, 2000u);
  Tick(1500);  // the next frame's first tick, behind the stamp
  EXPECT_EQ(g_uAicaSampleClock, 4000u);
}

TEST_F(AicaClockTest, TimerOverflowCarriesTheRest) {
  AICA::WriteDword(kAicaTimerA, 0xAB1234FE);
  // 2.6 + 0.441 leaves three whole frames to count. 0xFE + 3 = 0x101, so the counter byte becomes
  // 0 and the extra 1 returns to the accumulator beside the 0.041.
  g_adAicaTimerAccum[0] = 2.6;
  Tick(2000);  // 3.041 frames: 0xFE + 3 overflows by 1
  EXPECT_EQ(AICA::ReadDword(kAicaScipd) & 0x40, 0x40u);
  EXPECT_EQ(AICA::ReadDword(kAicaMcipd) & 0x40, 0x40u);
  EXPECT_EQ(AICA::ReadDword(kAicaTimerA), 0x00123400u) << "bits 8-23 kept, 24-31 cleared";
  EXPECT_NEAR(g_adAicaTimerAccum[0], 1.041, 1e-9);
  Tick(4000);  // 1.482: the carried frame reaches the counter
  EXPECT_EQ(AICA::ReadDword(kAicaTimerA), 0x00123401u);
  EXPECT_EQ(AICA::ReadDword(kAicaTimerA + 4), 0u) << "timer B: 0.882 frames, no count yet";
}

TEST_F(AicaClockTest, TimerInterruptsFollowTheEnables) {
  struct Case {
    uint32_t scieb, mcieb;
    bool fiq, sh4;
  } const cases[] = {
      {0x40, 0, true, false},  // SCIEB as Init leaves it
      {0, 0x40, false, true},
      {0, 0, false, false},
      {0x80, 0x100, false, false},  // other timers' bits
  };
  for (const Case& c : cases) {
    AICA::WriteDword(kAicaScieb, c.scieb);
    AICA::WriteDword(kAicaMcieb, c.mcieb);
    // The interrupt level, ASIC status and FIQ flag are cleared for each case, or an interrupt
    // raised by the previous one would still show.
    AICA::WriteDword(kAicaArmIntLevel, 0);
    HWRegisters::SetDword(kIstext, 0);
    arm->bFiqPending = 0;
    AICA::WriteDword(kAicaTimerA, 0);
    EXPECT_EQ(AICA::AdvanceTimer(10, kAicaTimerA, kAicaTimerABit), 0u);  // no overflow
    EXPECT_EQ(AICA::ReadDword(kAicaTimerA), 10u);
    EXPECT_EQ(AICA::ReadDword(kAicaScipd) & 0x40, 0u);
    // 10 + 250 = 260, which is 4 past the 256 of the 8-bit counter; the return value is that
    // excess.
    EXPECT_EQ(AICA::AdvanceTimer(250, kAicaTimerA, kAicaTimerABit), 4u);
    EXPECT_EQ(arm->bFiqPending != 0, c.fiq) << "SCIEB " << c.scieb;
    EXPECT_EQ(AICA::ReadDword(kAicaArmIntLevel), c.fiq ? 2u : 0u);
    EXPECT_EQ(AicaInterruptRaised(), c.sh4) << "MCIEB " << c.mcieb;
    EXPECT_EQ(AICA::ReadDword(kAicaScipd) & 0x40, 0x40u) << "pending whatever the enables";
    // Clears the pending bit so that the next case can check that ten counts alone do not set it.
    AICA::WriteDword(kAicaScipd, 0);
  }
}

TEST_F(AicaClockTest, MidiStatusReadsInputEmpty) {
  AICA::WriteDword(kAicaMidiStatus, 0x12345678);
  Tick(2000);
  // The tick replaces the whole register, so nothing of the value written before survives.
  EXPECT_EQ(AICA::ReadDword(kAicaMidiStatus), 0x100u);
}

TEST_F(AicaClockTest, TickWithoutSoundOrArm7) {
  // TearDown calls ShutdownSound again, so it has to tolerate a second call.
  ShutdownSound();
  g_pArm7 = nullptr;
  // One frame short of overflow: at 0.441 frames a tick the third tick gets there. The interrupt
  // level must be set even with no ARM7 object to take the FIQ.
  AICA::WriteDword(kAicaTimerA, 0xFF);
  AICA::WriteDword(kAicaScieb, 0x40);
  g_SoundMixer.dSpeedFactor = 64.0;
  for (uint32_t tick = 1; tick <= 20; ++tick) Tick(2000 * tick);
  EXPECT_EQ(AICA::ReadDword(kAicaArmIntLevel), 2u);
  EXPECT_EQ(g_SoundMixer.pCurrent, nullptr);
}

}  // namespace
