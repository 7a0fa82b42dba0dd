// Our SH-4 tone program booted through velorund_headless, paced as the
// program runs, with SDL's disk driver: the guest keys a voice on through the
// registers, the sound reaches the file as one unbroken tone, and the AICA's
// timer interrupts reach the guest.
#include <gtest/gtest.h>

#include "sound/realtime/paced_tone.h"

namespace {

using namespace sound_test;

TEST(SoundBoot, GuestToneReachesTheFileAndTimerInterruptsTheGuest) {
  TempWorkingDir dir;
  const PacedToneRun run = RunPacedTone(dir, "aica_tone_program.bin", "0x8C018000", 12, 2);
  ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
  EXPECT_GT(run.framesPerSecond, 20.0) << run.process.out;
  EXPECT_LT(run.framesPerSecond, 62.0) << "frames are paced to 60 a second";

  EXPECT_EQ(ResultWord(run.results, 8), 0x600DF00Du) << "the program did not finish its set-up";
  EXPECT_GT(ResultWord(run.results, 0), 0u) << "no timer interrupt taken";
  EXPECT_EQ(ResultWord(run.results, 4), 0x320u) << "INTEVT of level 6";

  // The tone's left side moves by at most about 1,050 a frame.
  ExpectUnbrokenTone(dir.Path(), run.frames, 1, 1200, 441.0, 0, 0.51);
}

}  // namespace
