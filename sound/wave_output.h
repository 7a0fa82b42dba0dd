// The sound card output: 16-bit stereo at 44,100 Hz through five rotating
// buffers of 441 frames (10 ms each). The device's callback plays the
// buffers in turn; each one played through is refilled from the source with
// the oldest ready block and goes to the back of the ring. The output never
// pushes: only these refills drain the mixer's ready queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "host/audio/audio_device.h"
#include "sound/sound_device.h"

constexpr uint32_t kWaveBuffers = 5;
constexpr uint32_t kWaveBufferBytes = 441 * 4;

class WaveOutput final : public SoundOutput {
 public:
  explicit WaveOutput(std::unique_ptr<host::AudioDevice> device = host::NewSdlAudioDevice());
  ~WaveOutput() override;
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;

  // 0 when the device plays the five silent buffers, 1 when it cannot open.
  int Open();
  void Close();
  void SetSource(SoundSource* source) override;
  void SetOption(uint32_t option) override;

  // The device callback: plays the ring into `stream`.
  static void WaveOutProc(void* instance, uint8_t* stream, int bytes);

  uint8_t bOpen = 0;                           // opened and not yet closed
  std::atomic<SoundSource*> pSource{nullptr};  // refills played buffers
  std::unique_ptr<host::AudioDevice> pDevice;
  std::atomic<bool> bClosing{false};           // from now on nothing is refilled
  uint32_t uOption = 0;                        // kept; nothing reads it

 private:
  void Play(uint8_t* stream, uint32_t bytes);

  uint8_t (*pBuffers)[kWaveBufferBytes] = nullptr;  // the ring, while open
  uint32_t uHead = 0;        // buffer playing
  uint32_t uHeadPlayed = 0;  // its bytes already played
};
