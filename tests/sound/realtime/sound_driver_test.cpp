// Our sound driver on the ARM7 (tests/guest/sound_driver_arm.S, ARM and
// Thumb), loaded by our SH-4 program through G2 DMA and released from reset,
// booted through velorund_headless with SDL's disk driver: the driver's tone
// reaches the file, and the dump shows its signature and its FIQ count.
#include <gtest/gtest.h>

#include "sound/realtime/paced_tone.h"

namespace {

using namespace sound_test;

constexpr double kToneHz = 882;  // 50 samples a period at 44,100 a second

TEST(SoundDriver, TheArm7DriverPlaysItsToneAndCountsTimerInterrupts) {
  TempWorkingDir dir;
  const PacedToneRun run = RunPacedTone(dir, "sound_driver_program.bin", "0x8C0F0000", 12, 2);
  ASSERT_EQ(run.process.exitCode, 0) << run.process.err;

  EXPECT_EQ(ResultWord(run.results, 8), 0x600DF00Du) << "the SH-4 program did not load the driver";
  EXPECT_EQ(ResultWord(run.results, 0), 0x5D21FE01u) << "the driver left no signature";
  EXPECT_GT(ResultWord(run.results, 4), 0u) << "no timer-A FIQ taken";

  // A 20,000 sine at TL 0, centred: 0.51 of it on each side; its left side
  // moves by at most about 1,300 a frame.
  ExpectUnbrokenTone(dir.Path(), run.frames, 1, 1500, kToneHz, 1, 20000.0 / 32767 * 0.51);
}

}  // namespace
