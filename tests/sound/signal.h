// Small analyses of rendered sound for the tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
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
