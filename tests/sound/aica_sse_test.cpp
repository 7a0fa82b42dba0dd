// Guest writes reach the voice bank under the guest's SSE control word; the
// pitch and level arithmetic must run under the host's word all the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "host/sse_control.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "sound/aica/aica_area.h"
#include "sound/sound_mixer.h"
#include "sound/sound_output.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kVoice0 = 0xA0700000;
constexpr uint32_t kKeyOn = 1u << 14;
constexpr uint32_t kRoundToZero = 0x7F80;
constexpr uint32_t kPrecisionUnmasked = 0x0F80;

class AicaSseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "velorund-no-such-driver", 1);
    cpu = std::make_unique<Sh4Cpu>();
    g_pSh4Cpu = cpu.get();
    ASSERT_EQ(BuildMemoryMap(), 0u);
    ASSERT_EQ(InitSound(), 0);
    GuestWrite32(kVoice0 + 0x0C, 100);   // LEA
    GuestWrite32(kVoice0 + 0x28, 0x0100);  // TL 1
  }
  void TearDown() override {
    ShutdownSound();
    g_SoundMixer.channels.aChannels[0].bActive = 0;
    ShutdownMemory();
    g_pSh4Cpu = nullptr;
  }

  // Keys voice 0 on at every (OCT, FNS) under `word`; integer work only while
  // the word is loaded. Gives the steps and the word each write returned with.
  void KeyOnEverywhere(uint32_t word, std::vector<uint32_t>& steps, std::vector<uint32_t>& words) {
    steps.assign(16 * 1024, 0);
    words.assign(16 * 1024, 0);
    const AicaChannel& ch = g_SoundMixer.channels.aChannels[0];
    host::LoadSseControl(word);
    for (uint32_t i = 0; i < 16 * 1024; ++i) {
      GuestWrite32(kVoice0 + 0x18, (i >> 10) << 11 | (i & 0x3FF));
      GuestWrite32(kVoice0, kKeyOn);
      steps[i] = ch.uStep;
      words[i] = host::ReadSseControl();
    }
    host::LoadSseControl(host::kHostMxcsr);
  }

  TempWorkingDir dir;
  std::unique_ptr<Sh4Cpu> cpu;
};

TEST_F(AicaSseTest, KeyOnUnderTheGuestsRoundingGivesTheHostsStep) {
  std::vector<uint32_t> steps, words;
  KeyOnEverywhere(kRoundToZero, steps, words);
  for (uint32_t i = 0; i < 16 * 1024; ++i) {
    AicaChannel host;
    host.SetPitch(PitchToOctaves(i >> 10, i & 0x3FF));
    ASSERT_EQ(steps[i], host.uStep) << "OCT " << (i >> 10) << " FNS " << (i & 0x3FF);
    ASSERT_EQ(words[i], kRoundToZero);
  }
  EXPECT_EQ(steps[1 << 10], 0x80000u) << "OCT 1";
  EXPECT_EQ(g_SoundMixer.channels.aChannels[0].uVolume, 243u);
}

TEST_F(AicaSseTest, NoArithmeticEscapesTheGuard) {
  // Every inexact result outside the guard would now trap.
  std::vector<uint32_t> steps, words;
  KeyOnEverywhere(kPrecisionUnmasked, steps, words);
  EXPECT_EQ(steps[1 << 10], 0x80000u);
  EXPECT_EQ(words[1 << 10], kPrecisionUnmasked);
}

}  // namespace
