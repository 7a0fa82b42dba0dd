// A guest program (tests/guest/ta_new_textures.c) names two new 1024 x 1024
// textures every frame. Each renderer's texture cache keeps to its budget,
// so the runner's memory stays flat however long the guest runs, and the
// quads keep their texture's colour.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kProgram = fs::path(VELORUND_BINARY_DIR) / "guest" / "ta_new_textures.bin";

constexpr uint32_t kTextureColour = 0x20A040;  // the guest's palette entry 0

struct Outcome {
  ProcessResult result;
  uint32_t lastSent = 0;
  uint32_t quadCentre = 0;  // the first quad's middle pixel in the last picture
};

Outcome RunFrames(uint32_t frames, bool oldGfx) {
  std::vector<std::string> argv = {(kBin / "velorund_headless").string(), "-file", kProgram.string(), "-frames",
                                   std::to_string(frames), "-dump", "0x8C0F0000:4:sent.bin", "-screenshot",
                                   "shot.png"};
  if (oldGfx) argv.insert(argv.end(), {"-oldgfx", "1"});
  Outcome run;
  // Under AddressSanitizer freed memory would sit in its quarantine and
  // count as resident: the runner's own peak is what is measured.
  run.result = RunProcess(argv, 600.0, {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=quarantine_size_mb=0"});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
  std::ifstream sent("sent.bin", std::ios::binary);
  sent.read(reinterpret_cast<char*>(&run.lastSent), sizeof run.lastSent);
  int width = 0, height = 0, channels = 0;
  unsigned char* rgb = stbi_load("shot.png", &width, &height, &channels, 3);
  if (rgb != nullptr) {
    const unsigned char* p = rgb + (static_cast<size_t>(230) * width + 46) * 3;
    run.quadCentre = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    stbi_image_free(rgb);
  }
  return run;
}

// Each texture counts 8 MB (its copy and the device's): the cache is full
// after sixteen frames and has dropped textures for room by thirty. Without
// a bound, each frame would add 16 MB; with it, what the heap's reuse of the
// freed blocks leaves spare stays well within the slack.
TEST(NewTexturesEveryFrame, TwoHundredFramesKeepTheMemoryOfThirty) {
  constexpr long kSlackKb = 128 * 1024;
  TempWorkingDir dir;
  for (bool oldGfx : {false, true}) {
    SCOPED_TRACE(oldGfx ? "old renderer" : "tile renderer");
    const Outcome thirty = RunFrames(30, oldGfx);
    const Outcome many = RunFrames(200, oldGfx);
    ASSERT_FALSE(many.result.timedOut);
    EXPECT_EQ(thirty.lastSent, 30u);
    EXPECT_EQ(many.lastSent, 200u);
    EXPECT_EQ(many.quadCentre, kTextureColour) << std::hex << many.quadCentre;
    ASSERT_GT(thirty.result.maxRssKb, 0);
    EXPECT_LE(many.result.maxRssKb, thirty.result.maxRssKb + kSlackKb)
        << "peak resident set: " << thirty.result.maxRssKb << " KiB after 30 frames, " << many.result.maxRssKb
        << " KiB after 200";
  }
}

}  // namespace
