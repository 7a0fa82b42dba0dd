/*
 * Mixes the active voices into 16-bit stereo output, in runs of at most kMixFrames. The first
 * voice that produces sound overwrites the shared float buffer and later ones add to it, so the
 * buffer needs no clearing beforehand. Register-side changes go straight into the channel state
 * that the next run reads.
 */
#include "sound/aica/channel_bank.h"

#include <algorithm>

namespace {

int16_t ToSample(float x) {
  // The clamp comes first because converting a float outside the int16_t range is undefined.
  return static_cast<int16_t>(std::clamp(x, -32768.0f, 32767.0f));  // truncates
}

}  // namespace

void ChannelBank::KeyOn(uint32_t c, uint32_t start, uint32_t format, uint32_t end,
                        int32_t loopStart, float octaves, uint8_t totalLevel, uint8_t pan) {
  aChannels[c].KeyOn(start, format, end, loopStart, octaves, totalLevel, pan);
}

void ChannelBank::SetPitch(uint32_t c, float octaves) { aChannels[c].SetPitch(octaves); }

void ChannelBank::SetVolume(uint32_t c, uint8_t totalLevel) {
  aChannels[c].uVolume = TotalLevelToVolume(totalLevel);
}

void ChannelBank::SetPan(uint32_t c, uint8_t pan) { aChannels[c].SetPan(pan); }

bool ChannelBank::MixChannel(uint32_t c, uint32_t frames, bool written) {
  AicaChannel& ch = aChannels[c];
  if (!ch.bActive) return false;
  switch (ch.uFormat) {
    case E_AICA_PCM16:
      return written ? MixPcm16Add(ch, afMix, frames) : MixPcm16Store(ch, afMix, frames);
    case E_AICA_PCM8:
      return written ? MixPcm8Add(ch, afMix, frames) : MixPcm8Store(ch, afMix, frames);
    case E_AICA_ADPCM:
    case E_AICA_ADPCM_STREAM:
      return written ? MixAdpcmAdd(ch, afMix, frames) : MixAdpcmStore(ch, afMix, frames);
    default:
      return false;
  }
}

void ChannelBank::Mix(uint32_t frames, int16_t* out) {
  while (frames != 0) {
    // A request for 1,500 frames becomes runs of 1,024 and 476.
    const uint32_t k = std::min(frames, kMixFrames);
    bool written = false;
    for (uint32_t c = 0; c < kAicaVoices; ++c) {
      if (MixChannel(c, k, written)) written = true;
    }
    // No voice stored anything, so the buffer still holds the previous run and must be silenced.
    if (!written) std::fill_n(afMix, 2 * k, 0.0f);
    std::transform(afMix, afMix + 2 * k, out, ToSample);
    out += 2 * k;
    frames -= k;
  }
}
