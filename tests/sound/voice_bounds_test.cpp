// Voices that start near the end of sound RAM, or past it (SA spans 22 bits),
// read the bytes wrapped at 2 MB; the sound RAM here ends at a guard page.
#include <gtest/gtest.h>

#include "bank_render.h"
#include "sound_ram.h"

namespace {

using namespace sound_test;

// 64 bytes of varied values: PCM16, PCM8 and ADPCM codes alike.
std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
  return bytes;
}

TEST(VoiceBounds, FetchesWrapAtTwoMegabytes) {
  SoundRam ram;
  constexpr uint32_t kReference = 0x10000;
  ram.PutBytes(kReference, Pattern());
  const uint32_t starts[] = {0x1FFFFF, 0x1FFFF0, 0x1FFFE1, 0x3FFFFE};
  const uint32_t formats[] = {E_AICA_PCM16, E_AICA_PCM8, E_AICA_ADPCM, E_AICA_ADPCM_STREAM};
  auto bank = NewBank();
  for (uint32_t format : formats) {
    const uint32_t samples = format == E_AICA_PCM16 ? 32 : format == E_AICA_PCM8 ? 64 : 128;
    Play(*bank, 0, kReference, format, samples, -1);
    const auto expected = Render(*bank, samples);
    ASSERT_NE(expected, std::vector<int16_t>(expected.size(), 0));
    for (uint32_t start : starts) {
      ram.PutBytes(start, Pattern());
      Play(*bank, 0, start, format, samples, -1);
      EXPECT_EQ(Render(*bank, samples), expected) << "format " << format << " SA " << std::hex << start;
      ram.PutBytes(start, std::vector<uint8_t>(64, 0));
    }
  }
}

TEST(VoiceBounds, LongVoicesRunPastTheEndOfSoundRam) {
  SoundRam ram;
  auto bank = NewBank();
  // End 0xFFFFFFFF at 64 samples a frame: 2 MB is passed many times over.
  for (uint32_t format : {E_AICA_PCM16, E_AICA_PCM8, E_AICA_ADPCM}) {
    Play(*bank, 0, 0x1FFF00, format, 0xFFFFFFFF, -1, 7, 1023);
    Render(*bank, 70000);
    EXPECT_TRUE(bank->aChannels[0].bActive);
    EXPECT_GT(bank->aChannels[0].uPos, 0x400000u) << "format " << format;
  }
}

TEST(VoiceBounds, LoopStartAtOrPastTheEndStopsTheVoice) {
  SoundRam ram;
  ram.PutPcm16(0x20000, std::vector<int16_t>(200, 4000));
  for (int32_t loopStart : {100, 150, 0x7FFFFFFF}) {
    auto bank = NewBank();
    Play(*bank, 0, 0x20000, E_AICA_PCM16, 100, loopStart);
    EXPECT_EQ(bank->aChannels[0].iLoopStart, 100) << "lowered to the end at key on";
    const auto out = Render(*bank, 300);
    EXPECT_FALSE(bank->aChannels[0].bActive);
    for (uint32_t i = 0; i < 600; ++i) {
      ASSERT_EQ(out[i] != 0, i < 200) << "loop start " << loopStart << ", sample " << i;
    }
  }
}

TEST(VoiceBounds, AdpcmLoopStartAtTheTopPlaysAsNoLoop) {
  // LSA 0x7FFFFFFF names sample 0x80000000, which no signed start holds.
  SoundRam ram;
  auto bank = NewBank();
  Play(*bank, 0, 0x20000, E_AICA_ADPCM, 100, 0x7FFFFFFF);
  EXPECT_LT(bank->aChannels[0].iLoopStart, 0);
  Render(*bank, 200);
  EXPECT_FALSE(bank->aChannels[0].bActive);
}

}  // namespace
