// Guest programs (tests/guest/ta_scene.c) send tile-accelerator lists by
// store queues and channel-2 DMA, or draw their own framebuffer; the
// runner's -screenshot picture must hold the colours they wrote.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

Picture ReadPng(const std::string& file) {
  Picture picture;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &picture.width, &picture.height, &channels, 3);
  if (data == nullptr) return picture;
  picture.rgb.assign(data, data + static_cast<size_t>(picture.width) * picture.height * 3);
  stbi_image_free(data);
  return picture;
}

struct Probe {
  const char* what;
  int x, y;
  uint32_t rgb;
};

bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
  return true;
}

class TileScenesTest : public ::testing::Test {
 protected:
  // Runs scene `scene` for `frames` frames and reads its screenshot.
  // With `oldGfx` the old renderer draws it, as in velorund_oldgfx.
  Picture Run(int scene, int frames, bool oldGfx = false) {
    const std::string program = (kGuest / ("ta_scene_" + std::to_string(scene) + ".bin")).string();
    std::vector<std::string> argv = {(kBin / "velorund_headless").string(), "-file", program, "-frames",
                                     std::to_string(frames), "-screenshot", "shot.png"};
    if (oldGfx) argv.insert(argv.end(), {"-oldgfx", "1"});
    const ProcessResult result = RunProcess(argv, 120.0, {"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("frames per second: "), std::string::npos) << result.out;
    return ReadPng("shot.png");
  }

  void Check(const Picture& picture, const std::vector<Probe>& probes) {
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    for (const Probe& probe : probes)
      EXPECT_TRUE(Near(picture.At(probe.x, probe.y), probe.rgb))
          << probe.what << std::hex << ": 0x" << picture.At(probe.x, probe.y) << " against 0x" << probe.rgb;
  }

  TempWorkingDir dir_;
};

// The very first frame already shows its polygons, not only the background.
TEST_F(TileScenesTest, EveryPolygonKindInTheFirstFrame) {
  Check(Run(0, 1), {
                       {"background", 600, 200, 0x404040},
                       {"packed colour", 70, 70, 0xFF0000},
                       {"float colour", 190, 70, 0x00FF00},
                       {"twiddled, red texel", 270, 30, 0xFF0000},
                       {"twiddled, green texel", 315, 30, 0x00FF00},
                       {"twiddled, blue texel", 270, 75, 0x0000FF},
                       {"twiddled, yellow texel", 315, 75, 0xFFFF00},
                       {"VQ, code 0", 350, 50, 0xFF00FF},
                       {"VQ, code 1", 395, 50, 0x00FFFF},
                       {"palette index 1", 430, 50, 0x808000},
                       {"palette index 2", 475, 50, 0x008080},
                       {"punch-through, under the reference", 30, 170, 0x404040},
                       {"punch-through, drawn", 75, 170, 0xFFFFFF},
                       {"translucent over opaque red", 250, 350, 0xFF8080},
                       {"translucent over the background", 150, 350, 0xA0A0A0},
                       {"opaque red alone", 350, 420, 0xFF0000},
                       {"sprite", 500, 350, 0xFFFF00},
                   });
}

TEST_F(TileScenesTest, TheGuestsOwnFramebufferEightFramesAfterTheLastRender) {
  struct Case {
    const char* name;
    int scene;
    uint32_t top, bottom;
    int topY, bottomY;
  };
  const Case cases[] = {
      {"RGB565", 1, 0xFF0000, 0x00FF00, 100, 380},
      {"RGB0888 with pad byte 0", 2, 0x336699, 0xFF8000, 100, 380},
      {"RGB555 widened", 3, 0x848484, 0x0000FF, 100, 380},
      {"interlaced 640 x 240 as 480 lines", 4, 0xFF0000, 0x0000FF, 230, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Check(Run(c.scene, 16), {{"top half", 320, c.topY, c.top}, {"bottom half", 320, c.bottomY, c.bottom}});
  }
  // Seven frames after the render the display still waits: the render's picture.
  Check(Run(1, 8), {{"still the render", 70, 70, 0xFF0000}});
}

// The same guest scenes drawn by the old renderer: the same colours where
// the two renderers draw alike; where they differ, each one's own.
TEST_F(TileScenesTest, TheOldRendererDrawsTheSameScenes) {
  const Picture tile = Run(0, 1);
  const Picture old = Run(0, 1, true);
  ASSERT_EQ(old.width, 640);
  ASSERT_EQ(old.height, 480);
  const struct {
    const char* what;
    int x, y;
  } same[] = {
      {"background", 600, 200},          {"packed colour", 70, 70},        {"float colour", 190, 70},
      {"twiddled, red texel", 270, 30},  {"twiddled, blue texel", 270, 75}, {"VQ, code 1", 395, 50},
      {"palette index 2", 475, 50},      {"translucent over opaque red", 250, 350},
      {"opaque red alone", 350, 420},    {"sprite", 500, 350},
  };
  for (const auto& probe : same)
    EXPECT_TRUE(Near(old.At(probe.x, probe.y), tile.At(probe.x, probe.y)))
        << probe.what << std::hex << ": old 0x" << old.At(probe.x, probe.y) << ", tile 0x" << tile.At(probe.x, probe.y);
  // Punch-through: the tile renderer discards the texel under the
  // reference and draws the other; the old one draws both as translucent
  // strips with the polygon's own blend, here ZERO, ZERO: black, no alpha
  // test.
  EXPECT_TRUE(Near(tile.At(30, 170), 0x404040)) << std::hex << tile.At(30, 170);
  EXPECT_TRUE(Near(tile.At(75, 170), 0xFFFFFF)) << std::hex << tile.At(75, 170);
  EXPECT_TRUE(Near(old.At(30, 170), 0x000000)) << std::hex << old.At(30, 170);
  EXPECT_TRUE(Near(old.At(75, 170), 0x000000)) << std::hex << old.At(75, 170);
  // The guest's own framebuffer, shown by the shared display.
  Check(Run(1, 16, true), {{"top half", 320, 100, 0xFF0000}, {"bottom half", 320, 380, 0x00FF00}});
}

}  // namespace
