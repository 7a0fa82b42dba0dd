// What the mixer and its output device know of each other: the output pulls
// mixed blocks through a SoundSource on its own thread; the mixer owns the
// output and deletes it at shut-down, which stops the pulls.
#pragma once

#include <cstdint>

class SoundSource {
 public:
  // Fills one played buffer (the block size set below, 4 bytes a frame) with
  // the oldest ready block or silence. Output thread.
  virtual void Fill(void* buffer) = 0;
  // Frames per buffer of the output; 0 until the output has its source.
  virtual void SetBlockFrames(uint32_t frames) = 0;

 protected:
  ~SoundSource() = default;
};

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual void SetSource(SoundSource* source) = 0;
  virtual void SetOption(uint32_t option) = 0;
};
