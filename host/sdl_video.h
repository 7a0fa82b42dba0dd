// SDL's video subsystem, started and stopped under one lock. The signal
// watch (process.cpp) holds the same lock while it posts its quit event from
// SDL's timer thread: posting an event wakes the video device, which a start
// or a stop of the video makes or frees. Every start and stop in the program
// goes through here; a library's copy of this file only ever runs while the
// program's window holds the video, when they change only SDL's count.
#pragma once

#include <mutex>

namespace host {

// SDL_InitSubSystem(SDL_INIT_VIDEO), under the lock; whether it started.
bool StartSdlVideo();
// SDL_QuitSubSystem(SDL_INIT_VIDEO), under the lock.
void StopSdlVideo();
// Held across anything that reaches the video device from another thread.
std::mutex& SdlVideoLock();

}  // namespace host
