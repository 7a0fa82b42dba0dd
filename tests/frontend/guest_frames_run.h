// A TA guest run through velorund_headless for some frames: the number of the
// last frame the guest sent (its word at 0x8C0F0000) and, when asked for, the
// last picture read back from its screenshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/process.h"

struct GuestFramesRun {
  ProcessResult result;
  uint32_t lastSent = 0;  // the guest's number of the last frame it sent
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The pixel at (x, y) as 0xRRGGBB.
  uint32_t At(int x, int y) const;
};

// Runs `program` for `frames` frames in the working directory; the run is
// expected to end with status 0. Freed memory is not held in the sanitizer's
// quarantine, so the runner's own peak is what `result.maxRssKb` measures.
GuestFramesRun RunGuestFrames(const std::filesystem::path& program, uint32_t frames, bool oldGfx,
                              bool screenshot = true);
