// Frames rendered on llvmpipe through EGL and read back: blending,
// punch-through, the ZWrite options, texels against the test's own
// decoding, and the quads drawn after a translucent pass.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "graphics/scoped_vram.h"
#include "graphics/texture_cache.h"
#include "graphics/tile_renderer/pvr_registers.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"
#include "tile_renderer_fixture.h"

namespace tile_test {
namespace {

using R = TileRenderer;
using ta_blocks::PolygonMode;
using ta_blocks::TaStream;
using ta_blocks::Vertex;

constexpr uint32_t kGreaterEqual = 6u << 29;  // ISP depth compare
constexpr uint32_t kBlendHalf = 4u << 29 | 5u << 26;  // source alpha, inverse source alpha
constexpr uint32_t kModulate = 1u << 6;  // TSP shading
constexpr uint32_t kTexture8x8 = 0;        // TSP size bits

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// An axis-aligned quad as one strip.
TaStream& Quad(TaStream& s, float x0, float y0, float x1, float y1, float z, uint32_t argb,
               float u1 = 1, float v1 = 1) {
  return s.Strip({{.x = x0, .y = y0, .z = z, .u = 0, .v = 0, .base = argb},
                  {.x = x1, .y = y0, .z = z, .u = u1, .v = 0, .base = argb},
                  {.x = x0, .y = y1, .z = z, .u = 0, .v = v1, .base = argb},
                  {.x = x1, .y = y1, .z = z, .u = u1, .v = v1, .base = argb}});
}

// The twiddled index of texel (x, y) in a square texture: y's bits in the
// even places, x's in the odd.
uint32_t Twiddled(uint32_t x, uint32_t y) {
  uint32_t index = 0;
  for (uint32_t bit = 0; bit < 10; ++bit)
    index |= ((y >> bit) & 1) << (2 * bit) | ((x >> bit) & 1) << (2 * bit + 1);
  return index;
}

class FramePixelsTest : public TileRendererTest {
 protected:
  void SetUp() override {
    TileRendererTest::SetUp();
    savedDevice_ = g_pRenderDevice;
    gl_ = std::make_unique<RenderDevice>();
    ASSERT_EQ(gl_->Init(640, 480, nullptr), 0u) << "no OpenGL 3.3 core through EGL";
    g_pRenderDevice = gl_.get();
    R::Init();  // rings and textures on the GL device
    R::fZScale = 0.99f / 2.0f;
    fake_.registers[pvr::kFbWriteStart] = 0x100000;
  }
  void TearDown() override {
    g_TileTextureCache.ReleaseAll();
    R::Init();
    g_pRenderDevice = savedDevice_;
    gl_.reset();
    g_bUseZWrite = 0;
    g_bUseAlphaTestZWrite = 0;
    TileRendererTest::TearDown();
  }

  // Sends lists of the given types (each stream ends its own list) and renders.
  void Render(const std::vector<std::pair<uint32_t, TaStream>>& lists) {
    uint32_t alloc = 0;
    for (const auto& [type, stream] : lists) alloc |= 1u << (4 * type);
    SetAllocCtrl(alloc);
    for (const auto& [type, stream] : lists) Feed(TaStream(stream).EndOfList());
    R::StartRender();
  }

  uint32_t Pixel(int x, int y) { return Target()[static_cast<size_t>(y) * 640 + x]; }
  const std::vector<uint32_t>& Target() {
    if (pixels_.empty()) pixels_ = gl_->pD3DDevice->ReadPixels();
    return pixels_;
  }
  void ExpectNear(uint32_t actual, uint32_t expected, const std::string& where) {
    for (int shift : {0, 8, 16}) {
      EXPECT_LE(std::abs(static_cast<int>(Channel(actual, shift)) - static_cast<int>(Channel(expected, shift))), 1)
          << where << std::hex << ": 0x" << actual << " against 0x" << expected;
    }
  }
  void Vram64Bytes(uint32_t offset, const void* bytes, size_t size) {
    std::memcpy(vram_.Vram64() + offset, bytes, size);
  }
  void Vram32Word(uint32_t offset, uint32_t word) { std::memcpy(vram_.Vram32() + offset, &word, 4); }

  std::unique_ptr<RenderDevice> gl_;
  ScopedVram vram_;
  std::vector<uint32_t> pixels_;

 private:
  RenderDevice* savedDevice_ = nullptr;
};

TEST_F(FramePixelsTest, AHalfTranslucentQuadBlendsOverTheOpaqueOne) {
  TaStream opaque, translucent;
  Quad(opaque.Polygon({.listType = 0}, kGreaterEqual), 100, 100, 300, 300, 0.5f, 0xFFFF0000);
  Quad(translucent.Polygon({.listType = 2}, 0, kBlendHalf), 200, 200, 400, 400, 0.6f, 0x80008000 | 0xFF);
  Render({{0, opaque}, {2, translucent}});
  const float a = 0x80 / 255.0f;
  const auto mix = [&](uint32_t under) {
    const auto ch = [&](int shift, uint32_t over) {
      return static_cast<uint32_t>(Channel(over, shift) * a + Channel(under, shift) * (1 - a) + 0.5f);
    };
    return ch(16, 0x80FF) << 16 | ch(8, 0x80FF) << 8 | ch(0, 0x80FF);
  };
  ExpectNear(Pixel(150, 150), 0xFF0000, "opaque alone");
  ExpectNear(Pixel(250, 250), mix(0xFF0000), "over the opaque quad");
  ExpectNear(Pixel(350, 350), mix(0x000000), "over the cleared black");
  EXPECT_EQ(Pixel(50, 50) & 0xFFFFFF, 0u);
}

TEST_F(FramePixelsTest, PunchThroughTexelsUnderTheReferenceAreDiscarded) {
  // ARGB4444, 8 x 8: alpha 0x3 on the left half (under 0x80), 0xF on the
  // right; colour white.
  uint16_t texels[64];
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) texels[Twiddled(x, y)] = x < 4 ? 0x3FFF : 0xFFFF;
  Vram64Bytes(0x1000, texels, sizeof texels);
  fake_.registers[pvr::kPtAlphaRef] = 0x80;
  TaStream opaque, punch;
  Quad(opaque.Polygon({.listType = 0}, kGreaterEqual), 0, 0, 640, 480, 0.1f, 0xFF0000FF);
  // Decal (shading 0): texture colour and alpha.
  Quad(punch.Polygon({.listType = 4, .textured = true}, kGreaterEqual, kTexture8x8, 2u << 27 | 0x1000 / 8),
       100, 100, 260, 260, 0.5f, 0xFFFFFFFF);
  Render({{0, opaque}, {4, punch}});
  ExpectNear(Pixel(120, 180), 0x0000FF, "alpha 0x33 discarded: the blue under it");
  ExpectNear(Pixel(240, 180), 0xFFFFFF, "alpha 0xFF drawn");
}

TEST_F(FramePixelsTest, PointSampledTexelsEqualTheirDecoding) {
  // RGB565 twiddled 8 x 8, each texel its own colour; a quad of 8 x 8
  // pixels per texel.
  uint16_t texels[64];
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      texels[Twiddled(x, y)] = static_cast<uint16_t>((x * 4) << 11 | (y * 8) << 5 | (31 - x * 4));
  Vram64Bytes(0x2000, texels, sizeof texels);
  TaStream opaque;
  Quad(opaque.Polygon({.listType = 0, .textured = true}, kGreaterEqual, kTexture8x8, 1u << 27 | 0x2000 / 8),
       0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
  Render({{0, opaque}});
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const uint32_t r5 = x * 4, g6 = y * 8, b5 = 31 - x * 4;
      const uint32_t expected = (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
      ExpectNear(Pixel(static_cast<int>(x * 8 + 4), static_cast<int>(y * 8 + 4)), expected,
                 "texel " + std::to_string(x) + "," + std::to_string(y));
    }
  }
}

// The translucent pass's depth writes show on an opaque quad drawn after it
// behind the translucent one.
TEST_F(FramePixelsTest, TheZWriteOptionsDecideWhatTheTranslucentPassHides) {
  struct Case {
    uint8_t zWrite, alphaTest;
    bool hiddenUnderVisible, hiddenUnderClear;
  };
  const Case cases[] = {{0, 0, false, false}, {1, 0, true, true}, {1, 1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zWrite) + std::to_string(c.alphaTest));
    g_bUseZWrite = c.zWrite;
    g_bUseAlphaTestZWrite = c.alphaTest;
    pixels_.clear();
    TaStream translucent;
    Quad(translucent.Polygon({.listType = 2}, 0, kBlendHalf), 100, 100, 200, 200, 0.9f, 0x80FFFFFF);
    Quad(translucent, 300, 100, 400, 200, 0.9f, 0x00FFFFFF);  // alpha 0
    Render({{2, translucent}});
    // The probe: green, far behind, drawn as a guest's opaque would be.
    gfx::GfxDevice* device = gl_->pD3DDevice;
    device->SetRenderState(gfx::kRsZEnable, 1);
    device->SetRenderState(gfx::kRsZFunc, gfx::kCmpGreaterEqual);
    device->SetRenderState(gfx::kRsAlphaBlendEnable, 0);
    device->SetRenderState(gfx::kRsAlphaTestEnable, 0);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
    device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaDiffuse);
    struct V {
      float x, y, z, rhw;
      uint32_t diffuse, specular;
      float u, v;
    };
    const V probe[4] = {{0, 0, 0.1f, 1, 0xFF00FF00, 0, 0, 0}, {640, 0, 0.1f, 1, 0xFF00FF00, 0, 0, 0},
                        {0, 480, 0.1f, 1, 0xFF00FF00, 0, 0, 0}, {640, 480, 0.1f, 1, 0xFF00FF00, 0, 0, 0}};
    device->SetFVF(gfx::kFvfScreenVertex);
    device->DrawPrimitiveUP(gfx::Primitive::kTriangleStrip, 2, probe, sizeof(V));
    EXPECT_EQ(Pixel(150, 150) == 0xFF00FF00, !c.hiddenUnderVisible) << std::hex << Pixel(150, 150);
    EXPECT_EQ(Pixel(350, 150) == 0xFF00FF00, !c.hiddenUnderClear) << std::hex << Pixel(350, 150);
    ExpectNear(Pixel(500, 300), 0x00FF00, "nothing translucent there");
    R::ListInit();
  }
}

// With both ZWrite options on the translucent pass leaves alpha test on;
// the background and the framebuffer display must not inherit it.
TEST_F(FramePixelsTest, QuadsAfterATranslucentPassIgnoreItsAlphaTest) {
  g_bUseZWrite = 1;
  g_bUseAlphaTestZWrite = 1;
  // A skip-1 background filling the screen in green with alpha 0.
  const uint32_t record = 0x10000;
  fake_.registers[pvr::kBackgroundTag] = 1u << 24 | (record / 4) << 3;
  fake_.registers[pvr::kParamBase] = 0;
  const float corners[3][2] = {{0, 0}, {640, 0}, {640, 480}};
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t at = record + 12 + k * 16;
    Vram32Word(at, std::bit_cast<uint32_t>(corners[k][0]));
    Vram32Word(at + 4, std::bit_cast<uint32_t>(corners[k][1]));
    Vram32Word(at + 8, std::bit_cast<uint32_t>(0.01f));
    Vram32Word(at + 12, 0x0000FF00);
  }
  TaStream translucent;
  Quad(translucent.Polygon({.listType = 2}, 0, kBlendHalf), 100, 100, 200, 200, 0.9f, 0x80FFFFFF);
  Render({{2, translucent}});
  Render({{2, translucent}});  // the frame after
  ExpectNear(Pixel(400, 400), 0x00FF00, "the alpha-0 background");

  // A 0888 framebuffer with pad byte 0, shown 8 frames after the render.
  for (uint32_t k = 0; k < 640 * 480; ++k) Vram32Word(0x200000 + 4 * k, 0x00336699);
  fake_.registers[pvr::kFbReadStart] = 0x200000;
  fake_.registers[pvr::kFbReadCtrl] = 3u << 2 | 1;
  fake_.registers[pvr::kFbReadSize] = 479u << 10 | 639u;
  fake_.frame = R::uLastRenderFrame + 8;
  const uint32_t presents = gl_->pD3DDevice->PresentCount();
  R::VBlank();
  EXPECT_EQ(gl_->pD3DDevice->PresentCount(), presents + 1);
  pixels_.clear();
  ExpectNear(Pixel(320, 240), 0x336699, "the 0888 framebuffer");
}

}  // namespace
}  // namespace tile_test
