// The framebuffer display and the background plane on the recording layer,
// with the 32-bit video-memory view a heap buffer of exactly 8 MB, so that
// AddressSanitizer sees any byte read or written past it: the registers and
// the memory are the guest's to set.
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/tile_renderer/pvr_registers.h"
#include "machine/memory/memory_map.h"
#include "tile_renderer_fixture.h"

namespace tile_test {
namespace {

using R = TileRenderer;

// The layout into which LastQuad copies recorded bytes, so the order and size of the fields must
// match the vertices drawn with kFvfQuadVertex: seven four-byte fields, 28 bytes, against 32 for a
// screen vertex.
struct QuadVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

class FramebufferDisplayTest : public TileRendererTest {
 protected:
  // The global pointer is exchanged for the test's own buffer and the old value kept. TearDown
  // puts it back while vram_ still exists, so the global does not point at freed memory.
  void SetUp() override {
    TileRendererTest::SetUp();
    saved_ = g_pVram32;
    vram_ = std::make_unique<uint8_t[]>(kVramSize);
    std::memset(vram_.get(), 0, kVramSize);
    g_pVram32 = vram_.get();
  }
  void TearDown() override {
    g_pVram32 = saved_;
    TileRendererTest::TearDown();
  }

  // These writers do no range check; the offset must leave room for the two or four bytes written.
  void Word(uint32_t offset, uint32_t value) { std::memcpy(vram_.get() + offset, &value, 4); }
  void Float(uint32_t offset, float value) { Word(offset, std::bit_cast<uint32_t>(value)); }
  void Half(uint32_t offset, uint16_t value) { std::memcpy(vram_.get() + offset, &value, 2); }

  // A framebuffer the display may show: 640 x 480 at `depth`, enabled, the
  // last render 8 frames ago.
  void Displayable(uint32_t start, uint32_t depth, uint32_t words, uint32_t lines, uint32_t modulus = 1) {
    fake_.registers[pvr::kFbReadStart] = start;
    // Bit 0 enables the display and the depth code starts at bit 2.
    fake_.registers[pvr::kFbReadCtrl] = depth << 2 | 1;
    // Words and lines are stored less one, the modulus as it is. At 16 bits, 320 words make 640
    // pixels, and a modulus of 1 puts the lines directly after one another.
    fake_.registers[pvr::kFbReadSize] = modulus << 20 | (lines - 1) << 10 | (words - 1);
    // 108 - 100 is exactly the eight frames the display waits for, and the last list ended before
    // the render.
    R::uLastRenderFrame = 100;
    R::uLastListEndFrame = 90;
    fake_.frame = 108;
  }

  // The display's quad: true when VBlank presented one.
  bool Shown(uint32_t presentsBefore) { return Device().PresentCount() == presentsBefore + 1; }
  // Needs at least one recorded draw. If the latest VBlank showed nothing, this returns an older
  // quad, so callers check Shown first where that can happen.
  std::vector<QuadVertex> LastQuad() {
    const gfx::RecordedDraw& draw = Device().draws.back();
    std::vector<QuadVertex> quad(draw.uVertexCount);
    std::memcpy(quad.data(), draw.vertices.data(), quad.size() * sizeof(QuadVertex));
    return quad;
  }
  uint16_t Texel565(uint32_t x, uint32_t y) {
    uint16_t texel;
    // Rows are stepped by the texture's pitch, which need not equal the width times the texel
    // size.
    std::memcpy(&texel, R::pFbTexture565->Pixels() + y * R::pFbTexture565->Pitch() + 2 * x, 2);
    return texel;
  }
  uint32_t Texel8888(uint32_t x, uint32_t y) {
    uint32_t texel;
    std::memcpy(&texel, R::pFbTexture8888->Pixels() + y * R::pFbTexture8888->Pitch() + 4 * x, 4);
    return texel;
  }

  std::unique_ptr<uint8_t[]> vram_;

 private:
  uint8_t* saved_ = nullptr;
};

TEST_F(FramebufferDisplayTest, TheVBlankConditionsInOrder) {
  struct Case {
    const char* name;
    uint32_t verticesSinceRender, taVertices;
    uint32_t lastRender, frame, listEnd;
    uint32_t start;
    bool marker, enabled;
    bool shown;
  };
  // Most rows change one condition of the first. The wrapped row works because unsigned 4 -
  // 0xFFFFFFFC is 8. A list that ended in frame 100, the render's own, does not block; one in 101
  // does. At 0x7FFFFD three bytes remain, too few for a marker, so none is looked for.
  const Case cases[] = {
      {"all hold", 0, 0, 100, 108, 100, 0x100000, false, true, true},
      {"a vertex since the render", 1, 1, 100, 108, 100, 0x100000, false, true, false},
      {"TA count left by the render", 0, 40, 100, 108, 100, 0x100000, false, true, true},
      {"seven frames", 0, 0, 100, 107, 100, 0x100000, false, true, false},
      {"frame count wrapped", 0, 0, 0xFFFFFFFC, 4, 0, 0x100000, false, true, true},
      {"a list ended after the render", 0, 0, 100, 108, 101, 0x100000, false, true, false},
      {"the marker is intact", 0, 0, 100, 108, 100, 0x100000, true, true, false},
      {"display disabled", 0, 0, 100, 108, 100, 0x100000, false, false, false},
      {"start past video memory", 0, 0, 100, 108, 100, 0x800000, false, true, false},
      {"start far past", 0, 0, 100, 108, 100, 0xFFFFFFFC, false, true, false},
      {"start in the last three bytes: no marker read", 0, 0, 100, 108, 100, 0x7FFFFD, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(vram_.get(), 0, kVramSize);
    Displayable(c.start, 1, 320, 480);
    // Set after Displayable, which writes the frame numbers itself and would overwrite the case's
    // values.
    R::uVerticesSinceRender = c.verticesSinceRender;
    R::uTaVertexCount = c.taVertices;
    R::uLastRenderFrame = c.lastRender;
    R::uLastListEndFrame = c.listEnd;
    fake_.frame = c.frame;
    if (c.marker) Word(c.start, pvr::kFramebufferMarker);
    if (!c.enabled) fake_.registers[pvr::kFbReadCtrl] &= ~1u;
    const uint32_t presents = Device().PresentCount();
    R::VBlank();
    EXPECT_EQ(Shown(presents), c.shown);
  }
}

// Here the marker comes from a real render and not from the test, which ties the address that
// StartRender writes to the one that VBlank reads.
TEST_F(FramebufferDisplayTest, ARenderLeavesTheMarkerAndTheDisplayWaits) {
  ASSERT_EQ(R::uTaVertexCount, 0u);
  fake_.registers[pvr::kFbWriteStart] = 0x100000;
  SetAllocCtrl(1);
  Feed(ta_blocks::TaStream().Polygon({}).Strip({{.x = 1}, {.x = 2}, {.x = 3}}).EndOfList());
  fake_.frame = 20;
  R::StartRender();
  EXPECT_GT(R::uTaVertexCount, 0u) << "the TA registers keep their count";
  Displayable(0x100000, 1, 320, 480);
  // Displayable has just put in its own frame numbers. These restore the render's, and 28 - 20 = 8
  // meets the wait, so the marker is the one thing holding the display back.
  R::uLastRenderFrame = 20;
  R::uLastListEndFrame = 20;
  fake_.frame = 28;
  uint32_t presents = Device().PresentCount();
  R::VBlank();
  EXPECT_FALSE(Shown(presents)) << "the marker is still there";
  Word(0x100000, 0);  // the guest draws over it
  presents = Device().PresentCount();
  R::VBlank();
  EXPECT_TRUE(Shown(presents)) << "8 frames after the last render";
}

TEST_F(FramebufferDisplayTest, EachDepthIsCopiedAsTheDisplayReadsIt) {
  const uint32_t start = 0x200000;
  // 565 unchanged into the 16-bit texture: three pixels of line 5.
  Displayable(start, 1, 320, 480);
  // Five lines of 640 two-byte pixels: the row starts 6400 bytes in.
  const uint32_t line = start + 5 * 640 * 2;
  Half(line, 0xF800);
  Half(line + 2, 0x07E0);
  Half(line + 4, 0x8410);
  R::VBlank();
  EXPECT_EQ(Texel565(0, 5), 0xF800);
  EXPECT_EQ(Texel565(1, 5), 0x07E0);
  EXPECT_EQ(Texel565(2, 5), 0x8410);
  EXPECT_EQ(Device().draws.back().state.pTexture, R::pFbTexture565);
  // 555 widened into the 32-bit one, each channel's top bits repeated
  // below: no 565 green can hold 555's grey 16 (132).
  Displayable(start, 0, 320, 480);
  // Each five-bit channel c becomes c << 3 | c >> 2. The 16 in 0x4210 gives 128 + 4 = 132, or
  // 0x84, and 31 gives 255. The top bit is ignored: 0x8000 comes out as opaque black.
  const uint16_t pixels555[] = {0x7C00, 0x03E0, 0x001F, 0x4210, 0x0421, 0x7FFF, 0x8000};
  const uint32_t texels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848484, 0xFF080808, 0xFFFFFFFF, 0xFF000000};
  for (uint32_t x = 0; x < std::size(pixels555); ++x) Half(line + 2 * x, pixels555[x]);
  // 20 widens to 160 + 5 = 165, which is 0xA5. Checking pixel 639 shows that the conversion
  // reaches the end of the line.
  Half(line + 2 * 639, 0x5294);  // the line's last pixel: 20 in each channel
  R::VBlank();
  for (uint32_t x = 0; x < std::size(pixels555); ++x)
    EXPECT_EQ(Texel8888(x, 5), texels[x]) << std::hex << pixels555[x];
  EXPECT_EQ(Texel8888(639, 5), 0xFFA5A5A5u);
  EXPECT_EQ(Texel8888(0, 4), 0xFF000000u) << "a line of 0";
  EXPECT_EQ(Device().draws.back().state.pTexture, R::pFbTexture8888);
  for (uint32_t depth : {0u, 1u}) {
    Displayable(start, depth, 320, 480);
    R::VBlank();
    const std::vector<QuadVertex> quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_FLOAT_EQ(quad[1].u, 1.0f);
    EXPECT_FLOAT_EQ(quad[1].v, 1.0f);
    // Vertex 1 is the lower right corner. The half pixel off lines texels up with pixel centres,
    // so the edges lie at -0.5 and 639.5.
    EXPECT_FLOAT_EQ(quad[1].x, 639.5f);
    EXPECT_FLOAT_EQ(quad[2].y, -0.5f);
  }
  // 0888, 640 words a line, with a modulus of 3 words skipping two pixels.
  Displayable(start, 3, 640, 100, 3);
  Word(start + 4, 0x00123456);
  Word(start + (640 + 2) * 4 + 8, 0x00ABCDEF);
  R::VBlank();
  // The top byte stays 0 as stored. With blending and the alpha test off, as checked below, the
  // pixels show all the same.
  EXPECT_EQ(Texel8888(1, 0), 0x00123456u);
  EXPECT_EQ(Texel8888(2, 1), 0x00ABCDEFu);
  const gfx::RecordedDraw& draw = Device().draws.back();
  EXPECT_EQ(draw.state.pTexture, R::pFbTexture8888);
  EXPECT_EQ(draw.state.aRender[gfx::kRsZEnable], 0u);
  EXPECT_EQ(draw.state.aRender[gfx::kRsAlphaTestEnable], 0u);
  EXPECT_EQ(draw.state.aRender[gfx::kRsAlphaBlendEnable], 0u);
  EXPECT_EQ(draw.state.aStage[0][gfx::kTssColorOp], gfx::kTopSelectArg1);
  EXPECT_EQ(draw.state.uFvf, gfx::kFvfQuadVertex);
  // The texture keeps its 480 lines, so a picture of 100 lines uses just that fraction of its
  // height.
  EXPECT_FLOAT_EQ(LastQuad()[1].v, 100.0f / 480.0f);
  // Packed 24-bit: drawn, but the 32-bit texture keeps what it had.
  Displayable(start, 2, 480, 480);
  Word(start + 4, 0xFFFFFFFF);
  R::VBlank();
  EXPECT_EQ(Texel8888(1, 0), 0x00123456u);
  EXPECT_FLOAT_EQ(LastQuad()[1].u, 1.0f);
  // Interlaced 640 x 240 shows as 480 lines.
  Displayable(start, 1, 320, 240);
  // Bit 4 marks interlace, which doubles the 240 lines of a field to the full 480.
  fake_.registers[pvr::kSpgControl] = 1u << 4;
  R::VBlank();
  EXPECT_FLOAT_EQ(LastQuad()[1].v, 1.0f);
}

TEST_F(FramebufferDisplayTest, HostileReadRegistersStayInsideMemoryAndTheTexture) {
  struct Case {
    const char* name;
    uint32_t start, size, depth;
    bool shown;
    float u, v;
  };
  // A size of 0x3FFFFFFF fills three ten-bit fields, asking for 1024 words and 1024 lines. That
  // exceeds both the texture and the memory left after the start, so the coordinates must stop at
  // 1. The one-line case is doubled by interlace to 2 of 480 lines.
  const Case cases[] = {
      {"everything at its largest", 0x7FFFFD, 0x3FFFFFFF, 3, true, 1.0f, 1.0f},
      {"the last word, 16-bit", 0x7FFFFC, 0x3FFFFFFF, 1, true, 1.0f, 1.0f},
      {"a huge modulus", 0x700000, 0x3FF00000 | 479u << 10 | 319, 1, true, 1.0f, 1.0f},
      {"modulus 0 from the start", 0, 479u << 10 | 319, 1, true, 1.0f, 1.0f},
      {"one word, interlaced", 0x7FFFF0, 0, 3, true, 0.0f, 2.0f / 480},
      {"past the 8 MB", 0x800000, 0x3FFFFFFF, 3, false, 0, 0},
      {"last address", 0xFFFFFFFF, 0x3FFFFFFF, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Displayable(c.start, c.depth, 1, 1);
    // Replaces the size that Displayable wrote, so its arguments of 1 and 1 do not matter here.
    fake_.registers[pvr::kFbReadSize] = c.size;
    fake_.registers[pvr::kSpgControl] = 1u << 4;
    const uint32_t presents = Device().PresentCount();
    R::VBlank();
    ASSERT_EQ(Shown(presents), c.shown);
    // Nothing was drawn in this case, and LastQuad would return the quad of an earlier one.
    if (!c.shown) continue;
    const std::vector<QuadVertex> quad = LastQuad();
    EXPECT_FLOAT_EQ(quad[1].u, c.u) << "the width stays within 640";
    EXPECT_FLOAT_EQ(quad[1].v, c.v);
  }
}

// A background record: the word before it (textured forms), the ISP/TSP,
// TSP and TCW words, then three vertices of 3 + skip words.
class BackgroundTest : public FramebufferDisplayTest {
 protected:
  // Sets the two registers and fills in the vertices. The three words at the head of the record
  // are left as they are, which is 0 in a new buffer.
  void Record(uint32_t record, uint32_t skip, const float (&xy)[3][2], uint32_t color, uint32_t paramBase = 0) {
    fake_.registers[pvr::kParamBase] = paramBase;
    // The tag holds the skip at bit 24 and the record's word offset from the parameter base at bit
    // 3. Record 0x1000 with skip 1 gives 0x400 << 3 | 1 << 24 = 0x01002000.
    fake_.registers[pvr::kBackgroundTag] = skip << 24 | ((record - (paramBase & 0xF00000)) / 4) << 3;
    const uint32_t words = 3 + skip;
    for (uint32_t k = 0; k < 3; ++k) {
      // 64 bits keep the sum from wrapping. A vertex that would cross the end of memory is not
      // written, so records placed outside can be tested without the helper itself leaving the
      // buffer.
      const uint64_t at = record + 12 + k * words * 4;
      if (at + words * 4 > kVramSize) return;
      Float(static_cast<uint32_t>(at), xy[k][0]);
      Float(static_cast<uint32_t>(at) + 4, xy[k][1]);
      Float(static_cast<uint32_t>(at) + 8, 0.25f);
      if (skip == 1) {
        Word(static_cast<uint32_t>(at) + 12, color);
      } else {
        // u runs 0, 0.5, 1 and v runs 0, 0.25, 0.5 over the three vertices, so a corner's
        // coordinates tell which vertex they came from.
        Float(static_cast<uint32_t>(at) + 12, k * 0.5f);
        Float(static_cast<uint32_t>(at) + 16, k * 0.25f);
        Word(static_cast<uint32_t>(at) + 20, color);
      }
    }
  }
  size_t Draws() { return Device().draws.size(); }
};

// An untextured background is the whole picture's: a quad over every
// pixel centre of the 640 x 480, whatever its vertices span.
TEST_F(BackgroundTest, ASkipOneRecordFillsThePictureWhateverItsVertices) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    float xy[3][2];
  } cases[] = {
      {"the screen's corners", {{0, 0}, {640, 0}, {640, 480}}},
      {"in another order", {{640, 0}, {0, 480}, {640, 480}}},
      {"one tile", {{0, 0}, {32, 0}, {32, 32}}},
      {"off the screen", {{-100, 900}, {2000, -5}, {7, 7}}},
      {"not numbers", {{nan, nan}, {nan, 0}, {0, nan}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Device().draws.clear();
    Record(0x1000, 1, c.xy, 0xFF336699);
    R::DrawBackground();
    ASSERT_EQ(Draws(), 1u);
    const std::vector<QuadVertex> quad = LastQuad();
    // The order is that of a strip: right top, right bottom, left top, left bottom. The
    // comparisons are exact, so a NaN carried over from the vertices would fail them.
    const float expected[4][2] = {{639.5f, -0.5f}, {639.5f, 479.5f}, {-0.5f, -0.5f}, {-0.5f, 479.5f}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(quad[k].x, expected[k][0]);
      EXPECT_EQ(quad[k].y, expected[k][1]);
      EXPECT_EQ(quad[k].diffuse, 0xFF336699u);
      // The depth and the colour still come from the record, although the positions do not.
      EXPECT_EQ(quad[k].z, 0.25f);
      EXPECT_EQ(quad[k].rhw, 1.0f);
    }
  }
  const gfx::StateRecord& state = Device().draws[0].state;
  EXPECT_EQ(state.pTexture, nullptr);
  EXPECT_EQ(state.uFvf, gfx::kFvfQuadVertex);
  EXPECT_EQ(state.aRender[gfx::kRsZEnable], 0u);
  EXPECT_EQ(state.aRender[gfx::kRsAlphaTestEnable], 0u);
  EXPECT_EQ(state.aRender[gfx::kRsCullMode], gfx::kCullNone);
  EXPECT_EQ(state.aStage[0][gfx::kTssColorOp], gfx::kTopModulate);
}

// A and C span the rectangle: vertex 2 of the quad is A and vertex 1 is C, each half a pixel less.
// B's 99 appears in neither, and C's u and v of 1 and 0.5 arrive unchanged.
TEST_F(BackgroundTest, ATexturedRecordRunsFromAToC) {
  const float xy[3][2] = {{10, 20}, {99, 99}, {110, 220}};
  Record(0x1000, 3, xy, 0xFFFFFFFF);
  R::DrawBackground();
  ASSERT_EQ(Draws(), 1u);
  const std::vector<QuadVertex> quad = LastQuad();
  EXPECT_EQ(quad[2].x, 9.5f);
  EXPECT_EQ(quad[2].y, 19.5f);
  EXPECT_EQ(quad[1].x, 109.5f);
  EXPECT_EQ(quad[1].y, 219.5f);
  EXPECT_EQ(quad[1].u, 1.0f);
  EXPECT_EQ(quad[1].v, 0.5f);
  EXPECT_EQ(quad[2].u, 0.0f);
}

TEST_F(BackgroundTest, HostileRecordsDrawOnlyWhenWhollyInside) {
  const float xy[3][2] = {{0, 0}, {640, 0}, {640, 480}};
  struct Case {
    const char* name;
    uint32_t record, skip, paramBase;
    bool drawn;
  };
  const uint32_t end = kVramSize;
  // A record is 12 bytes of head and three vertices of 3 + skip words. Skip 1 takes 12 + 48 = 60
  // bytes and skip 4 takes 12 + 84 = 96, so a start at end - 60 or end - 96 just fits and four
  // bytes later does not. Textured forms also need the word before, which at address 0 does not
  // exist.
  const Case cases[] = {
      {"skip 1 at the start", 0, 1, 0, true},
      {"skip 3 at the start: its word before is outside", 0, 3, 0, false},
      {"skip 3 one word in", 4, 3, 0, true},
      {"skip 1 ending at the end", end - 60, 1, 0, true},
      {"skip 1 one word past", end - 56, 1, 0, false},
      {"skip 4 ending at the end", end - 96, 4, 0, true},
      {"skip 4 one word past", end - 92, 4, 0, false},
      {"parameter base past the end", 0xF00000, 1, 0xF00000, false},
      {"skip 0 draws nothing", 0x1000, 0, 0, false},
      {"skip 2 draws nothing", 0x1000, 2, 0, false},
      {"skip 7 draws nothing", 0x1000, 7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device().draws.clear();
    Record(c.record, c.skip, xy, 0xFF00FF00, c.paramBase);
    R::DrawBackground();
    EXPECT_EQ(Draws(), c.drawn ? 1u : 0u);
  }
  // The largest tag with the largest base.
  Device().draws.clear();
  // Written directly to the registers, since Record could not form these values: base, offset and
  // skip are all at their maximum together.
  fake_.registers[pvr::kParamBase] = 0xFFFFFFFF;
  fake_.registers[pvr::kBackgroundTag] = 0xFFFFFFFF;
  R::DrawBackground();
  EXPECT_EQ(Draws(), 0u);
}

}  // namespace
}  // namespace tile_test
