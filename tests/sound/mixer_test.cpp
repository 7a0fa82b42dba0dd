// The mixer: blocks of 441 frames, the ready and free queues, the speed
// factor, saturation, and no allocation once warm.
#include <gtest/gtest.h>

#include <cstring>

#include "allocation_counter.h"
#include "bank_render.h"
#include "sound/sound_mixer.h"
#include "sound_ram.h"
#include "test_output.h"

namespace {

using namespace sound_test;

// k / 2 peaks at 29,999, which still fits int16_t. The longest run here is 120 blocks, 52,920
// frames, so the ramp never runs out mid-test.
constexpr uint32_t kRampSamples = 60000;

// The tests share the one global mixer, so voices must be idle before and after each test, or a
// leftover one would be mixed into the next test's samples.
class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    for (AicaChannel& ch : g_SoundMixer.channels.aChannels) ch.bActive = 0;
    output = new TestOutput(&outputDeleted);
    ASSERT_EQ(g_SoundMixer.Init(output, 1), 0);
    output->SetSource(&g_SoundSource);
  }
  void TearDown() override {
    // Deletes the output as well, so the fixture must not. ShutdownFreesEverything has already
    // shut down by the time it gets here, so a second call has to be harmless.
    g_SoundMixer.Shutdown();
    for (AicaChannel& ch : g_SoundMixer.channels.aChannels) ch.bActive = 0;
  }

  // Voice 0 plays sample k = k / 2, so a frame names its place in the stream.
  void PlayRamp() {
    std::vector<int16_t> ramp;
    for (uint32_t k = 0; k < kRampSamples; ++k) ramp.push_back(static_cast<int16_t>(k / 2));
    ram.PutPcm16(0, ramp);
    Play(g_SoundMixer.channels, 0, 0, E_AICA_PCM16, kRampSamples, -1);
  }
  // The factor is about 0.51, truncated as the mixer does: frame 441 gives 220 * 0.51 = 112.2, so
  // 112. A value therefore lasts about four frames.
  static int16_t RampFrame(uint32_t k) { return static_cast<int16_t>(float(k / 2) * FullScaleFactor()); }
  // The left samples of a played buffer.
  static std::vector<int16_t> Left(const std::vector<uint8_t>& buffer) {
    std::vector<int16_t> out;
    // Four bytes a frame, the left sample first and low byte first: 0x34 0x12 reads as 0x1234. The
    // step of 4 skips the right sample.
    for (size_t i = 0; i < buffer.size(); i += 4) out.push_back(static_cast<int16_t>(buffer[i] | buffer[i + 1] << 8));
    return out;
  }

  SoundRam ram;
  // Owned by the mixer once Init has taken it; not to be used after Shutdown.
  TestOutput* output = nullptr;
  bool outputDeleted = false;
};

TEST_F(Mixer, RenderFillsBlocksInOrder) {
  PlayRamp();
  g_SoundMixer.Render(400);
  EXPECT_EQ(g_SoundMixer.pCurrent->uFrames, 400);
  EXPECT_EQ(g_SoundMixer.ReadyCount(), 0u);
  g_SoundMixer.Render(1000);  // 41 + 441 + 441 + 77
  EXPECT_EQ(g_SoundMixer.ReadyCount(), 3u);
  ASSERT_EQ(g_SoundMixer.pCurrent->uFrames, 77);

  std::vector<int16_t> stream;
  for (int i = 0; i < 3; ++i) {
    const auto left = Left(output->BufferPlayed());
    stream.insert(stream.end(), left.begin(), left.end());
  }
  // The last 77 frames are in no finished block yet, so they are read from the current one; its
  // samples are interleaved, left at even places.
  for (int i = 0; i < 77; ++i) stream.push_back(g_SoundMixer.pCurrent->aFrames[2 * i]);
  ASSERT_EQ(stream.size(), 1400u);
  for (uint32_t k = 0; k < stream.size(); ++k) ASSERT_EQ(stream[k], RampFrame(k)) << "frame " << k;
}

TEST_F(Mixer, SpeedFactorFollowsTheReadyQueue) {
  struct Case {
    uint32_t ready;
    double factor;
  } const cases[] = {{0, 64.0}, {3, 4.0}, {7, 1.0}, {15, 0.25}};
  for (const Case& c : cases) {
    while (g_SoundMixer.ReadyCount() != 0) output->BufferPlayed();
    // Whole blocks only, so no partial block carries over and the count is exact. The drain above
    // is needed because the case before leaves blocks behind: 3 ready less 1 played is 2.
    g_SoundMixer.Render(c.ready * kBlockFrames);
    ASSERT_EQ(g_SoundMixer.ReadyCount(), c.ready);
    output->BufferPlayed();
    EXPECT_EQ(g_SoundMixer.dSpeedFactor.load(), c.factor) << c.ready << " ready";
  }
}

TEST_F(Mixer, EmptyQueuePlaysSilence) {
  // 1,764 bytes are 441 stereo frames. The 0xAA fill shows that the zeros were written, not just
  // left there.
  EXPECT_EQ(output->BufferPlayed(0xAA), std::vector<uint8_t>(1764, 0));
  EXPECT_EQ(g_SoundMixer.dSpeedFactor.load(), 64.0);
}

TEST_F(Mixer, NoBlockSizeLeavesTheBufferAlone) {
  g_SoundSource.SetBlockFrames(0);
  PlayRamp();
  g_SoundMixer.Render(2 * kBlockFrames);
  // A block is ready, yet the fill pattern survives; a second pattern rules out a chance match.
  EXPECT_EQ(output->BufferPlayed(0xAA), std::vector<uint8_t>(1764, 0xAA));
  EXPECT_EQ(output->BufferPlayed(0x55), std::vector<uint8_t>(1764, 0x55)) << "nor silences it";
}

TEST_F(Mixer, SumsSaturateAndTruncate) {
  const float f = FullScaleFactor();
  // Two voices of x and y sum to x * f + y * f in floats; find sums just
  // below 32767 and just past it.
  std::vector<int16_t> below, past;
  // With a factor near 0.51, 32125 + 32124 gives about 32766.99 and 32125 + 32125 gives 32767.5.
  // Four values of y for each x reach both odd and even totals.
  for (int x = 31000; x < 32767; ++x) {
    for (int y = x - 3; y <= x; ++y) {
      const float sum = x * f + y * f;
      if (sum > 32766.5f && sum < 32767.0f) below = {int16_t(x), int16_t(y)};
      if (sum > 32767.0f && sum < 32768.0f) past = {int16_t(x), int16_t(y)};
    }
  }
  ASSERT_FALSE(below.empty());
  ASSERT_FALSE(past.empty());
  struct Case {
    std::vector<int16_t> voices;  // one constant sample per voice
    int16_t out;
  } const cases[] = {
      {below, 32766},  // truncated, not rounded up
      {past, 32767},
      {{-1}, 0},                // -0.51 truncates towards zero
      {{32767, 32767, 32767, 32767}, 32767},
      {{-32767, -32767, -32767, -32767}, -32768},
  };
  for (const Case& c : cases) {
    // Cases differ in their number of voices, so those of the case before must be silenced: the
    // single -1 follows a pair.
    for (AicaChannel& ch : g_SoundMixer.channels.aChannels) ch.bActive = 0;
    for (uint32_t v = 0; v < c.voices.size(); ++v) {
      ram.PutPcm16(0x1000 * v, std::vector<int16_t>(8, c.voices[v]));
      Play(g_SoundMixer.channels, v, 0x1000 * v, E_AICA_PCM16, 8, 0);
    }
    // Mixes the bank directly, past the block queues; 8 frames make the 16 samples compared below.
    const auto out = Render(g_SoundMixer.channels, 8);
    EXPECT_EQ(out, std::vector<int16_t>(16, c.out)) << "first voice " << c.voices[0];
  }
}

TEST_F(Mixer, WarmMixerAllocatesNothing) {
  PlayRamp();
  uint8_t buffer[1764];
  auto cycle = [&] {
    g_SoundMixer.Render(200);  // a block a buffer, split across renders
    g_SoundMixer.Render(241);
    g_SoundSource.Fill(buffer);
  };
  // One block in and one out per cycle keeps the queue level, so after this warm-up blocks can be
  // reused.
  for (int i = 0; i < 20; ++i) cycle();
  CountAllocations counting;
  for (int i = 0; i < 100; ++i) cycle();
  EXPECT_EQ(counting.Counts().news, 0u);
}

TEST_F(Mixer, UndrainedQueueKeepsTheNewest64Blocks) {
  PlayRamp();
  // Six blocks past the bound, so dropping has begun before allocations are counted.
  g_SoundMixer.Render(70 * kBlockFrames);
  EXPECT_EQ(g_SoundMixer.ReadyCount(), kMaxReadyBlocks);
  {
    CountAllocations counting;  // past the bound, blocks come back from the free queue
    g_SoundMixer.Render(30 * kBlockFrames);
    EXPECT_EQ(counting.Counts().news, 0u);
  }
  EXPECT_EQ(g_SoundMixer.ReadyCount(), kMaxReadyBlocks);
  // Of 100 blocks rendered, 36 to 99 remain. Checking both ends of each shows that the oldest were
  // dropped and the order kept: block 36 starts at frame 15,876, value 4048.
  for (uint32_t b = 100 - kMaxReadyBlocks; b < 100; ++b) {
    const auto left = Left(output->BufferPlayed());
    ASSERT_EQ(left.front(), RampFrame(b * kBlockFrames)) << "block " << b;
    ASSERT_EQ(left.back(), RampFrame(b * kBlockFrames + 440)) << "block " << b;
  }
  EXPECT_EQ(g_SoundMixer.ReadyCount(), 0u);
}

TEST_F(Mixer, ShutdownFreesEverything) {
  g_SoundMixer.Shutdown();
  EXPECT_TRUE(outputDeleted);
  {
    CountAllocations counting;
    bool deleted = false;
    auto* second = new TestOutput(&deleted);
    g_SoundMixer.Init(second, 1);
    second->SetSource(&g_SoundSource);
    PlayRamp();
    // Leaves 100 frames in the current block, so Shutdown meets a partial block as well as queued
    // ones.
    g_SoundMixer.Render(10 * kBlockFrames + 100);
    for (int i = 0; i < 4; ++i) second->BufferPlayed();  // some blocks on the free queue
    g_SoundMixer.Render(2 * kBlockFrames);
    g_SoundMixer.Shutdown();
    EXPECT_TRUE(deleted);
    const AllocationCounts counts = counting.Counts();
    // Guards the equality below against passing with nothing counted.
    EXPECT_GT(counts.news, 10u);
    EXPECT_EQ(counts.news, counts.deletes);
  }
  EXPECT_FALSE(g_SoundMixer.bInitialized);
  g_SoundMixer.Render(1000);  // not initialised: nothing to do
  EXPECT_EQ(g_SoundMixer.pCurrent, nullptr);
}

TEST(MixerMath, IntPower) {
  // The exponent comes first, then the base: 8 squared is 64. A negative exponent gives the
  // reciprocal, so -3 with base 2 is 1/8.
  EXPECT_EQ(IntPower(2, 8.0), 64.0);
  EXPECT_EQ(IntPower(10, 2.0), 1024.0);
  EXPECT_EQ(IntPower(-3, 2.0), 0.125);
  EXPECT_EQ(IntPower(0, 5.0), 1.0);
}

}  // namespace
