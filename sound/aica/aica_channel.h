// One of the AICA's 64 voices: PCM16, PCM8 or ADPCM samples from sound RAM
// stepped in 18.18 fixed point at a pitch, a volume and a pan. There is no
// envelope, LFO, filter or interpolation: a voice takes the sample at the
// integer position, and key off stops it at once.
#pragma once

#include <cstdint>

enum AicaSampleFormat : uint32_t {
  E_AICA_PCM16 = 0,
  E_AICA_PCM8 = 1,
  E_AICA_ADPCM = 2,
  E_AICA_ADPCM_STREAM = 3,
};

constexpr uint32_t kAicaPosShift = 18;  // uStep 1 << 18 plays 44,100 samples a second
constexpr uint32_t kAicaFracMask = (1u << kAicaPosShift) - 1;
constexpr uint32_t kAicaRamMask = 0x1FFFFF;  // sample fetches wrap inside the 2 MB sound RAM
constexpr int32_t kAicaNoLoop = -1;

// Yamaha ADPCM: 4-bit codes, the low nibble of a byte first.
struct AdpcmDecoder {
  // Decodes the code in `byte` that uNibble selects into `sample`; true when
  // that was the high nibble, so the byte is used up.
  bool DecodeNibble(uint8_t byte, float& sample);

  uint32_t uNibble;  // 0: the next code is the low nibble, 1: the high one
  float fPredict;    // predicted sample
  float fStep;       // step size, 127-24,576
};

struct AicaChannel {
  // Starts the voice at its first sample.
  void KeyOn(uint32_t start, uint32_t format, uint32_t end, int32_t loopStart,
             float octaves, uint8_t totalLevel, uint8_t pan);
  void SetPitch(float octaves);
  void SetPan(uint8_t pan);
  // Decodes forward to sample `index` (from the loop start when it lies
  // behind) and gives it in `sample`.
  void SeekAdpcm(uint32_t index, float& sample);

  uint8_t bActive = 0;    // the voice plays
  uint32_t uData;         // first sample, as an offset into sound RAM (SA)
  uint32_t uFormat;       // AicaSampleFormat
  int32_t iLoopStart;     // loop start as a sample index; negative: no loop
  uint32_t uPos;          // current sample index (read back at 0x2814)
  uint32_t uFrac;         // fraction of the position, 18 bits
  uint32_t uEnd;          // the voice plays indices below this (LEA)
  uint32_t uStep;         // position increment per output frame, 18.18
  uint32_t uVolume;       // 0-255, from the total level
  uint32_t uLeftGain;     // 0-255, from the pan
  uint32_t uRightGain;
  AdpcmDecoder adpcm;
  int64_t iAdpcmIndex;    // last decoded ADPCM sample, -1 after key on; wide
                          // enough for positions above 0x7FFFFFFF
  float fAdpcmLast;       // last decoded ADPCM sample
  uint32_t uAdpcmByte;    // byte offset of the next code from uData
  float fPcmLast;         // last PCM16 sample, which the code 0x8000 repeats
};

// The pitch register pair as octaves: OCT is signed 4 bits, FNS 10 bits.
float PitchToOctaves(uint32_t oct, uint32_t fns);
// The total level (attenuation) byte as a volume 0-255.
uint32_t TotalLevelToVolume(uint8_t totalLevel);

// Mix kernels: `frames` stereo float frames into `mix` from its start; the
// store form writes, the add form adds. True when the run was not empty.
bool MixPcm16Store(AicaChannel& ch, float* mix, uint32_t frames);
bool MixPcm16Add(AicaChannel& ch, float* mix, uint32_t frames);
bool MixPcm8Store(AicaChannel& ch, float* mix, uint32_t frames);
bool MixPcm8Add(AicaChannel& ch, float* mix, uint32_t frames);
bool MixAdpcmStore(AicaChannel& ch, float* mix, uint32_t frames);
bool MixAdpcmAdd(AicaChannel& ch, float* mix, uint32_t frames);
