// Holds emulated frames to 60 per second of host time: a monotonic
// deadline moves on by 1/60 s a frame, and the loop waits for it. A host
// that fell more than 3 frames behind (a stall, a slow frame) starts again
// from now, so no burst of fast frames follows.
#pragma once

class FramePacer {
 public:
  using Clock = double (*)();           // seconds, monotonic
  using Sleep = void (*)(double seconds);

  static constexpr double kFrameSeconds = 1.0 / 60.0;
  static constexpr double kMaxBehindFrames = 3.0;

  FramePacer(Clock clock, Sleep sleep) : clock_(clock), sleep_(sleep) {}
  // The host's steady clock and a real sleep.
  FramePacer();

  // After each emulated frame: waits until its mark.
  void AfterFrame();
  // The next frame starts a new run of marks (after a pause or a stop).
  void Reset() { started_ = false; }

 private:
  Clock clock_;
  Sleep sleep_;
  bool started_ = false;
  double deadline_ = 0.0;
};
