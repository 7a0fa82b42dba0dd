// A tone program of ours booted through velorund_headless at the console's
// pace (-min-seconds), its sound written by SDL's disk driver, which plays in
// real time: the recording and the guest's result words, and the checks that
// the stream after start-up is one unbroken tone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/audio_device.h"
#include "sound/signal.h"
#include "sound/sox_stat.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace sound_test {

struct PacedToneRun {
  ProcessResult process;
  std::vector<int16_t> frames;          // the whole recording, stereo
  std::vector<unsigned char> results;   // the dumped result words
  double framesPerSecond = 0;
};

// Runs `program` paced for `seconds` and dumps `resultBytes` bytes of guest
// RAM at `resultAddress` (as "0x..."), from inside `dir`.
inline PacedToneRun RunPacedTone(const TempWorkingDir& dir, const std::string& program,
                                 const std::string& resultAddress, unsigned resultBytes,
                                 unsigned seconds) {
  namespace fs = std::filesystem;
  const fs::path bin = fs::path(VELORUND_BINARY_DIR) / "bin";
  const fs::path guest = fs::path(VELORUND_BINARY_DIR) / "guest";
  const fs::path raw = dir.Path() / "out.raw";
  PacedToneRun run;
  run.process = RunProcess({(bin / "velorund_headless").string(), "-file", (guest / program).string(),
                            "-frames", "1", "-min-seconds", std::to_string(seconds), "-dump",
                            resultAddress + ":" + std::to_string(resultBytes) + ":results.bin"},
                           kProcessTimeoutSeconds,
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string()});
  run.frames = ReadRawSamples(ReadFileBytes(raw));
  run.results = ReadFileBytes(dir.Path() / "results.bin");
  const size_t at = run.process.out.find("frames per second: ");
  if (at != std::string::npos) run.framesPerSecond = std::atof(run.process.out.c_str() + at + 19);
  return run;
}

inline uint32_t ResultWord(const std::vector<unsigned char>& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

// The frames that must be unbroken: from 0.3 s, once the queue has settled
// after start-up, to the end of the last whole device period before the
// silence of the shut-down (the period the device was closed in may be cut).
inline std::pair<size_t, size_t> SteadyWindow(const std::vector<int16_t>& frames) {
  const size_t from = 44100 * 3 / 10;
  size_t end = frames.size() / 2;
  while (end > from && frames[2 * end - 2] == 0 && frames[2 * end - 1] == 0) --end;
  const size_t period = host::kAudioPeriodFrames;
  const size_t to = end / period * period;
  return {from, to > from ? to : from};
}

// The steady part is one tone at `hz` with peak `peak` of full scale on
// `peakChannel`: no frame of it silent beside another, no left sample
// jumping by more than `maxJump`.
inline void ExpectUnbrokenTone(const std::filesystem::path& folder, const std::vector<int16_t>& frames,
                               unsigned minSeconds, int maxJump, double hz, int peakChannel,
                               double peak) {
  const auto [from, to] = SteadyWindow(frames);
  ASSERT_GE(to - from, size_t{44100} * minSeconds) << "the tone plays for the whole run";
  const std::vector<int16_t> tone(frames.begin() + 2 * static_cast<long>(from),
                                  frames.begin() + 2 * static_cast<long>(to));
  const auto [start, length] = LongestUnbroken(tone, maxJump);
  EXPECT_EQ(start, 0u);
  const size_t end = start + length;
  EXPECT_EQ(length, to - from) << "a break at " << (from + end) / 44100.0 << " s: left "
                               << (end > 0 ? tone[2 * end - 2] : 0) << " then "
                               << (end < tone.size() / 2 ? tone[2 * end] : 0);
  EXPECT_NEAR(Frequency(Channel(tone, 0), 44100), hz, hz * 0.01);
  EXPECT_NEAR(Peak(Channel(tone, peakChannel)) / 32767, peak, 0.005);
  const auto bytes = reinterpret_cast<const unsigned char*>(tone.data());
  WriteFileBytes(folder / "tone.raw", std::vector<unsigned char>(bytes, bytes + 2 * tone.size()));
  const SoxStat sox = ReadSoxStat(folder / "tone.raw");
  EXPECT_NEAR(sox.hz, hz, hz * 0.01);
}

}  // namespace sound_test
