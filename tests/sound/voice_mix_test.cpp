// Voices played from sound RAM: pitch, level, formats, loops and ends.
#include <gtest/gtest.h>

#include <fstream>

#include "bank_render.h"
#include "signal.h"
#include "sound_ram.h"
#include "sox_stat.h"
#include "support/temp_dir.h"

namespace {

using namespace sound_test;

constexpr uint32_t kSine = 0x1000;  // a looped 100-sample period of a full-scale sine

class VoiceMix : public ::testing::Test {
 protected:
  void SetUp() override { ram.PutPcm16(kSine, SinePeriod(100, 32767)); }

  // Members are built in this order and destroyed in reverse: g_pSoundRam already points at this
  // block when NewBank runs, and the block is freed only after the bank is gone.
  SoundRam ram;
  std::unique_ptr<ChannelBank> bank = NewBank();
};

TEST_F(VoiceMix, LoopedSineKeepsItsPitchAndLevel) {
  // A 100-sample period at 44,100 Hz is 441 Hz. OCT 1 doubles it to 882, and FNS adds FNS/1024 of
  // the pitch, so 512 gives 441 * 1.5 = 661.5.
  struct Case {
    uint32_t oct, fns;
    double hz;
  } const cases[] = {{0, 0, 441.0}, {1, 0, 882.0}, {0, 512, 661.5}};
  for (const Case& c : cases) {
    Play(*bank, 0, kSine, E_AICA_PCM16, 100, 0, c.oct, c.fns);
    const auto out = Render(*bank, 44100);
    for (int side = 0; side < 2; ++side) {
      const auto x = Channel(out, side);
      EXPECT_NEAR(Frequency(x, 44100), c.hz, c.hz * 0.005) << "OCT " << c.oct << " FNS " << c.fns;
      EXPECT_NEAR(Peak(x) / 32767, 0.51, 0.005);
    }
  }
}

TEST_F(VoiceMix, SoxHearsTheSameTone) {
  Play(*bank, 0, kSine, E_AICA_PCM16, 100, 0);
  const auto out = Render(*bank, 44100);
  TempWorkingDir dir;
  // The stream is a temporary that dies at the end of this statement, so the file is flushed and
  // closed before sox opens it.
  std::ofstream(dir.Path() / "out.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
  const SoxStat sox = ReadSoxStat(dir.Path() / "out.raw");
  EXPECT_NEAR(sox.hz, 441, 441 * 0.01);
  EXPECT_NEAR(sox.peak, 0.51, 0.01);
}

TEST_F(VoiceMix, Pcm8IsPcm16Scaled) {
  // PCM8 -128 is a sample, not PCM16's "repeat" code: kept apart, last.
  const std::vector<uint8_t> bytes = {0x01, 0xFF, 0x7F, 0x81, 0x00, 0x40, 0xC0, 0x80};
  std::vector<int16_t> wide;
  for (uint8_t b : bytes) wide.push_back(static_cast<int16_t>(static_cast<int8_t>(b) * 256));
  ram.PutBytes(0x20000, bytes);
  ram.PutPcm16(0x30000, wide);
  Play(*bank, 0, 0x20000, E_AICA_PCM8, 8, -1);
  auto narrow = Render(*bank, 8);
  // Only seven of the eight samples are played: the eighth widens to -32768, which PCM16 takes as
  // the repeat code.
  Play(*bank, 0, 0x30000, E_AICA_PCM16, 7, -1);
  auto sixteen = Render(*bank, 7);
  // Rendered frames are interleaved left and right, so index 4 is the left side of frame 2 (0x7F,
  // 127) and index 14 that of frame 7 (0x80, -128).
  EXPECT_EQ(narrow[4], static_cast<int16_t>(127 * 256 * FullScaleFactor()));
  EXPECT_EQ(narrow[14], static_cast<int16_t>(-32768 * FullScaleFactor()));
  // Drops both sides of frame 7, leaving the seven frames that the two formats share.
  narrow.resize(14);
  EXPECT_EQ(narrow, sixteen);
}

TEST_F(VoiceMix, Pcm16MinimumRepeatsThePreviousSample) {
  ram.PutPcm16(0x20000, {-32768, 1000, -32768, -2000, -32768, -32768});
  Play(*bank, 0, 0x20000, E_AICA_PCM16, 6, -1);
  const auto out = Channel(Render(*bank, 6), 0);
  const float f = FullScaleFactor();
  // The first code has no sample before it and plays as 0. Later ones hold the last real sample,
  // however many follow each other: 1000 once more, then -2000 for the last three frames.
  const std::vector<double> expected = {0,
                                        double(int16_t(1000 * f)),
                                        double(int16_t(1000 * f)),
                                        double(int16_t(-2000 * f)),
                                        double(int16_t(-2000 * f)),
                                        double(int16_t(-2000 * f))};
  EXPECT_EQ(out, expected);
}

TEST_F(VoiceMix, LoopsReturnToTheLoopStart) {
  struct Case {
    uint32_t format, loopTo;
  } const cases[] = {
      {E_AICA_PCM16, 100}, {E_AICA_PCM8, 100}, {E_AICA_ADPCM, 101}, {E_AICA_ADPCM_STREAM, 100}};
  // At one sample a frame, 200 frames reach the end and go back to the loop start. Format 2 goes
  // back to 101, so its loop has 99 samples and 100 further frames end one sample on, at 102.
  for (const Case& c : cases) {
    Play(*bank, 0, kSine, c.format, 200, 100);
    Render(*bank, 200);
    const AicaChannel& ch = bank->aChannels[0];
    EXPECT_TRUE(ch.bActive);
    EXPECT_EQ(ch.uPos, c.loopTo) << "format " << c.format;
    Render(*bank, 100);  // format 2 loops over 99 samples
    EXPECT_EQ(ch.uPos, c.format == E_AICA_ADPCM ? c.loopTo + 1 : c.loopTo) << "format " << c.format;
  }
}

TEST_F(VoiceMix, UnloopedVoicePlaysToItsEndThenSilence) {
  ram.PutPcm16(0x20000, std::vector<int16_t>(441, 3000));
  Play(*bank, 0, 0x20000, E_AICA_PCM16, 441, -1);
  std::fill_n(bank->afMix, 2 * kMixFrames, 1234.0f);  // what a store must overwrite
  // False makes the voice replace the buffer's contents, so the frames after its end must turn to
  // 0 instead of keeping 1234. The call still returns true, although the voice ends within it.
  ASSERT_TRUE(bank->MixChannel(0, 1000, false));
  EXPECT_FALSE(bank->aChannels[0].bActive);
  const float sound = 3000 * FullScaleFactor();
  for (uint32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(bank->afMix[2 * i], i < 441 ? sound : 0.0f) << "frame " << i;
    ASSERT_EQ(bank->afMix[2 * i + 1], i < 441 ? sound : 0.0f) << "frame " << i;
  }
  EXPECT_FALSE(bank->MixChannel(0, 1000, false));  // stopped: touches nothing
}

TEST_F(VoiceMix, FirstVoiceStoresLaterVoicesAdd) {
  ram.PutPcm16(0x20000, std::vector<int16_t>(64, 1000));
  ram.PutPcm16(0x30000, std::vector<int16_t>(64, -300));
  std::fill_n(bank->afMix, 2 * kMixFrames, 5000.0f);
  EXPECT_EQ(Render(*bank, 64), std::vector<int16_t>(128, 0)) << "no active voice";

  Play(*bank, 3, 0x20000, E_AICA_PCM16, 64, 0);
  Play(*bank, 9, 0x30000, E_AICA_PCM16, 64, 0);
  bank->KeyOn(20, 0x30000, E_AICA_PCM16, 64, 0, 0.0f, 0xFF, 0);  // TL 0xFF: volume 0
  // Old contents again: if the first active voice, 3, added instead of storing, 5000 would show in
  // the output.
  std::fill_n(bank->afMix, 2 * kMixFrames, 5000.0f);
  const float f = FullScaleFactor();
  // The voices are summed as floats and truncated once. Truncating each voice before adding could
  // give a result that is off by one.
  const auto expected = static_cast<int16_t>(1000 * f + -300 * f);
  EXPECT_EQ(Render(*bank, 64), std::vector<int16_t>(128, expected));
}

}  // namespace
