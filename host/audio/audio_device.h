// The sound card: one output stream of 16-bit little-endian stereo at
// 44,100 Hz, pulled by a callback on the audio thread. Tests replace the
// device with one whose periods they run by hand.
#pragma once

#include <cstdint>
#include <memory>

namespace host {

// Fills `bytes` bytes of the stream; runs on the audio thread.
using AudioCallback = void (*)(void* user, uint8_t* stream, int bytes);

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens the default device and starts pulling; false when there is none.
  virtual bool Open(AudioCallback callback, void* user) = 0;
  // Stops the stream; returns once no callback runs any more.
  virtual void Close() = 0;
};

constexpr int kAudioRate = 44100;
constexpr int kAudioPeriodFrames = 1024;  // a power of two; shorter ones underflow under load

// SDL's audio: its subsystem is started by Open and stopped by Close.
std::unique_ptr<AudioDevice> NewSdlAudioDevice();

}  // namespace host
