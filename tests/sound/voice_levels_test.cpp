// Pitch, volume and pan of a voice against the chip's figures.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/aica/aica_channel.h"

namespace {

uint32_t StepOf(uint32_t oct, uint32_t fns) {
  AicaChannel ch;
  ch.SetPitch(PitchToOctaves(oct, fns));
  return ch.uStep;
}

TEST(VoicePitch, ExamplesAreBitExact) {
  struct Case {
    uint32_t oct, fns, step;
  } const cases[] = {
      {0, 0, 0x40000},
      {1, 0, 0x80000},
      {15, 0, 0x1FFFA},      // one octave down is not quite 0x20000
      {7, 1023, 0x1000000},  // clamped at 64 times the output rate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepOf(c.oct, c.fns), c.step) << "OCT " << c.oct << " FNS " << c.fns;
  }
}

TEST(VoicePitch, EveryOctaveFollowsTheFrequencyNumber) {
  for (uint32_t oct = 0; oct < 16; ++oct) {
    const int octave = oct < 8 ? static_cast<int>(oct) : static_cast<int>(oct) - 16;
    for (uint32_t fns = 0; fns < 1024; fns += 31) {
      const double ideal = 0x40000 * std::ldexp(1.0 + fns / 1024.0, octave);
      if (ideal > 0x1000000 || ideal < 0x4000) continue;  // the clamps
      EXPECT_NEAR(StepOf(oct, fns), ideal, ideal * 0.002) << "OCT " << oct << " FNS " << fns;
    }
  }
}

TEST(VoicePitch, StepsClampAtBothEnds) {
  EXPECT_EQ(StepOf(7, 1023), StepOf(7, 1000));  // both past 64 times
  // -8 octaves is held at 1/16 (-4 octaves), a truncated 2,756 Hz.
  EXPECT_EQ(StepOf(8, 0), StepOf(12, 0));
  EXPECT_EQ(StepOf(8, 0), 16382u);
}

TEST(VoiceLevels, TotalLevelGivesVolume) {
  struct Case {
    uint8_t tl;
    uint32_t volume;
  } const cases[] = {{0, 255}, {1, 243}, {0x80, 1}, {0xFF, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TotalLevelToVolume(c.tl), c.volume) << "TL " << int(c.tl);
  }
}

TEST(VoiceLevels, PanGivesGains) {
  struct Case {
    uint8_t pan;
    uint32_t left, right;
  } const cases[] = {
      {0x00, 255, 255}, {0x08, 16, 255}, {0x0F, 0, 255}, {0x10, 255, 255}, {0x1F, 255, 0},
  };
  for (const Case& c : cases) {
    AicaChannel ch;
    ch.SetPan(c.pan);
    EXPECT_EQ(ch.uLeftGain, c.left) << "pan " << int(c.pan);
    EXPECT_EQ(ch.uRightGain, c.right) << "pan " << int(c.pan);
  }
}

}  // namespace
