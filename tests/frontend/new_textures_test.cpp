// Guest programs that name 1024 x 1024 textures without end: two new ones
// every frame (tests/guest/ta_new_textures.c), or the same 128 in every
// frame (tests/guest/ta_many_textures.c). Each renderer's texture cache keeps
// to its budget, so the runner's peak memory stays that of a full cache
// however long the guest runs and however many textures one frame names,
// and each quad keeps its texture's colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "frontend/guest_frames_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = fs::path(VELORUND_BINARY_DIR) / "guest" / "ta_new_textures.bin";
const fs::path kManyProgram = fs::path(VELORUND_BINARY_DIR) / "guest" / "ta_many_textures.bin";

// Each texture counts 4 MB (the device's copy): the cache is full after
// thirty-two frames of two new ones and has dropped textures for room by
// forty. Without a bound, each frame would add 8 MB; with it, what the
// heap's reuse of the freed blocks and the device's frees still pending
// leave spare stays well within the slack.
constexpr uint32_t kFullCacheFrames = 40;
constexpr long kSlackKb = 192 * 1024;

constexpr uint32_t kTextureColour = 0x20A040;  // the guest's palette entry 0

constexpr int kQuadCentreX = 46;  // the first quad's middle pixel
constexpr int kQuadCentreY = 230;

TEST(NewTexturesEveryFrame, TwoHundredFramesKeepTheMemoryOfAFullCache) {
  TempWorkingDir dir;
  for (bool oldGfx : {false, true}) {
    SCOPED_TRACE(oldGfx ? "old renderer" : "tile renderer");
    const GuestFramesRun full = RunGuestFrames(kProgram, kFullCacheFrames, oldGfx);
    const GuestFramesRun many = RunGuestFrames(kProgram, 200, oldGfx);
    ASSERT_FALSE(many.result.timedOut);
    EXPECT_EQ(full.lastSent, kFullCacheFrames);
    EXPECT_EQ(many.lastSent, 200u);
    ASSERT_FALSE(many.rgb.empty()) << "no screenshot";
    EXPECT_EQ(many.At(kQuadCentreX, kQuadCentreY), kTextureColour) << std::hex << many.At(kQuadCentreX, kQuadCentreY);
    ASSERT_GT(full.result.maxRssKb, 0);
    EXPECT_LE(many.result.maxRssKb, full.result.maxRssKb + kSlackKb)
        << "peak resident set: " << full.result.maxRssKb << " KiB after " << kFullCacheFrames << " frames, "
        << many.result.maxRssKb << " KiB after 200";
  }
}

// The guest's 128 textures in each frame: 512 MB as the device holds them,
// twice the budget. Within the frame the cache drops textures already drawn,
// so the peak is that of a full cache; every quad shows its own texture, the
// ones dropped in a frame decoded again when the next names them.
constexpr uint32_t kManyTextures = 128;  // the guest's COUNT
constexpr uint32_t kManyColumns = 32;
constexpr int kCell = 20;

uint32_t ManyColour(uint32_t k) { return (k & 0x1F) << 19 | (k >> 5 & 0x1F) << 11 | 0x40; }  // the guest's palette

TEST(ManyTexturesInOneFrame, ThePeakStaysThatOfAFullCacheAndEachQuadShowsItsTexture) {
  TempWorkingDir dir;
  for (bool oldGfx : {false, true}) {
    SCOPED_TRACE(oldGfx ? "old renderer" : "tile renderer");
    const GuestFramesRun full = RunGuestFrames(kProgram, kFullCacheFrames, oldGfx, false);
    const GuestFramesRun many = RunGuestFrames(kManyProgram, 3, oldGfx);
    ASSERT_FALSE(many.result.timedOut);
    EXPECT_GE(many.lastSent, 2u) << "no frame after the first";
    ASSERT_FALSE(many.rgb.empty()) << "no screenshot";
    for (uint32_t k = 0; k < kManyTextures; ++k) {
      const int x = static_cast<int>(k % kManyColumns) * kCell + kCell / 2;
      const int y = static_cast<int>(k / kManyColumns) * kCell + kCell / 2;
      EXPECT_EQ(many.At(x, y), ManyColour(k)) << "quad " << k << ": " << std::hex << many.At(x, y);
    }
    ASSERT_GT(full.result.maxRssKb, 0);
    EXPECT_LE(many.result.maxRssKb, full.result.maxRssKb + kSlackKb)
        << "peak resident set: " << full.result.maxRssKb << " KiB for a full cache, " << many.result.maxRssKb
        << " KiB for 128 textures a frame";
  }
}

}  // namespace
