// The ADPCM decoder against ffmpeg's adpcm_yamaha: a 441 Hz sine encoded and
// decoded by ffmpeg (fixtures/make_adpcm_fixtures.sh). ffmpeg adds each
// difference in integers, truncated; ours adds it in floats, exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "bank_render.h"
#include "signal.h"
#include "sound_ram.h"

namespace {

using namespace sound_test;

// At two codes a byte, the 2205 samples need 1103 bytes of codes and 4410 bytes of 16-bit
// reference; SetUp checks both sizes.
constexpr size_t kSineSamples = 2205;  // the rest is the encoder's padding

// A file that cannot be opened gives an empty vector rather than an error, which the size checks
// in SetUp then turn into a failure.
std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream in(std::string(VELORUND_SOURCE_DIR "/tests/sound/fixtures/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Decoded {
  std::vector<float> samples;
  std::vector<float> steps;  // the step each code was decoded with
  std::vector<uint32_t> codes;
};

// Decodes the first count codes from a fresh decoder, low nibble of each byte first. The caller
// must keep count within twice the size of bytes, as nothing here checks it.
Decoded DecodeAll(const std::vector<uint8_t>& bytes, size_t count) {
  AdpcmDecoder decoder{0, 0.0f, 127.0f};
  Decoded out;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i / 2];
    // Step and code are recorded before DecodeNibble, which moves both the step and the nibble on
    // to the next code.
    out.steps.push_back(decoder.fStep);
    out.codes.push_back((byte >> (4 * decoder.uNibble)) & 0xF);
    float sample;
    // The result is true after a byte's second nibble, telling the caller to move to the next
    // byte.
    EXPECT_EQ(decoder.DecodeNibble(byte, sample), i % 2 == 1);
    out.samples.push_back(sample);
  }
  return out;
}

class Adpcm : public ::testing::Test {
 protected:
  void SetUp() override {
    codes = Fixture("adpcm_sine_codes.bin");
    const auto raw = Fixture("adpcm_sine_ffmpeg.raw");
    ASSERT_GE(codes.size() * 2, kSineSamples);
    ASSERT_GE(raw.size(), kSineSamples * 2);
    for (size_t i = 0; i < kSineSamples; ++i) {
      // The samples are little-endian; the cast restores the sign, so bytes FF FF become 65535 and
      // then -1.
      reference.push_back(static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8));
    }
  }

  std::vector<uint8_t> codes;
  std::vector<int16_t> reference;  // ffmpeg's decode
};

TEST_F(Adpcm, StepSequenceIsFfmpegs) {
  const Decoded ours = DecodeAll(codes, kSineSamples);
  int previous = 0;
  for (size_t i = 0; i < kSineSamples; ++i) {
    const int now = reference[i];
    // A sample at either limit may have had its difference cut short, so it is not compared, but
    // it still serves as the base for the next one.
    if (now != 32767 && now != -32768) {
      // Multiplying before dividing matches the truncation: step 127 with code 7 gives 127 * 15 /
      // 8 = 238. Bit 3 of the code is the sign, which the absolute difference ignores.
      const int size = static_cast<int>(ours.steps[i]) * (2 * (ours.codes[i] & 7) + 1) / 8;
      ASSERT_EQ(std::abs(now - previous), size) << "sample " << i;
    }
    previous = now;
  }
}

// Each sample builds on the one before, so the rounding losses add up and the tolerance has to
// grow with the index. Stopping at 64 samples keeps it tight.
TEST_F(Adpcm, SamplesFollowFfmpegWithinItsRounding) {
  const Decoded ours = DecodeAll(codes, 64);
  for (size_t i = 0; i < 64; ++i) {
    // ffmpeg drops under one unit per sample.
    EXPECT_NEAR(ours.samples[i], reference[i], static_cast<double>(i + 1)) << "sample " << i;
  }
}

TEST_F(Adpcm, SineKeepsItsFrequencyAndLevel) {
  SoundRam ram;
  ram.PutBytes(0x40000, codes);
  auto bank = NewBank();
  Play(*bank, 0, 0x40000, E_AICA_ADPCM, kSineSamples, -1);
  const auto left = Channel(Render(*bank, kSineSamples), 0);
  std::vector<double> ffmpeg(reference.begin(), reference.end());
  EXPECT_NEAR(Frequency(left, 44100), 441.0, 441 * 0.01);
  // Dividing by the full-scale factor undoes the scaling of the render, so both peaks are in
  // decoder units.
  EXPECT_NEAR(Peak(left) / FullScaleFactor(), Peak(ffmpeg), Peak(ffmpeg) * 0.02);
}

TEST(AdpcmDecoder, StepAndPredictorClamp) {
  struct Case {
    uint8_t byte;  // the same code in both nibbles
    // Code 0 still adds an eighth of the step, 15.875, so 200 of them reach 3175. These values are
    // exact in a float, which allows the comparisons for equality.
    float step, predict;
  } const cases[] = {
      {0x00, 127.0f, 127.0f * 200 / 8},  // shrinking steps are held at 127
      {0x77, 24576.0f, 32767.0f},        // growing steps stop at 24,576
      {0xFF, 24576.0f, -32768.0f},
  };
  for (const Case& c : cases) {
    AdpcmDecoder decoder{0, 0.0f, 127.0f};
    float sample = 0;
    for (int i = 0; i < 200; ++i) decoder.DecodeNibble(c.byte, sample);
    EXPECT_EQ(decoder.fStep, c.step) << "code byte " << int(c.byte);
    EXPECT_EQ(decoder.fPredict, c.predict) << "code byte " << int(c.byte);
    EXPECT_EQ(sample, c.predict);
  }
}

TEST_F(Adpcm, SkippedCodesAreDecoded) {
  SoundRam ram;
  ram.PutBytes(0x40000, codes);
  const Decoded all = DecodeAll(codes, 2048);
  auto bank = NewBank();
  // A code can only be decoded from the predictor and step its predecessor left, so the three
  // codes passed over in each frame must still go through the decoder. 500 frames reach code 1996,
  // inside the 2048 decoded above.
  Play(*bank, 0, 0x40000, E_AICA_ADPCM, 4000, -1, 2, 0);  // four samples a frame
  const auto left = Channel(Render(*bank, 500), 0);
  for (size_t k = 0; k < 500; ++k) {
    ASSERT_EQ(left[k], static_cast<int16_t>(all.samples[4 * k] * FullScaleFactor())) << "frame " << k;
  }
  // The index stays on the last code decoded, not on the next one.
  EXPECT_EQ(bank->aChannels[0].iAdpcmIndex, 4 * 499);
}

TEST_F(Adpcm, LoopResumesWithThePredictorAndStepReached) {
  SoundRam ram;
  ram.PutBytes(0x40000, codes);
  auto bank = NewBank();
  Play(*bank, 0, 0x40000, E_AICA_ADPCM_STREAM, 120, 30);
  // The first pass plays 120 codes, and each of the two repeats plays the 90 from 30 up to 120.
  const auto left = Channel(Render(*bank, 120 + 90 + 90), 0);

  // The same codes decoded straight through, then again from 30 twice.
  AdpcmDecoder decoder{0, 0.0f, 127.0f};
  std::vector<float> expected;
  auto decodeRange = [&](size_t from, size_t to) {
    // Only the nibble position is set for a new range; predictor and step carry over from the last
    // one, as the loop is expected to do.
    decoder.uNibble = from & 1;
    for (size_t i = from; i < to; ++i) {
      float sample;
      decoder.DecodeNibble(codes[i / 2], sample);
      expected.push_back(sample);
    }
  };
  decodeRange(0, 120);
  decodeRange(30, 120);
  decodeRange(30, 120);
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_EQ(left[k], static_cast<int16_t>(expected[k] * FullScaleFactor())) << "frame " << k;
  }
  // Both frames play code 30, but frame 120 starts from the predictor reached at the loop's end.
  EXPECT_NE(left[120], left[30]) << "the loop does not restart the predictor";
}

}  // namespace
