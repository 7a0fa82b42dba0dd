/*
 * Plays the callback's stream through SDL, with uDevice telling whether a device, and with it the
 * audio subsystem, is held.
 */
#include "host/audio/audio_device.h"

#include <SDL.h>

namespace host {
namespace {

class SdlAudioDevice final : public AudioDevice {
 public:
  ~SdlAudioDevice() override { Close(); }

  bool Open(AudioCallback callback, void* user) override {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = kAudioPeriodFrames;
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have{};
    uDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts
    if (uDevice == 0) {
      // Close returns early while uDevice is 0, so a failed open must give the subsystem back
      // here.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // SDL opens a device paused; the callback starts only now.
    SDL_PauseAudioDevice(uDevice, 0);
    return true;
  }

  void Close() override {
    if (uDevice == 0) return;
    SDL_CloseAudioDevice(uDevice);  // waits for the callback
    uDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  SDL_AudioDeviceID uDevice = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> NewSdlAudioDevice() { return std::make_unique<SdlAudioDevice>(); }

}  // namespace host
