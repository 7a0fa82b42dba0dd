// Renders a voice bank into 16-bit stereo frames for the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/aica/channel_bank.h"

namespace sound_test {

// The factor of a voice at full volume and gain, as the kernels compute it.
inline float FullScaleFactor() { return 255.0f * (255.0f * 0.002f) * (1.0f / 255.0f); }

inline std::unique_ptr<ChannelBank> NewBank() { return std::make_unique<ChannelBank>(); }

inline std::vector<int16_t> Render(ChannelBank& bank, uint32_t frames) {
  std::vector<int16_t> out(2 * frames);
  bank.Mix(frames, out.data());
  return out;
}

// Voice c playing from `start` at OCT/FNS at full volume, centred.
inline void Play(ChannelBank& bank, uint32_t c, uint32_t start, uint32_t format, uint32_t end,
                 int32_t loopStart, uint32_t oct = 0, uint32_t fns = 0) {
  bank.KeyOn(c, start, format, end, loopStart, PitchToOctaves(oct, fns), 0, 0);
}

}  // namespace sound_test
