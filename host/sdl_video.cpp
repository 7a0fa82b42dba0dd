/*
 * Starts and stops SDL's video under one mutex, which SdlVideoLock also lends to callers that must
 * keep both out.
 */
#include "host/sdl_video.h"

#include <SDL.h>

namespace host {

std::mutex& SdlVideoLock() {
  static std::mutex lock;
  return lock;
}

bool StartSdlVideo() {
  const std::lock_guard<std::mutex> held(SdlVideoLock());
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void StopSdlVideo() {
  const std::lock_guard<std::mutex> held(SdlVideoLock());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace host
