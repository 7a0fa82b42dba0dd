// An output device whose played buffers the test calls by hand: each call
// is one wave-out buffer played and refilled through the source.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_device.h"

namespace sound_test {

class TestOutput : public SoundOutput {
 public:
  explicit TestOutput(bool* deleted = nullptr) : pDeleted(deleted) {}
  ~TestOutput() override {
    if (pDeleted) *pDeleted = true;
  }
  void SetSource(SoundSource* source) override {
    pSource = source;
    source->SetBlockFrames(441);
  }
  void SetOption(uint32_t option) override { uOption = option; }

  // One buffer played: 1,764 bytes refilled over `fill`.
  std::vector<uint8_t> BufferPlayed(uint8_t fill = 0xAA) {
    std::vector<uint8_t> buffer(1764, fill);
    pSource->Fill(buffer.data());
    return buffer;
  }

  SoundSource* pSource = nullptr;
  uint32_t uOption = 0;
  bool* pDeleted;
};

}  // namespace sound_test
