// The 64 voices and the float buffer they mix into. The register side keys
// voices on and changes their pitch, volume and pan through the operations
// here; key off is the caller clearing bActive.
#pragma once

#include <cstdint>

#include "sound/aica/aica_channel.h"

constexpr uint32_t kAicaVoices = 64;
constexpr uint32_t kMixFrames = 1024;  // frames mixed per run

struct ChannelBank {
  void KeyOn(uint32_t c, uint32_t start, uint32_t format, uint32_t end, int32_t loopStart,
             float octaves, uint8_t totalLevel, uint8_t pan);
  void SetPitch(uint32_t c, float octaves);
  void SetVolume(uint32_t c, uint8_t totalLevel);
  void SetPan(uint32_t c, uint8_t pan);
  // Mixes `frames` (at most kMixFrames) of voice c into afMix, adding when
  // `written` and storing otherwise; false when the voice is inactive or the
  // run empty, and then afMix is untouched.
  bool MixChannel(uint32_t c, uint32_t frames, bool written);
  // Mixes every voice into `frames` 16-bit stereo frames at `out`.
  void Mix(uint32_t frames, int16_t* out);

  AicaChannel aChannels[kAicaVoices];
  float afMix[kMixFrames * 2];  // stereo, left first
};
