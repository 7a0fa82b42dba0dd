// The output thread's Fill against the emulation thread's Render, sharing
// the two queues, the block size and the speed factor. Its own target builds
// the mixer and this test under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "machine/memory/memory_map.h"
#include "sound/sound_device.h"
#include "sound/sound_mixer.h"

#ifdef SOUND_THREADS_ALONE
// The sanitized target links the mixer alone, without the memory map.
uint8_t* g_pSoundRam = nullptr;
#endif

namespace {

class SilentOutput : public SoundOutput {
 public:
  void SetSource(SoundSource*) override {}
  void SetOption(uint32_t) override {}
};

TEST(MixerThreads, FillRacesRender) {
  std::vector<uint8_t> ram(kSoundRamSize);
  for (size_t i = 0; i < 20000; ++i) ram[i] = static_cast<uint8_t>(i * 7);
  uint8_t* saved = g_pSoundRam;
  g_pSoundRam = ram.data();

  g_SoundMixer.Init(new SilentOutput, 1);
  g_SoundMixer.channels.KeyOn(0, 0, 0, 10000, 0, 0.0f, 0, 0);
  g_SoundMixer.channels.KeyOn(1, 0, 2, 40000, 0, 1.0f, 0, 0x10);

  std::atomic<bool> started{false}, stop{false};
  std::atomic<uint32_t> fills{0};
  std::thread player([&] {
    started = true;
    uint8_t buffer[1764];
    while (!stop) {
      g_SoundSource.Fill(buffer);
      ++fills;
    }
  });
  while (!started) std::this_thread::yield();
  g_SoundSource.SetBlockFrames(441);  // as when the device already plays
  double factorSeen = 0;
  for (int i = 0; i < 3000; ++i) {
    g_SoundMixer.Render(100 + i % 300);
    factorSeen += g_SoundMixer.dSpeedFactor.load(std::memory_order_relaxed);
  }
  while (fills < 1000) std::this_thread::yield();
  stop = true;
  player.join();
  EXPECT_GT(factorSeen, 0.0);
  EXPECT_LE(g_SoundMixer.ReadyCount(), kMaxReadyBlocks);
  g_SoundMixer.Shutdown();
  for (AicaChannel& ch : g_SoundMixer.channels.aChannels) ch.bActive = 0;
  g_pSoundRam = saved;
}

}  // namespace
