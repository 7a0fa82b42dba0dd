/*
 * Keeps a running deadline and sleeps off whatever time a frame left before it.
 */
#include "frontend/frame_pacer.h"

#include <chrono>
#include <thread>

namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

FramePacer::FramePacer() : FramePacer(SteadySeconds, SleepSeconds) {}

void FramePacer::AfterFrame() {
  const double now = clock_();
  if (!started_) {
    started_ = true;
    deadline_ = now;
    return;
  }
  // Moving on from the old mark, not from now, makes up small delays: a mark missed by 5 ms leaves
  // the next wait 5 ms shorter.
  deadline_ += kFrameSeconds;
  if (now - deadline_ > kMaxBehindFrames * kFrameSeconds) {
    deadline_ = now;
    return;
  }
  if (now < deadline_) sleep_(deadline_ - now);
}
