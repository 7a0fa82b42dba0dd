// Our SH-4 tone program booted through velorund_headless with SDL's disk
// driver: the guest keys a voice on through the registers, the sound reaches
// the file, and the AICA's timer interrupts reach the guest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "signal.h"
#include "sox_stat.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace sound_test;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";

uint32_t Word(const std::vector<unsigned char>& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

TEST(SoundBoot, GuestToneReachesTheFileAndTimerInterruptsTheGuest) {
  TempWorkingDir dir;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir.Path() / "out.raw").c_str(), 1);
  const ProcessResult run = RunProcess({"/usr/bin/timeout", "120", (kBin / "velorund_headless").string(),
                                        "-file", (kGuest / "aica_tone_program.bin").string(),
                                        "-frames", "1", "-min-seconds", "2", "-dump",
                                        "0x8C018000:12:results.bin"});
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const auto results = ReadFileBytes("results.bin");
  EXPECT_EQ(Word(results, 8), 0x600DF00Du) << "the program did not finish its set-up";
  EXPECT_GT(Word(results, 0), 0u) << "no timer interrupt taken";
  EXPECT_EQ(Word(results, 4), 0x320u) << "INTEVT of level 6";

  // On a loaded host the output threads may fall behind, and the stream then
  // breaks (silence, or blocks dropped): the longest unbroken stretch is
  // analysed. The tone's left side moves by at most about 1,050 a frame.
  const auto frames = ReadRawSamples(ReadFileBytes(dir.Path() / "out.raw"));
  const auto [start, length] = LongestUnbroken(frames, 1200);
  ASSERT_GT(length, 4410u) << "a tenth of a second of tone";
  const std::vector<int16_t> tone(frames.begin() + 2 * static_cast<long>(start),
                                  frames.begin() + 2 * static_cast<long>(start + length));
  WriteFileBytes(dir.Path() / "tone.raw",
                 std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(tone.data()),
                                            reinterpret_cast<const unsigned char*>(tone.data() + tone.size())));
  EXPECT_NEAR(Frequency(Channel(tone, 0), 44100), 441.0, 441 * 0.01);
  EXPECT_NEAR(Peak(Channel(tone, 0)) / 32767, 0.51, 0.005);
  const SoxStat sox = ReadSoxStat(dir.Path() / "tone.raw");
  EXPECT_NEAR(sox.hz, 441, 441 * 0.01);
}

}  // namespace
