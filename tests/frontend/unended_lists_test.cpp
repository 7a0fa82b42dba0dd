// A guest program (tests/guest/ta_unended_lists.c) enables two lists, sends
// one and writes STARTRENDER every frame: its list sets never complete. The
// renderers still draw each frame's lists, when the next frame starts its
// lists, and keep their memory while doing so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "frontend/guest_frames_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = fs::path(VELORUND_BINARY_DIR) / "guest" / "ta_unended_lists.bin";

constexpr uint32_t kBackground = 0x404040;

// The quad's colour in frame `frame`, as the guest makes it.
uint32_t FrameColour(uint32_t frame) { return (frame & 0xFF) << 16 | ((frame >> 8) & 0xFF) << 8 | 0xC0; }

class UnendedListsTest : public ::testing::Test {
 protected:
  GuestFramesRun RunFrames(uint32_t frames, bool oldGfx, bool screenshot = true) {
    return RunGuestFrames(kProgram, frames, oldGfx, screenshot);
  }

  TempWorkingDir dir_;
};

// Frame k's lists are drawn at frame k + 1's list init: after k frames the
// picture is frame k - 1's, the whole of it, background to every border.
TEST_F(UnendedListsTest, EachFramesPictureShowsAtTheNextFramesListInit) {
  for (bool oldGfx : {false, true}) {
    for (uint32_t frames : {2u, 3u, 7u, 20u}) {
      SCOPED_TRACE(std::string(oldGfx ? "old renderer, " : "tile renderer, ") + std::to_string(frames) + " frames");
      const GuestFramesRun run = RunFrames(frames, oldGfx);
      EXPECT_EQ(run.lastSent, frames) << "the guest sends one frame's lists in each frame";
      ASSERT_EQ(run.width, 640);
      ASSERT_EQ(run.height, 480);
      EXPECT_EQ(run.At(320, 240), FrameColour(frames - 1)) << std::hex << run.At(320, 240);
      // The quad (64, 64)-(576, 416) covers pixels 65-576 and 65-416: the
      // renderers move the guest's coordinates half a pixel on.
      EXPECT_EQ(run.At(65, 65), FrameColour(frames - 1)) << "the quad's top-left pixel";
      EXPECT_EQ(run.At(576, 416), FrameColour(frames - 1)) << "the quad's bottom-right pixel";
      for (const auto& [x, y] : {std::pair{64, 240}, std::pair{577, 240}, std::pair{320, 64}, std::pair{320, 417}})
        EXPECT_EQ(run.At(x, y), kBackground) << "beside the quad at " << x << "," << y;
      for (const auto& [x, y] : {std::pair{320, 0}, std::pair{320, 479}, std::pair{0, 240}, std::pair{639, 240},
                                 std::pair{0, 0}, std::pair{639, 479}})
        EXPECT_EQ(run.At(x, y), kBackground) << "at " << x << "," << y << ": " << std::hex << run.At(x, y);
      // No statistics line: the guest's picture alone, where its text would start.
      int other = 0;
      for (int y = 395; y < 425; ++y)
        for (int x = 0; x < 64; ++x) other += run.At(x, y) != kBackground;
      EXPECT_EQ(other, 0) << "pixels not the background's where the statistics would be";
    }
  }
}

// Frames that are drawn late are drawn all the same: 3,000 of them take no
// more memory than 100.
TEST_F(UnendedListsTest, ThreeThousandFramesKeepTheMemoryOfAHundred) {
  constexpr long kSlackKb = 10 * 1024;
  for (bool oldGfx : {false, true}) {
    SCOPED_TRACE(oldGfx ? "old renderer" : "tile renderer");
    const GuestFramesRun hundred = RunFrames(100, oldGfx, false);
    const GuestFramesRun many = RunFrames(3000, oldGfx, false);
    ASSERT_FALSE(many.result.timedOut);
    EXPECT_EQ(many.lastSent, 3000u);
    ASSERT_GT(hundred.result.maxRssKb, 0);
    EXPECT_LE(many.result.maxRssKb, hundred.result.maxRssKb + kSlackKb)
        << "peak resident set: " << hundred.result.maxRssKb << " KiB after 100 frames, " << many.result.maxRssKb
        << " KiB after 3000";
  }
}

}  // namespace
