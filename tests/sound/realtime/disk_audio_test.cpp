// The real output through SDL's disk driver, which writes the stream to a
// file in real time: a voice keyed on, first with the test's own thread
// keeping the ready queue primed, then with the sample clock run at the
// console's pace and following the speed factor, as the emulation does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "frontend/frame_pacer.h"
#include "host/audio/audio_device.h"
#include "sound/aica_fixture.h"
#include "sound/realtime/paced_tone.h"
#include "sound/signal.h"
#include "sound/sox_stat.h"
#include "sound/wave_output.h"
#include "support/temp_dir.h"

namespace {

using namespace sound_test;

TEST(DiskAudio, TheFileHoldsTheToneWithoutGaps) {
  TempWorkingDir dir;
  const auto file = dir.Path() / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  SoundRam ram;
  ram.PutPcm16(0x1000, SinePeriod(100, 32767));
  // As InitSound does, with the queue primed before the device starts, so
  // that a slow start of this thread cannot leave a gap.
  auto* output = new WaveOutput;
  ASSERT_EQ(g_SoundMixer.Init(output, 1), 0);
  g_SoundMixer.channels.KeyOn(0, 0x1000, E_AICA_PCM16, 100, 0, 0.0f, 0, 0);
  g_SoundMixer.Render(8 * kBlockFrames);
  ASSERT_EQ(output->Open(), 0);
  output->SetSource(&g_SoundSource);

  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < until) {
    // 480 ms ahead (the queue holds 64): a loaded host may leave this thread
    // asleep for long stretches while the device keeps reading in real time.
    while (g_SoundMixer.ReadyCount() < 48) g_SoundMixer.Render(kBlockFrames);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ShutdownSound();
  g_SoundMixer.channels.aChannels[0].bActive = 0;
  unsetenv("SDL_DISKAUDIOFILE");

  const auto frames = ReadRawSamples(ReadFileBytes(file));
  const size_t total = frames.size() / 2;
  ASSERT_GT(total, 44100u) << "a second and more";
  const size_t start = FirstSound(frames);
  EXPECT_GE(start, 5u * 441) << "five silent buffers first";
  // The device may play one period of the silent ring before the source is
  // set (a host with one free core runs its thread first): the buffers it
  // played come round silent once more.
  constexpr size_t kPeriodBuffers = (host::kAudioPeriodFrames + kBlockFrames - 1) / kBlockFrames;
  EXPECT_LE(start, (5u + kPeriodBuffers) * 441 + 1) << "then the tone at once";
  // The sine's own zeros come one frame at a time.
  EXPECT_LE(LongestSilence(frames, start, total), 1u);
  const std::vector<int16_t> tone(frames.begin() + 2 * static_cast<long>(start), frames.end());
  EXPECT_NEAR(Frequency(Channel(tone, 0), 44100), 441.0, 441 * 0.01);
  EXPECT_NEAR(Peak(Channel(tone, 1)) / 32767, 0.51, 0.005);
  const SoxStat sox = ReadSoxStat(file);
  EXPECT_NEAR(sox.hz, 441, 441 * 0.01);
  EXPECT_NEAR(sox.peak, 0.51, 0.01);
}

// The sample clock ticked every 2,000 cycles of 60 paced frames a second:
// the speed factor the device thread sets is all that keeps the queue fed.
class PacedDiskAudioTest : public AicaTest {
 protected:
  void SetUp() override {
    setenv("SDL_DISKAUDIOFILE", (dir.Path() / "out.raw").c_str(), 1);
    AicaTest::SetUp();
  }
  void TearDown() override {
    AicaTest::TearDown();
    unsetenv("SDL_DISKAUDIOFILE");
  }
  const char* AudioDriver() const override { return "disk"; }

  TempWorkingDir dir;
};

TEST_F(PacedDiskAudioTest, TheSpeedFactorKeepsTheToneUnbroken) {
  constexpr uint32_t kTickCycles = 2000;
  ram.PutPcm16(0x1000, SinePeriod(100, 32767));
  g_SoundMixer.channels.KeyOn(0, 0x1000, E_AICA_PCM16, 100, 0, 0.0f, 0, 0);
  FramePacer pacer;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2800);
  while (std::chrono::steady_clock::now() < until) {
    for (uint32_t cycles = kTickCycles; cycles <= g_uCyclesPerFrame; cycles += kTickCycles) {
      cpu->uFrameCycles = cycles;
      AICA::Tick();
    }
    pacer.AfterFrame();
  }
  ShutdownSound();

  ExpectUnbrokenTone(dir.Path(), ReadRawSamples(ReadFileBytes(dir.Path() / "out.raw")), 2, 1200, 441.0,
                     1, 0.51);
}

}  // namespace
