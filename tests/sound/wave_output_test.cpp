// The output's ring of five 441-frame buffers on a device whose periods the
// test runs by hand, whatever their length.
#include <gtest/gtest.h>

#include <cstdlib>

#include "aica_fixture.h"
#include "sound/wave_output.h"

namespace {

using namespace sound_test;

class FakeDevice : public host::AudioDevice {
 public:
  bool Open(host::AudioCallback cb, void* user) override {
    ++opens;
    if (fail) return false;
    callback = cb;
    userData = user;
    open = true;
    return true;
  }
  void Close() override {
    if (open) ++closes;
    open = false;
  }
  // One period of `frames` frames, as the device's thread would ask for it.
  std::vector<uint8_t> Period(uint32_t frames) {
    std::vector<uint8_t> stream(frames * 4, 0xEE);
    callback(userData, stream.data(), static_cast<int>(stream.size()));
    return stream;
  }

  bool fail = false;
  bool open = false;
  int opens = 0;
  int closes = 0;
  host::AudioCallback callback = nullptr;
  void* userData = nullptr;
};

// Fill number n writes the byte n into the whole block.
class CountingSource : public SoundSource {
 public:
  void Fill(void* buffer) override {
    ++fills;
    std::memset(buffer, fills & 0xFF, blockFrames * 4);
  }
  void SetBlockFrames(uint32_t frames) override { blockFrames = frames; }

  uint32_t fills = 0;
  uint32_t blockFrames = 0;
};

class WaveOutputTest : public ::testing::Test {
 protected:
  WaveOutputTest() {
    auto fake = std::make_unique<FakeDevice>();
    device = fake.get();
    output = std::make_unique<WaveOutput>(std::move(fake));
  }

  FakeDevice* device;
  std::unique_ptr<WaveOutput> output;
  CountingSource source;
};

TEST_F(WaveOutputTest, OneFillPer441FramesWhateverThePeriod) {
  for (uint32_t period : {3u, 512u, 1000u}) {
    ASSERT_EQ(output->Open(), 0);
    source = CountingSource();
    output->SetSource(&source);
    EXPECT_EQ(source.blockFrames, 441u);
    std::vector<uint8_t> stream;
    while (stream.size() < 30 * 1764) {
      const auto part = device->Period(period);
      stream.insert(stream.end(), part.begin(), part.end());
    }
    EXPECT_EQ(source.fills, stream.size() / 1764) << "period " << period;
    // Five silent buffers, then fill n played five buffers after it was made.
    for (size_t frame = 0; frame < stream.size() / 4; ++frame) {
      const size_t buffer = frame / 441;
      const uint8_t expected = buffer < 5 ? 0 : static_cast<uint8_t>(buffer - 4);
      ASSERT_EQ(stream[4 * frame], expected) << "period " << period << ", frame " << frame;
    }
  }
  EXPECT_EQ(device->opens, 3);
  EXPECT_EQ(device->closes, 2) << "a second Open closes first";
}

TEST_F(WaveOutputTest, SilentUntilTheSourceIsSet) {
  ASSERT_EQ(output->Open(), 0);
  EXPECT_EQ(device->Period(20 * 441), std::vector<uint8_t>(20 * 1764, 0));
  output->SetSource(&source);
  device->Period(441);
  EXPECT_EQ(source.fills, 1u);
}

TEST_F(WaveOutputTest, NothingIsRefilledWhileClosing) {
  ASSERT_EQ(output->Open(), 0);
  output->SetSource(&source);
  device->Period(3 * 441);
  output->bClosing = true;  // as Close sets it before the device stops
  EXPECT_EQ(device->Period(10 * 441), std::vector<uint8_t>(10 * 1764, 0));
  EXPECT_EQ(source.fills, 3u);
  output->Close();
  EXPECT_FALSE(device->open);
  EXPECT_FALSE(output->bOpen);
  output->Close();
  EXPECT_EQ(device->closes, 1);
}

TEST_F(WaveOutputTest, FailedOpenReturnsOne) {
  device->fail = true;
  EXPECT_EQ(output->Open(), 1);
  EXPECT_FALSE(output->bOpen);
  output->SetSource(&source);
  output->SetOption(7);
  EXPECT_EQ(output->uOption, 7u);
}

// No sound card: the machine runs on, silent, and the ready queue stays
// bounded.
TEST_F(AicaTest, EmulationRunsOnWithoutAnOutput) {
  g_SoundMixer.channels.KeyOn(0, 0, E_AICA_PCM16, 100, 0, 0.0f, 0, 0);
  g_SoundMixer.dSpeedFactor = 1.0;
  for (int frame = 0; frame < 10; ++frame) {  // 3,969 frames owed
    for (uint32_t tick = 1; tick <= 900; ++tick) {
      cpu->uFrameCycles = 2000 * tick;
      AICA::Tick();
    }
  }
  EXPECT_GE(g_SoundMixer.ReadyCount(), 8u);
  g_SoundMixer.Render(100 * 441);
  EXPECT_EQ(g_SoundMixer.ReadyCount(), kMaxReadyBlocks);
}

}  // namespace
