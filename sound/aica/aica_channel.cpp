// Voice pitch, level, pan, ADPCM decoding and the mix kernels. The mixed
// single and double arithmetic below gives the chip's exact steps and levels
// only under the host's SSE word (round to nearest), with no contraction.
#include "sound/aica/aica_channel.h"

#include <cmath>

#include "machine/memory/memory_map.h"

namespace {

constexpr uint32_t kPanGain[16] = {255, 196, 128, 96, 64, 48, 32, 24, 16, 8, 6, 4, 3, 2, 1, 0};
constexpr uint32_t kFullGain = 255;
// Step scale per code magnitude: 230, 230, 230, 230, 307, 409, 512, 614 over 256.
constexpr float kAdpcmScale[8] = {0.8984375f, 0.8984375f, 0.8984375f, 0.8984375f,
                                  1.1992188f, 1.5976563f, 2.0f, 2.3984375f};
// Attenuation in dB of each TL bit, bit 0 first.
constexpr float kTotalLevelDb[8] = {0.4f, 0.8f, 1.5f, 3.0f, 6.0f, 12.0f, 24.0f, 48.0f};

constexpr float kAdpcmMinStep = 127.0f;
constexpr float kAdpcmMaxStep = 24576.0f;
constexpr float kAdpcmInitialStep = 127.0f;
constexpr float kSampleMax = 32767.0f;
constexpr float kSampleMin = -32768.0f;

constexpr uint32_t kOutputHz = 44100;
constexpr double kOutputRate = kOutputHz;
constexpr float kCentsPerLn = 1731.234f;  // 1200 / ln 2
constexpr float kCentsPerOctave = 1200.0f;
constexpr float kOctavesPerCent = 1.0f / 1200.0f;
constexpr float kFnsScale = 1.0f / 1024.0f;
constexpr float k768 = 1.0f / 768.0f;
constexpr float k44100 = 1.0f / 44100.0f;
// The pitch as an attenuation-like level: 64 steps a semitone, 4,608 at the
// output rate, clamped to 0..7,680 (64 times .. 1/16 of it).
constexpr double kSemitonesPerOctave = 12.0;
constexpr double kFineSteps = 127.0;
constexpr double kLevelsPerSemitone = 64.0;
constexpr double kSemitoneBias = 48.0;
constexpr double kMaxPitchLevel = 7680.0;
constexpr double kUnityPitchLevel = 4608.0;
constexpr double kFracScale = -262144.0;  // -(1 << 18)

constexpr float kVolumeScale = 0.002f;
constexpr float kGainScale = 1.0f / 255.0f;

inline uint8_t RamByte(uint32_t start, uint32_t offset) {
  return g_pSoundRam[(start + offset) & kAicaRamMask];
}

// Sample fetchers: the sample at `index`, as a float of 16-bit range.
struct Pcm16Fetch {
  float operator()(AicaChannel& ch, uint32_t index) const {
    const uint32_t offset = index * 2;
    const auto value = static_cast<int16_t>(RamByte(ch.uData, offset) |
                                            RamByte(ch.uData, offset + 1) << 8);
    // 0x8000 stands for "the sample before".
    const float x = value == -32768 ? ch.fPcmLast : static_cast<float>(value);
    ch.fPcmLast = x;
    return x;
  }
};

struct Pcm8Fetch {
  float operator()(AicaChannel& ch, uint32_t index) const {
    return static_cast<float>(static_cast<int8_t>(RamByte(ch.uData, index)) * 256);
  }
};

struct AdpcmFetch {
  float operator()(AicaChannel& ch, uint32_t index) const {
    float x;
    ch.SeekAdpcm(index, x);
    return x;
  }
};

float GainFactor(uint32_t gain, uint32_t volume) {
  return static_cast<float>(gain) * (static_cast<float>(volume) * kVolumeScale) * kGainScale;
}

// One loop for every format: step through the samples, loop or stop at the
// end. A loop start at or past the end would return there without moving,
// so such a voice stops as if it had no loop.
template <bool kAdd, typename Fetch>
bool MixVoice(AicaChannel& ch, float* mix, uint32_t frames) {
  if (frames == 0) return false;
  const float left = GainFactor(ch.uLeftGain, ch.uVolume);
  const float right = GainFactor(ch.uRightGain, ch.uVolume);
  const Fetch fetch;
  uint32_t i = 0;
  for (;;) {
    while (ch.uPos < ch.uEnd && i < frames) {
      const float x = fetch(ch, ch.uPos);
      ch.uFrac += ch.uStep;
      ch.uPos += ch.uFrac >> kAicaPosShift;
      ch.uFrac &= kAicaFracMask;
      float* frame = mix + 2 * i;
      if constexpr (kAdd) {
        frame[0] += x * left;
        frame[1] += x * right;
      } else {
        frame[0] = x * left;
        frame[1] = x * right;
      }
      ++i;
    }
    if (ch.uPos < ch.uEnd) break;
    if (ch.iLoopStart >= 0 && static_cast<uint32_t>(ch.iLoopStart) < ch.uEnd) {
      ch.uPos = static_cast<uint32_t>(ch.iLoopStart);  // the overshoot is dropped
      if (i == frames) break;
      continue;
    }
    ch.bActive = 0;
    if constexpr (!kAdd) {
      for (; i < frames; ++i) mix[2 * i] = mix[2 * i + 1] = 0.0f;
    }
    break;
  }
  return true;
}

}  // namespace

float PitchToOctaves(uint32_t oct, uint32_t fns) {
  const int octave = static_cast<int>(oct & 7) - static_cast<int>(oct & 8);
  const double cents =
      static_cast<double>(kCentsPerLn) * std::log((1024.0 + fns) * static_cast<double>(kFnsScale)) +
      static_cast<double>(kCentsPerOctave) * octave;
  return static_cast<float>(cents * static_cast<double>(kOctavesPerCent));
}

uint32_t TotalLevelToVolume(uint8_t totalLevel) {
  float db = 0.0f;
  for (int bit = 0; bit < 8; ++bit) {
    if (totalLevel & (1 << bit)) db -= kTotalLevelDb[bit];
  }
  return static_cast<uint32_t>(std::pow(10.0, static_cast<double>(db) * 0.05) * kFullGain);
}

bool AdpcmDecoder::DecodeNibble(uint8_t byte, float& sample) {
  const uint32_t code = (byte >> (4 * uNibble)) & 0xF;
  float delta = fStep / 8;
  if (code & 1) delta += fStep / 4;
  if (code & 2) delta += fStep / 2;
  if (code & 4) delta += fStep;
  if (code & 8) delta = -delta;
  fPredict += delta;
  if (fPredict > kSampleMax) fPredict = kSampleMax;
  if (fPredict < kSampleMin) fPredict = kSampleMin;
  fStep = static_cast<float>(static_cast<int32_t>(kAdpcmScale[code & 7] * fStep));
  if (fStep < kAdpcmMinStep) fStep = kAdpcmMinStep;
  if (fStep > kAdpcmMaxStep) fStep = kAdpcmMaxStep;
  sample = fPredict;
  const bool usedUp = uNibble == 1;
  uNibble = 1 - uNibble;
  return usedUp;
}

void AicaChannel::SetPitch(float octaves) {
  const double semitones = kSemitonesPerOctave * octaves;
  const double whole = std::trunc(semitones);
  const double fine = std::trunc((semitones - whole) * kFineSteps);
  const double half = std::trunc(fine / 2.0);
  double level = static_cast<float>(kMaxPitchLevel - (whole + kSemitoneBias) * kLevelsPerSemitone - half);
  if (level > kMaxPitchLevel) level = kMaxPitchLevel;
  if (level < 0.0) level = 0.0;
  const double rate = std::pow(2.0, (kUnityPitchLevel - level) * static_cast<double>(k768)) * kOutputRate;
  const auto c = static_cast<uint32_t>(rate);
  const uint32_t q = c / kOutputHz;
  const uint32_t r = c % kOutputHz;
  const auto f = static_cast<int32_t>(r * static_cast<double>(k44100) * kFracScale);
  uStep = (q << kAicaPosShift) - static_cast<uint32_t>(f);
}

void AicaChannel::SetPan(uint8_t pan) {
  uLeftGain = kFullGain;
  uRightGain = kFullGain;
  const uint32_t gain = kPanGain[pan & 0xF];
  if (pan & 0x10) {
    uRightGain = gain;
  } else {
    uLeftGain = gain;
  }
}

void AicaChannel::KeyOn(uint32_t start, uint32_t format, uint32_t end, int32_t loopStart,
                        float octaves, uint8_t totalLevel, uint8_t pan) {
  SetPitch(octaves);
  uVolume = TotalLevelToVolume(totalLevel);
  SetPan(pan);
  uData = start;
  uFormat = format;
  iLoopStart = loopStart;
  uPos = 0;
  uFrac = 0;
  uEnd = end;
  bActive = 1;
  fPcmLast = 0.0f;
  // ADPCM's loop start names the sample after LSA. LSA 0x7FFFFFFF wraps to a
  // negative start, which plays as no loop.
  if (format == E_AICA_ADPCM && iLoopStart != kAicaNoLoop) {
    iLoopStart = static_cast<int32_t>(static_cast<uint32_t>(iLoopStart) + 1);
  }
  if (format == E_AICA_ADPCM || format == E_AICA_ADPCM_STREAM) {
    iAdpcmIndex = -1;
    uAdpcmByte = 0;
    adpcm.uNibble = 0;
    adpcm.fPredict = 0.0f;
    adpcm.fStep = kAdpcmInitialStep;
  }
  if (iLoopStart != kAicaNoLoop && iLoopStart > static_cast<int32_t>(uEnd)) {
    iLoopStart = static_cast<int32_t>(uEnd);
  }
}

void AicaChannel::SeekAdpcm(uint32_t index, float& sample) {
  const int64_t target = index;
  if (iAdpcmIndex > target) {
    // Back to the loop start, keeping the predictor and step reached.
    iAdpcmIndex = static_cast<int64_t>(iLoopStart) - 1;
    uAdpcmByte = static_cast<uint32_t>(iLoopStart) / 2;
    adpcm.uNibble = static_cast<uint32_t>(iLoopStart) & 1;
  }
  while (iAdpcmIndex < target) {
    if (adpcm.DecodeNibble(RamByte(uData, uAdpcmByte), fAdpcmLast)) ++uAdpcmByte;
    ++iAdpcmIndex;
  }
  sample = fAdpcmLast;
}

bool MixPcm16Store(AicaChannel& ch, float* mix, uint32_t frames) {
  return MixVoice<false, Pcm16Fetch>(ch, mix, frames);
}
bool MixPcm16Add(AicaChannel& ch, float* mix, uint32_t frames) {
  return MixVoice<true, Pcm16Fetch>(ch, mix, frames);
}
bool MixPcm8Store(AicaChannel& ch, float* mix, uint32_t frames) {
  return MixVoice<false, Pcm8Fetch>(ch, mix, frames);
}
bool MixPcm8Add(AicaChannel& ch, float* mix, uint32_t frames) {
  return MixVoice<true, Pcm8Fetch>(ch, mix, frames);
}
bool MixAdpcmStore(AicaChannel& ch, float* mix, uint32_t frames) {
  return MixVoice<false, AdpcmFetch>(ch, mix, frames);
}
bool MixAdpcmAdd(AicaChannel& ch, float* mix, uint32_t frames) {
  return MixVoice<true, AdpcmFetch>(ch, mix, frames);
}
