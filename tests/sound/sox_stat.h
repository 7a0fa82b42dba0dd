// sox's own reading of a raw 16-bit stereo file at 44,100 Hz: the rough
// frequency and the peak of its left side. sox's rough frequency reads
// interleaved samples as one signal, so the left side is taken alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/process.h"

namespace sound_test {

struct SoxStat {
  double hz = 0;
  double peak = 0;  // of full scale
};

inline SoxStat ReadSoxStat(const std::filesystem::path& raw) {
  const ProcessResult sox = RunProcess({"/usr/bin/timeout", "30", "sox", "-t", "raw", "-r", "44100",
                                        "-e", "signed", "-b", "16", "-c", "2", raw.string(), "-n",
                                        "remix", "1", "stat"});
  EXPECT_EQ(sox.exitCode, 0) << sox.err;
  SoxStat stat;
  const auto after = [&](const char* label) {
    const size_t at = sox.err.find(label);
    return at == std::string::npos ? std::string() : sox.err.substr(at + std::strlen(label));
  };
  EXPECT_EQ(std::sscanf(after("Rough   frequency:").c_str(), "%lf", &stat.hz), 1) << sox.err;
  EXPECT_EQ(std::sscanf(after("Maximum amplitude:").c_str(), "%lf", &stat.peak), 1) << sox.err;
  return stat;
}

}  // namespace sound_test
