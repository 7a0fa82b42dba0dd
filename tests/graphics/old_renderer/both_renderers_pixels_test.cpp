// The same scenes through both renderers on llvmpipe, read back and
// compared at chosen points (within 1 per channel). Where the two are meant
// to differ, each one's own result is stated.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/settings.h"
#include "graphics/scoped_vram.h"
#include "graphics/texture_cache.h"
#include "graphics/tile_renderer/pvr_registers.h"
#include "graphics/tile_renderer/tile_renderer.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"
#include "old_renderer_fixture.h"

namespace old_test {
namespace {

using O = OldGfxRenderer;
using T = TileRenderer;
using ta_blocks::SpriteCorners;
using ta_blocks::TaStream;

constexpr uint32_t kAlways = 7u << 29;                // ISP depth compare
constexpr uint32_t kBlendHalf = 4u << 29 | 5u << 26;  // source alpha, inverse source alpha
constexpr uint32_t kOneZero = 1u << 29;               // source one, destination zero
constexpr uint32_t kModulate = 1u << 6;               // TSP shading

FakeMachine* g_pMachine = nullptr;

uint32_t ReadRegister(uint32_t address) {
  const auto found = g_pMachine->registers.find(address);
  return found == g_pMachine->registers.end() ? 0 : found->second;
}
void WriteRegister(uint32_t address, uint32_t value) { g_pMachine->registers[address] = value; }
uint32_t FrameCount() { return g_pMachine->frame; }
void NoInterrupt(uint32_t) {}
gfx::GfxDevice* CurrentDevice() { return g_pRenderDevice != nullptr ? g_pRenderDevice->pD3DDevice : nullptr; }
const float kMaxVertexW = 1.0f;

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

uint32_t Twiddled(uint32_t x, uint32_t y) {
  uint32_t index = 0;
  for (uint32_t bit = 0; bit < 10; ++bit)
    index |= ((y >> bit) & 1) << (2 * bit) | ((x >> bit) & 1) << (2 * bit + 1);
  return index;
}

TaStream& Quad(TaStream& s, float x0, float y0, float x1, float y1, float z, uint32_t argb) {
  return s.Strip({{.x = x0, .y = y0, .z = z, .u = 0, .v = 0, .base = argb},
                  {.x = x1, .y = y0, .z = z, .u = 1, .v = 0, .base = argb},
                  {.x = x0, .y = y1, .z = z, .u = 0, .v = 1, .base = argb},
                  {.x = x1, .y = y1, .z = z, .u = 1, .v = 1, .base = argb}});
}

using Lists = std::vector<std::pair<uint32_t, TaStream>>;
using Picture = std::vector<uint32_t>;

class BothRenderersTest : public OldRendererTest {
 protected:
  void SetUp() override {
    OldRendererTest::SetUp();
    g_pMachine = &fake_;
    savedTileLinks_ = g_TileRendererLinks;
    g_TileRendererLinks = {NoInterrupt, ReadRegister, FrameCount, &kMaxVertexW, T::Render, WriteRegister, CurrentDevice};
    savedDevice_ = g_pRenderDevice;
    // Pictures are compared whole: no statistics line over them.
    savedStats_ = g_bShowStats;
    g_bShowStats = 0;
    gl_ = std::make_unique<RenderDevice>();
    ASSERT_EQ(gl_->Init(640, 480, nullptr), 0u) << "no OpenGL 3.3 core through EGL";
    g_pRenderDevice = gl_.get();
    T::Init();
    O::Init();
    fake_.registers[pvr::kFbWriteStart] = 0x100000;
  }
  void TearDown() override {
    g_TileTextureCache.ReleaseAll();
    g_OldGfxTextureCache.ReleaseAll();
    T::SoftReset();
    T::Init();
    O::Init();
    g_pRenderDevice = savedDevice_;
    g_bShowStats = savedStats_;
    gl_.reset();
    g_TileRendererLinks = savedTileLinks_;
    g_pMachine = nullptr;
    OldRendererTest::TearDown();
  }

  // A 640 x 480 framebuffer of 16-bit pixels at `start`, in the depth that
  // FB_R_CTRL's bits 2-3 name, shown by each renderer's V-blank long after
  // the last render: the tile renderer's picture, then the old one's.
  template <typename Pixel>
  std::pair<Picture, Picture> ShowFramebuffer(uint32_t start, uint32_t depth, Pixel pixel) {
    for (uint32_t y = 0; y < 480; ++y)
      for (uint32_t x = 0; x < 640; ++x) {
        const uint16_t p = pixel(x, y);
        std::memcpy(vram_.Vram32() + start + (y * 640 + x) * 2, &p, 2);
      }
    fake_.registers[pvr::kFbReadStart] = start;
    fake_.registers[pvr::kFbReadCtrl] = depth << 2 | 1;
    fake_.registers[pvr::kFbReadSize] = 1u << 20 | 479u << 10 | 319u;
    fake_.frame = 100;
    T::VBlank();
    Picture tile = gl_->pD3DDevice->ReadPixels();
    gl_->pD3DDevice->Clear(0, 1.0f);
    O::VBlank();
    return {std::move(tile), gl_->pD3DDevice->ReadPixels()};
  }

  // The lists (each stream ends its own list) and STARTRENDER through one
  // renderer's hooks; the picture it presented.
  template <typename Renderer>
  Picture RenderWith(const Lists& lists) {
    uint32_t alloc = 0;
    for (const auto& [type, stream] : lists) alloc |= 1u << (4 * type);
    SetAllocCtrl(alloc);
    Renderer::ListInit();
    for (const auto& [type, stream] : lists) {
      TaStream list(stream);
      list.EndOfList();
      for (const ta_blocks::Block& block : list.Blocks()) {
        auto buffer = std::make_unique<uint8_t[]>(kTaBlockBytes);
        std::memcpy(buffer.get(), block.data(), kTaBlockBytes);
        Renderer::WriteTaFifo(buffer.get(), kTaBlockBytes);
      }
    }
    Renderer::StartRender();
    return gl_->pD3DDevice->ReadPixels();
  }
  std::pair<Picture, Picture> RenderBoth(const Lists& lists) {
    const uint32_t alphaReference = fake_.registers[pvr::kPtAlphaRef];
    Picture tile = RenderWith<T>(lists);
    fake_.registers[pvr::kPtAlphaRef] = alphaReference;  // the tile renderer took it
    return {tile, RenderWith<O>(lists)};
  }

  static uint32_t At(const Picture& picture, int x, int y) { return picture[static_cast<size_t>(y) * 640 + x]; }
  static void ExpectNear(uint32_t actual, uint32_t expected, const std::string& where) {
    for (int shift : {0, 8, 16}) {
      EXPECT_LE(std::abs(static_cast<int>(Channel(actual, shift)) - static_cast<int>(Channel(expected, shift))), 1)
          << where << std::hex << ": 0x" << actual << " against 0x" << expected;
    }
  }
  // The two pictures agree at each point.
  static void ExpectSame(const std::pair<Picture, Picture>& both, const std::vector<std::pair<int, int>>& points) {
    for (const auto& [x, y] : points)
      ExpectNear(At(both.second, x, y), At(both.first, x, y), "old against tile at " + std::to_string(x) + "," +
                                                                   std::to_string(y));
  }

  std::unique_ptr<RenderDevice> gl_;
  ScopedVram vram_;

 private:
  TileRendererLinks savedTileLinks_{};
  RenderDevice* savedDevice_ = nullptr;
  uint8_t savedStats_ = 0;
};

const std::vector<std::pair<int, int>> kProbes = {{5, 5},     {150, 150}, {299, 299}, {301, 150},
                                                  {250, 250}, {350, 350}, {120, 180}, {630, 470}};

TEST_F(BothRenderersTest, OpaqueQuadsAgree) {
  TaStream opaque;
  Quad(opaque.Polygon({}, kAlways, kModulate), 100, 100, 300, 300, 0.5f, 0xFFFF0000);
  Quad(opaque.Polygon({}, kAlways, kModulate), 200, 200, 400, 400, 0.6f, 0xFF00FF00);
  const auto both = RenderBoth({{0, opaque}});
  ExpectNear(At(both.second, 150, 150), 0xFF0000, "red");
  ExpectNear(At(both.second, 350, 350), 0x00FF00, "green");
  ExpectSame(both, kProbes);
}

TEST_F(BothRenderersTest, TexturedQuadsAgree) {
  uint16_t texels[64];
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      texels[Twiddled(x, y)] = static_cast<uint16_t>((x * 4) << 11 | (y * 8) << 5 | (31 - x * 4));
  std::memcpy(vram_.Vram64() + 0x2000, texels, sizeof texels);
  TaStream opaque;
  Quad(opaque.Polygon({.textured = true}, kAlways, 0, 1u << 27 | 0x2000 / 8), 0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
  const auto both = RenderBoth({{0, opaque}});
  std::vector<std::pair<int, int>> texelCentres;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texelCentres.push_back({x * 8 + 4, y * 8 + 4});
  ExpectSame(both, texelCentres);
  ExpectNear(At(both.second, 4, 4), 0x0000FF, "texel 0,0");
}

TEST_F(BothRenderersTest, TheBackgroundAgrees) {
  // Skip 1 at tag 0x100 words: three vertices spanning the screen.
  fake_.registers[pvr::kBackgroundTag] = 1u << 24 | 0x100 << 3;
  const uint32_t record = 0x100 * 4;
  const float vertices[3][3] = {{0, 0, 0.5f}, {640, 0, 0.5f}, {640, 480, 0.5f}};
  for (int k = 0; k < 3; ++k) {
    std::memcpy(vram_.Vram32() + record + 12 + k * 16, vertices[k], 12);
    const uint32_t color = 0xFF3060C0;
    std::memcpy(vram_.Vram32() + record + 24 + k * 16, &color, 4);
  }
  // A list to end, with a strip too short to draw.
  TaStream opaque;
  opaque.Polygon({}, kAlways).Strip({{.x = 1, .y = 1}, {.x = 2, .y = 2}});
  const auto both = RenderBoth({{0, opaque}});
  ExpectNear(At(both.second, 320, 240), 0x3060C0, "the background's colour");
  ExpectSame(both, kProbes);
}

// An untextured background covers every pixel of the picture, to each
// border, in A's colour, however little its vertices span.
TEST_F(BothRenderersTest, AnUntexturedBackgroundFillsThePicture) {
  const struct {
    const char* name;
    float xy[3][2];
  } cases[] = {
      {"the screen's corners", {{0, 0}, {640, 0}, {640, 480}}},
      {"one tile", {{0, 0}, {32, 0}, {32, 32}}},
  };
  const uint32_t record = 0x100 * 4;
  fake_.registers[pvr::kBackgroundTag] = 1u << 24 | 0x100 << 3;
  for (const auto& c : cases) {
    for (int k = 0; k < 3; ++k) {
      const float vertex[3] = {c.xy[k][0], c.xy[k][1], 0.5f};
      const uint32_t color = k == 0 ? 0xFF3060C0 : 0xFFFFFFFF;  // A's colour counts
      std::memcpy(vram_.Vram32() + record + 12 + k * 16, vertex, 12);
      std::memcpy(vram_.Vram32() + record + 24 + k * 16, &color, 4);
    }
    TaStream opaque;
    opaque.Polygon({}, kAlways).Strip({{.x = 1, .y = 1}, {.x = 2, .y = 2}});
    const auto [tile, old] = RenderBoth({{0, opaque}});
    for (const auto& [picture, renderer] : {std::pair{&tile, "tile"}, std::pair{&old, "old"}}) {
      int wrong = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
          if (At(*picture, x, y) != 0xFF3060C0u) ++wrong;
      EXPECT_EQ(wrong, 0) << c.name << ", " << renderer;
      for (const auto& [x, y] : {std::pair{320, 0}, std::pair{320, 479}, std::pair{0, 240}, std::pair{639, 240}})
        EXPECT_EQ(At(*picture, x, y), 0xFF3060C0u) << c.name << ", " << renderer << " at " << x << "," << y;
    }
  }
}

// RGB555 comes back with each channel's five bits repeated below them, as
// the display widens them: greys, primaries and their mixes exactly.
TEST_F(BothRenderersTest, AnRgb555FramebufferShowsItsColoursExactly) {
  const uint32_t start = 0x200000;
  const auto widen = [](uint32_t v) { return v << 3 | v >> 2; };
  // Column x: grey x / 20 for the first 32 rows of 15, then the primaries
  // and their mixes at full and half strength.
  const auto pixel = [](uint32_t x, uint32_t y) -> uint16_t {
    const uint32_t level = x / 20;
    if (y < 240) return static_cast<uint16_t>(level << 10 | level << 5 | level);
    const uint32_t mix = 1 + (y - 240) / 40;  // 1..6: red, green, yellow, blue, magenta, cyan
    return static_cast<uint16_t>(((mix & 1) ? level << 10 : 0) | ((mix & 2) ? level << 5 : 0) |
                                 ((mix & 4) ? level : 0));
  };
  const auto [tile, old] = ShowFramebuffer(start, 0, pixel);
  for (const auto& [picture, renderer] : {std::pair{&tile, "tile"}, std::pair{&old, "old"}}) {
    int wrong = 0;
    for (uint32_t y = 0; y < 480; ++y)
      for (uint32_t x = 0; x < 640; ++x) {
        const uint16_t p = pixel(x, y);
        const uint32_t expected =
            0xFF000000u | widen(p >> 10 & 31) << 16 | widen(p >> 5 & 31) << 8 | widen(p & 31);
        const uint32_t got = At(*picture, static_cast<int>(x), static_cast<int>(y));
        if (got != expected && ++wrong <= 4)
          ADD_FAILURE() << renderer << " at " << x << "," << y << std::hex << ": 0x" << got << " against 0x"
                        << expected;
      }
    EXPECT_EQ(wrong, 0) << renderer;
  }
  EXPECT_EQ(At(tile, 330, 100), 0xFF848484u) << "grey 16";
}

TEST_F(BothRenderersTest, TheFramebufferDisplayAgrees) {
  // A 640 x 480 RGB565 framebuffer with a gradient, shown after 8 frames
  // without a render.
  const auto [tile, old] = ShowFramebuffer(0x200000, 1, [](uint32_t x, uint32_t y) {
    return static_cast<uint16_t>((x / 20) << 11 | (y / 8) << 5 | 0x1F);
  });
  ExpectNear(At(old, 10, 10), 0x0004FF, "green 1 of 63 at line 8");
  ExpectSame({tile, old}, kProbes);
}

// The opaque modifier-volume list is enabled but never sent: each frame's
// STARTRENDER waits for a set that never completes. What arrived is drawn
// when the next frame's lists begin, by either renderer.
template <typename Renderer>
void UnendedFrames(gfx::GfxDevice* device, std::vector<Picture>* presented) {
  const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (uint32_t colour : colours) {
    Renderer::ListInit();
    presented->push_back(device->ReadPresented());
    TaStream opaque;
    Quad(opaque.Polygon({}, kAlways, kModulate), 100, 100, 300, 300, 0.5f, colour).EndOfList();
    for (const ta_blocks::Block& block : opaque.Blocks()) {
      auto buffer = std::make_unique<uint8_t[]>(kTaBlockBytes);
      std::memcpy(buffer.get(), block.data(), kTaBlockBytes);
      Renderer::WriteTaFifo(buffer.get(), kTaBlockBytes);
    }
    Renderer::StartRender();
  }
  Renderer::ListInit();
  presented->push_back(device->ReadPresented());
}

TEST_F(BothRenderersTest, ListsThatNeverCompleteAreDrawnAtTheNextListInit) {
  SetAllocCtrl(0x00000011);
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "old" : "tile");
    gl_->pD3DDevice->Clear(0xFF000000, 1.0f);
    gl_->pD3DDevice->Present();
    std::vector<Picture> presented;
    if (old) {
      UnendedFrames<O>(gl_->pD3DDevice, &presented);
    } else {
      UnendedFrames<T>(gl_->pD3DDevice, &presented);
    }
    ASSERT_EQ(presented.size(), 4u);
    const uint32_t expected[] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (size_t k = 0; k < 4; ++k) {
      ASSERT_EQ(presented[k].size(), 640u * 480u);
      EXPECT_EQ(At(presented[k], 200, 200), expected[k]) << "at list init " << k;
    }
  }
}

// The tile renderer draws a sprite C, D, B, A and this one C, B, D, A: the
// same quad once culling is off.
TEST_F(BothRenderersTest, SpritesWithCullingOffAgree) {
  TaStream opaque;
  opaque.Sprite(0, 0xFFC08040, 0, kAlways, kModulate, 0, false);
  opaque.Quad({.a = {100, 100, 0.5f}, .b = {300, 100, 0.5f}, .c = {300, 300, 0.5f}, .dx = 100, .dy = 300});
  const auto both = RenderBoth({{0, opaque}});
  ExpectNear(At(both.second, 150, 150), 0xC08040, "inside the sprite");
  ExpectSame(both, kProbes);
}

// Sent front first under a blend where order matters: this renderer draws
// them as sent (the later on top), the tile renderer back to front.
TEST_F(BothRenderersTest, OverlappingTranslucentQuadsDifferInOrder) {
  TaStream translucent;
  Quad(translucent.Polygon({.listType = 2}, 0, kBlendHalf | kModulate), 100, 100, 300, 300, 0.9f, 0x80FF0000);
  // Culling 1 (none, as 0) only makes it another polygon for the tile
  // renderer, which joins polygons of the same words into one strip.
  Quad(translucent.Polygon({.listType = 2}, 1u << 27, kBlendHalf | kModulate), 100, 100, 300, 300, 0.1f,
       0x800000FF);
  const auto [tile, old] = RenderBoth({{2, translucent}});
  // Alpha 0x80 over what is there.
  const auto over = [](uint32_t src, uint32_t dst) {
    return static_cast<uint32_t>((src * 128 + dst * 127) / 255.0f + 0.5f);
  };
  const uint32_t alone = over(255, 0), under = over(0, alone);
  ExpectNear(At(tile, 200, 200), alone << 16 | under, "tile: blue first, red over it");
  ExpectNear(At(old, 200, 200), under << 16 | alone, "old: red first, blue over it");
}

// A punch-through texel under the reference: the tile renderer discards it,
// this one draws punch-through polygons with the translucent strips, with no
// alpha test.
TEST_F(BothRenderersTest, APunchThroughTexelUnderTheReferenceDiffers) {
  uint16_t texels[64];
  for (uint16_t& texel : texels) texel = 0x3FFF;  // ARGB4444: alpha 0x33, white
  std::memcpy(vram_.Vram64() + 0x1000, texels, sizeof texels);
  fake_.registers[pvr::kPtAlphaRef] = 0x80;
  TaStream punch;
  Quad(punch.Polygon({.listType = 4, .textured = true}, kAlways, kOneZero, 2u << 27 | 0x1000 / 8), 100, 100, 260,
       260, 0.5f, 0xFFFFFFFF);
  const auto [tile, old] = RenderBoth({{4, punch}});
  ExpectNear(At(tile, 180, 180), 0x000000, "tile: discarded");
  ExpectNear(At(old, 180, 180), 0xFFFFFF, "old: drawn");
}

}  // namespace
}  // namespace old_test
