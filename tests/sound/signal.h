// Small analyses of rendered sound for the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace sound_test {

// One channel of interleaved stereo 16-bit frames.
inline std::vector<double> Channel(const std::vector<int16_t>& frames, int channel) {
  std::vector<double> out;
  for (size_t i = channel; i < frames.size(); i += 2) out.push_back(frames[i]);
  return out;
}

// Frequency from the rising zero crossings (interpolated), in Hz at `rate`.
inline double Frequency(const std::vector<double>& x, double rate) {
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0 && x[i] >= 0.0) {
      const double at = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return rate * (crossings - 1) / (last - first);
}

inline double Peak(const std::vector<double>& x) {
  double peak = 0.0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  return peak;
}

// A period of `length` samples of a sine of amplitude `amplitude`.
inline std::vector<int16_t> SinePeriod(int length, double amplitude) {
  std::vector<int16_t> out;
  for (int i = 0; i < length; ++i) {
    out.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * i / length))));
  }
  return out;
}

}  // namespace sound_test

namespace sound_test {

// A raw file of 16-bit little-endian samples.
inline std::vector<int16_t> ReadRawSamples(const std::vector<unsigned char>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return out;
}

// The first frame of interleaved stereo with a sample other than 0, or the
// frame count.
inline size_t FirstSound(const std::vector<int16_t>& frames) {
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i] != 0) return i / 2;
  }
  return frames.size() / 2;
}

// The longest run of frames that are silent on both sides within
// [from, to).
inline size_t LongestSilence(const std::vector<int16_t>& frames, size_t from, size_t to) {
  size_t longest = 0, run = 0;
  for (size_t f = from; f < to; ++f) {
    run = (frames[2 * f] == 0 && frames[2 * f + 1] == 0) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// The longest stretch of sound with no break in it: a break is more than
// one frame silent on both sides (an underrun), or a left sample that jumps
// by more than `maxJump` from the frame before (a block dropped or cut).
inline std::pair<size_t, size_t> LongestUnbroken(const std::vector<int16_t>& frames, int maxJump) {
  std::pair<size_t, size_t> best{0, 0};
  const size_t count = frames.size() / 2;
  size_t start = 0, silent = 0;
  auto close = [&](size_t end) {
    if (end > start && end - start > best.second) best = {start, end - start};
  };
  for (size_t f = 0; f < count; ++f) {
    const bool quiet = frames[2 * f] == 0 && frames[2 * f + 1] == 0;
    silent = quiet ? silent + 1 : 0;
    const bool jump = f > 0 && std::abs(frames[2 * f] - frames[2 * f - 2]) > maxJump;
    if (silent > 1 || jump) {
      close(jump ? f : f + 1 - silent);
      start = f + (quiet ? 1 : 0);
    }
  }
  // A lone silent frame is a zero crossing, at the end as anywhere else.
  close(silent > 1 ? count - silent : count);
  return best;
}

}  // namespace sound_test
