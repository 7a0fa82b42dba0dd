// Our sound driver on the ARM7 (tests/guest/sound_driver_arm.S, ARM and
// Thumb), loaded by our SH-4 program through G2 DMA and released from reset,
// booted through velorund_headless with SDL's disk driver: the driver's tone
// reaches the file, and the dump shows its signature and its FIQ count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sound/signal.h"
#include "sound/sox_stat.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace sound_test;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";
constexpr double kToneHz = 882;  // 50 samples a period at 44,100 a second

uint32_t Word(const std::vector<unsigned char>& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

TEST(SoundDriver, TheArm7DriverPlaysItsToneAndCountsTimerInterrupts) {
  TempWorkingDir dir;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir.Path() / "out.raw").c_str(), 1);
  const ProcessResult run = RunProcess({"/usr/bin/timeout", "120", (kBin / "velorund_headless").string(), "-file",
                                        (kGuest / "sound_driver_program.bin").string(), "-frames", "1",
                                        "-min-seconds", "2", "-dump", "0x8C0F0000:12:results.bin"});
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const auto results = ReadFileBytes("results.bin");
  EXPECT_EQ(Word(results, 8), 0x600DF00Du) << "the SH-4 program did not load the driver";
  EXPECT_EQ(Word(results, 0), 0x5D21FE01u) << "the driver left no signature";
  EXPECT_GT(Word(results, 4), 0u) << "no timer-A FIQ taken";

  // The longest unbroken stretch, as a loaded host may break the stream;
  // the tone's left side moves by at most about 2,100 a frame.
  const auto frames = ReadRawSamples(ReadFileBytes(dir.Path() / "out.raw"));
  const auto [start, length] = LongestUnbroken(frames, 2400);
  ASSERT_GT(length, 4410u) << "a tenth of a second of tone";
  const std::vector<int16_t> tone(frames.begin() + 2 * static_cast<long>(start),
                                  frames.begin() + 2 * static_cast<long>(start + length));
  WriteFileBytes(dir.Path() / "tone.raw",
                 std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(tone.data()),
                                            reinterpret_cast<const unsigned char*>(tone.data() + tone.size())));
  EXPECT_NEAR(Frequency(Channel(tone, 0), 44100), kToneHz, kToneHz * 0.01);
  // A 20,000 sine at TL 0, centred: 0.51 of it on each side.
  EXPECT_NEAR(Peak(Channel(tone, 1)) / 32767, 20000.0 / 32767 * 0.51, 0.005);
  const SoxStat sox = ReadSoxStat(dir.Path() / "tone.raw");
  EXPECT_NEAR(sox.hz, kToneHz, kToneHz * 0.01);
}

}  // namespace
