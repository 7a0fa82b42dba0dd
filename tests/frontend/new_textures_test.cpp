// A guest program (tests/guest/ta_new_textures.c) names two new 1024 x 1024
// textures every frame. Each renderer's texture cache keeps to its budget,
// so the runner's memory stays flat however long the guest runs, and the
// quads keep their texture's colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "frontend/guest_frames_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = fs::path(VELORUND_BINARY_DIR) / "guest" / "ta_new_textures.bin";

constexpr uint32_t kTextureColour = 0x20A040;  // the guest's palette entry 0

constexpr int kQuadCentreX = 46;  // the first quad's middle pixel
constexpr int kQuadCentreY = 230;

// Each texture counts 8 MB (its copy and the device's): the cache is full
// after sixteen frames and has dropped textures for room by thirty. Without
// a bound, each frame would add 16 MB; with it, what the heap's reuse of the
// freed blocks leaves spare stays well within the slack.
TEST(NewTexturesEveryFrame, TwoHundredFramesKeepTheMemoryOfThirty) {
  constexpr long kSlackKb = 128 * 1024;
  TempWorkingDir dir;
  for (bool oldGfx : {false, true}) {
    SCOPED_TRACE(oldGfx ? "old renderer" : "tile renderer");
    const GuestFramesRun thirty = RunGuestFrames(kProgram, 30, oldGfx);
    const GuestFramesRun many = RunGuestFrames(kProgram, 200, oldGfx);
    ASSERT_FALSE(many.result.timedOut);
    EXPECT_EQ(thirty.lastSent, 30u);
    EXPECT_EQ(many.lastSent, 200u);
    ASSERT_FALSE(many.rgb.empty()) << "no screenshot";
    EXPECT_EQ(many.At(kQuadCentreX, kQuadCentreY), kTextureColour) << std::hex << many.At(kQuadCentreX, kQuadCentreY);
    ASSERT_GT(thirty.result.maxRssKb, 0);
    EXPECT_LE(many.result.maxRssKb, thirty.result.maxRssKb + kSlackKb)
        << "peak resident set: " << thirty.result.maxRssKb << " KiB after 30 frames, " << many.result.maxRssKb
        << " KiB after 200";
  }
}

}  // namespace
