// mixbench: 64 looping voices rendered through SoundMixer::Render for 10
// emulated seconds, per sample format, at pitches from 1/4 to 4 times (and
// ADPCM at the 64-times clamp, where every skipped code is decoded). Prints
// voice-frames mixed per host second and how many voices that mixes in real
// time; the last line is the cost of 64 voices of mixed formats.
//
//   mixbench
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "machine/memory/memory_map.h"
#include "sound/sound_mixer.h"

namespace {

constexpr uint32_t kSeconds = 10;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kLoopSamples = 60000;

struct Setup {
  const char* name;
  bool mixed;            // a quarter of the voices in each format
  uint32_t format;       // when not mixed
  bool clamped;          // every voice at 64 times
};

float Octaves(uint32_t voice, bool clamped) {
  if (clamped) return 7.0f;
  return -2.0f + 4.0f * static_cast<float>(voice) / (kAicaVoices - 1);  // 1/4 .. 4 times
}

// Voice-frames per host second.
double Run(const Setup& setup) {
  g_SoundMixer.Init(nullptr, 1);
  for (uint32_t v = 0; v < kAicaVoices; ++v) {
    const uint32_t format = setup.mixed ? v % 4 : setup.format;
    const uint32_t start = (v * 0x8000) & kAicaRamMask;
    g_SoundMixer.channels.KeyOn(v, start, format, kLoopSamples, 1000, Octaves(v, setup.clamped),
                                static_cast<uint8_t>(v), static_cast<uint8_t>(v & 0x1F));
  }
  uint8_t buffer[kBlockFrames * 4];
  const auto begin = std::chrono::steady_clock::now();
  for (uint32_t block = 0; block < kSeconds * kRate / kBlockFrames; ++block) {
    g_SoundMixer.Render(kBlockFrames);
    g_SoundSource.Fill(buffer);  // keeps the queue short, as a playing device does
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  g_SoundMixer.Shutdown();
  return kAicaVoices * static_cast<double>(kSeconds) * kRate / seconds;
}

}  // namespace

int main() {
  std::vector<uint8_t> ram(kSoundRamSize);
  for (size_t i = 0; i < ram.size(); ++i) {
    ram[i] = static_cast<uint8_t>(100 * std::sin(static_cast<double>(i) * 0.05) + (i * 13 & 15));
  }
  g_pSoundRam = ram.data();
  g_SoundSource.SetBlockFrames(kBlockFrames);

  const Setup setups[] = {
      {"PCM16", false, E_AICA_PCM16, false},
      {"PCM8", false, E_AICA_PCM8, false},
      {"ADPCM", false, E_AICA_ADPCM, false},
      {"ADPCM at 64x", false, E_AICA_ADPCM, true},
      {"mixed formats", true, 0, false},
  };
  double mixed = 0;
  for (const Setup& setup : setups) {
    const double rate = Run(setup);
    std::printf("%-14s %12.0f voice-frames/s  %8.1f voices in real time\n", setup.name, rate,
                rate / kRate);
    if (setup.mixed) mixed = rate;
  }
  std::printf("64-voice mixing cost: %.2f %% of real time\n", 100.0 * kAicaVoices * kRate / mixed);
  g_pSoundRam = nullptr;
  return 0;
}
