// The frame render on the recording layer: which draws a frame makes, in
// which order, with which states; the vertex-buffer rings; the end of a
// render; the depth range and the texture words.
#include <algorithm>
#include <bit>
#include <cmath>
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

// Four bits belong to each list type, at bit 4 * type, so the ones at bits 0, 8 and 16 open types
// 0, 2 and 4. Tests of one list set 1u << (4 * listType) instead.
constexpr uint32_t kThreeLists = 0x00010101;  // opaque, translucent, punch-through
// The number expected as the last event of a render, after the list's own interrupt.
constexpr uint32_t kRenderDone = 2;

// y repeats x, so x alone serves as the label by which FirstX tells one recorded draw from
// another. z matters just where the test sorts or compares depths.
Vertex V(float x, float z = 0.5f) { return {.x = x, .y = x, .z = z}; }

// The guest's video memory is a ScopedVram's.
class FrameRenderTest : public TileRendererTest {
 protected:
  // The base fixture goes first because the texture cache is then handed its recording device.
  // Tests that need a single list call SetAllocCtrl again before they feed anything.
  void SetUp() override {
    TileRendererTest::SetUp();
    g_TileTextureCache.Reset(&Device());
    SetAllocCtrl(kThreeLists);
  }
  // The cached textures are let go before the base fixture is torn down, as they belong to the
  // device the cache was given in SetUp. The two options are globals, so a value left at 1 would
  // change the translucent state in later tests.
  void TearDown() override {
    g_TileTextureCache.ReleaseAll();
    g_bUseZWrite = 0;
    g_bUseAlphaTestZWrite = 0;
    TileRendererTest::TearDown();
  }

  // One frame: the three lists and STARTRENDER.
  void RenderFrame(const TaStream& opaque, const TaStream& punchThrough, const TaStream& translucent) {
    // Each stream is copied before the end-of-list block is appended, so the caller's const
    // streams stay unended. Translucent goes in last here, which is also the order of the passes,
    // though its list type 2 lies below punch-through's 4.
    Feed(TaStream(opaque).EndOfList());
    Feed(TaStream(punchThrough).EndOfList());
    Feed(TaStream(translucent).EndOfList());
    R::StartRender();
  }

  // The x of a draw's first vertex, before the pixel-centre half.
  static float FirstX(const gfx::RecordedDraw& draw) {
    // The recorded vertices are raw bytes with x as the first float. A vertex fed as V(20) is
    // recorded at 20.5, and taking off the half gives back the exact label 20.
    float x;
    std::memcpy(&x, draw.vertices.data(), sizeof x);
    return x - 0.5f;
  }

  // memcpy lets the offset be unaligned, but the four bytes from it must lie inside video memory;
  // nothing here checks that.
  uint32_t Vram32Word(uint32_t offset) const {
    uint32_t word;
    std::memcpy(&word, vram_.Vram32() + offset, 4);
    return word;
  }

  ScopedVram vram_;

};

// Two different sorts are told apart by feeding each list out of its expected order. Opaque goes
// in as 20, 10 and must come out as 10, 20; translucent goes in as 50, 60, 70 and must come out as
// 50, 70, 60.
TEST_F(FrameRenderTest, PassesDrawInKeyOrderThenBackToFront) {
  TaStream opaque, punch, translucent;
  // Key order puts the TCW first: 0x100 before 0x200 whatever the stream's order.
  opaque.Polygon({.listType = 0}, 0, 0, 0x200).Strip({V(20), V(21), V(22), V(23)});
  opaque.Polygon({.listType = 0}, 0, 0, 0x100).Strip({V(10), V(11), V(12), V(13)});
  // Two vertices and the repeat: nothing to draw.
  opaque.Polygon({.listType = 0}, 0, 0, 0x300).Strip({V(30), V(31)});
  punch.Polygon({.listType = 4}).Strip({V(40), V(41), V(42)});
  // The TSP words 1, 2, 3 follow the stream, while the depths 0.3, 0.9, 0.6 do not. Sorting by key
  // would give 50, 60, 70; sorting by rising z gives 50, 70, 60, so a larger z counts as nearer.
  translucent.Polygon({.listType = 2}, 0, 1).Strip({V(50, 0.3f), V(51, 0.3f), V(52, 0.3f)});
  translucent.Polygon({.listType = 2}, 0, 2).Strip({V(60, 0.9f), V(61, 0.9f), V(62, 0.9f)});
  translucent.Polygon({.listType = 2}, 0, 3).Strip({V(70, 0.6f), V(71, 0.6f), V(72, 0.6f)});
  RenderFrame(opaque, punch, translucent);

  const auto& draws = Device().draws;
  // Seven polygons went in and six draws come out, since the two-vertex strip makes none. The
  // assertion also guards the fixed indexes used below.
  ASSERT_EQ(draws.size(), 6u);
  const float firstX[] = {10, 20, 40, 50, 70, 60};
  // Strips of three and of four both end as n = 5 stored vertices: the odd one gains two extra,
  // the even one gains one. That leaves 5 - 3 = 2 triangles, drawn from 4 vertices.
  const uint32_t vertices[] = {4, 4, 4, 4, 4, 4};  // n - 3 triangles of a strip: n - 1 vertices
  for (size_t k = 0; k < draws.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(draws[k].type, gfx::Primitive::kTriangleStrip);
    EXPECT_TRUE(draws[k].bFromBuffer);
    // 32 bytes is the size of one screen vertex, the same figure the ring test uses to size its
    // buffer.
    EXPECT_EQ(draws[k].uStride, 32u);
    EXPECT_EQ(draws[k].state.uFvf, gfx::kFvfScreenVertex);
    EXPECT_EQ(draws[k].uVertexCount, vertices[k]);
    EXPECT_FLOAT_EQ(FirstX(draws[k]), firstX[k]);
  }
  // The indexes follow from the order just checked: 0 is the first opaque draw, 2 the
  // punch-through one and 3 the farthest translucent one.
  const auto& opaqueState = draws[0].state.aRender;
  EXPECT_EQ(opaqueState[gfx::kRsZEnable], 1u);
  EXPECT_EQ(opaqueState[gfx::kRsAlphaBlendEnable], 0u);
  EXPECT_EQ(opaqueState[gfx::kRsAlphaTestEnable], 0u);
  // Argument 1 is the texture and argument 2 the vertex colour. The colour and alpha operations in
  // the table test below select or combine these two.
  EXPECT_EQ(draws[0].state.aStage[0][gfx::kTssColorArg1], gfx::kTaTexture);
  EXPECT_EQ(draws[0].state.aStage[0][gfx::kTssColorArg2], gfx::kTaDiffuse);
  const auto& punchState = draws[2].state.aRender;
  EXPECT_EQ(punchState[gfx::kRsAlphaTestEnable], 1u);
  EXPECT_EQ(punchState[gfx::kRsAlphaFunc], gfx::kCmpGreaterEqual);
  EXPECT_EQ(punchState[gfx::kRsAlphaBlendEnable], 0u);
  const auto& translucentState = draws[3].state.aRender;
  EXPECT_EQ(translucentState[gfx::kRsAlphaBlendEnable], 1u);
  EXPECT_EQ(translucentState[gfx::kRsAlphaTestEnable], 0u);
  EXPECT_EQ(translucentState[gfx::kRsZFunc], gfx::kCmpGreaterEqual);
  EXPECT_EQ(translucentState[gfx::kRsZWriteEnable], 0u) << "ZWrite off by default";
  EXPECT_EQ(draws[3].state.aStage[0][gfx::kTssAlphaArg1], gfx::kTaTexture);
  EXPECT_EQ(draws[3].state.aStage[0][gfx::kTssAlphaArg2], gfx::kTaDiffuse);
  // The three passes share one clear and one present; a pass that cleared for itself would wipe
  // what the earlier ones drew.
  EXPECT_EQ(Device().PresentCount(), 1u);
  ASSERT_EQ(Device().clears.size(), 1u);
}

// A polygon word's field value and the state it gives.
struct StateCase {
  const char* name;
  uint32_t listType, isp, tsp;
  // Picks the recorded array that is read: render states, the states of texture stage 0, or those
  // of sampler 0. The field after it is the index into that array.
  enum Kind { kRender, kStage, kSampler } kind;
  uint32_t which;
  uint32_t expected;
};

TEST_F(FrameRenderTest, PolygonWordsMapThroughTheTables) {
  using S = StateCase;
  std::vector<StateCase> cases;
  // The position in the array is the three-bit value in ISP bits 29 to 31. For example, 3 << 29
  // must give LESSEQUAL.
  const uint32_t compare[8] = {gfx::kCmpNever, gfx::kCmpLess, gfx::kCmpEqual, gfx::kCmpLessEqual,
                               gfx::kCmpGreater, gfx::kCmpNotEqual, gfx::kCmpGreaterEqual, gfx::kCmpAlways};
  for (uint32_t k = 0; k < 8; ++k) cases.push_back({"depth compare", 0, k << 29, 0, S::kRender, gfx::kRsZFunc, compare[k]});
  // The punch-through pass starts at GREATEREQUAL; the polygon's own mode replaces it.
  cases.push_back({"punch-through depth compare", 4, 1u << 29, 0, S::kRender, gfx::kRsZFunc, gfx::kCmpLess});
  // Values 0 and 1 both leave culling off; just 2 and 3 choose a winding.
  const uint32_t cull[4] = {gfx::kCullNone, gfx::kCullNone, gfx::kCullCcw, gfx::kCullCw};
  for (uint32_t k = 0; k < 4; ++k) cases.push_back({"cull", 0, k << 27, 0, S::kRender, gfx::kRsCullMode, cull[k]});
  // Bit 26 is a disable bit, so an ISP word of 0 means that depth is written.
  cases.push_back({"Z write", 0, 0, 0, S::kRender, gfx::kRsZWriteEnable, 1});
  cases.push_back({"Z write disabled", 0, 1u << 26, 0, S::kRender, gfx::kRsZWriteEnable, 0});
  // The offset bit, 24, turns on the specular colour; the next case checks that it is turned off
  // without the bit.
  cases.push_back({"offset", 0, 1u << 24, 0, S::kRender, gfx::kRsSpecularEnable, 1});
  cases.push_back({"no offset", 2, 0, 0, S::kRender, gfx::kRsSpecularEnable, 0});
  // Translucent polygons keep the pass's compare and Z write.
  cases.push_back({"translucent compare", 2, 1u << 29, 0, S::kRender, gfx::kRsZFunc, gfx::kCmpGreaterEqual});
  // The same ISP word of 0 enables the Z write for an opaque polygon. Here the pass wins, and
  // g_bUseZWrite is 0 in this test.
  cases.push_back({"translucent Z write", 2, 0, 0, S::kRender, gfx::kRsZWriteEnable, 0});
  const uint32_t source[8] = {gfx::kBlendZero, gfx::kBlendOne, gfx::kBlendDestColor, gfx::kBlendInvDestColor,
                              gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kBlendDestAlpha, gfx::kBlendInvDestAlpha};
  // This differs from the source table at 2 and 3 alone: a source factor refers to the
  // destination's colour, and a destination factor to the source's.
  const uint32_t destination[8] = {gfx::kBlendZero, gfx::kBlendOne, gfx::kBlendSrcColor, gfx::kBlendInvSrcColor,
                                   gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kBlendDestAlpha, gfx::kBlendInvDestAlpha};
  for (uint32_t k = 0; k < 8; ++k) {
    // The source factor sits in TSP bits 29 to 31 and the destination factor in bits 26 to 28.
    // Shifting one value into each in turn shows that the fields are not swapped.
    cases.push_back({"source blend", 2, 0, k << 29, S::kRender, gfx::kRsSrcBlend, source[k]});
    cases.push_back({"destination blend", 2, 0, k << 26, S::kRender, gfx::kRsDestBlend, destination[k]});
  }
  // TSP bits 6 and 7 choose the pair of operations. Modes 1 and 3 share the colour modulate and
  // differ in alpha: mode 1 takes the texture's alone, mode 3 multiplies it by the vertex's. Mode
  // 2 blends by the texture's counterpart, the diffuse alpha, and keeps that as the result.
  const uint32_t colorOp[4] = {gfx::kTopSelectArg1, gfx::kTopModulate, gfx::kTopBlendDiffuseAlpha, gfx::kTopModulate};
  const uint32_t alphaOp[4] = {gfx::kTopSelectArg1, gfx::kTopSelectArg1, gfx::kTopSelectArg2, gfx::kTopModulate};
  for (uint32_t k = 0; k < 4; ++k) {
    cases.push_back({"colour op", 0, 0, k << 6, S::kStage, gfx::kTssColorOp, colorOp[k]});
    // The alpha operation is checked on the two lists whose passes look at alpha, by the alpha
    // test in one and by blending in the other.
    cases.push_back({"punch-through alpha op", 4, 0, k << 6, S::kStage, gfx::kTssAlphaOp, alphaOp[k]});
    cases.push_back({"translucent alpha op", 2, 0, k << 6, S::kStage, gfx::kTssAlphaOp, alphaOp[k]});
  }
  // U: flip 18, clamp 16; V: flip 17, clamp 15. Clamp wins.
  cases.push_back({"wrap U", 0, 0, 0, S::kSampler, gfx::kSampAddressU, gfx::kAddressWrap});
  cases.push_back({"flip U", 0, 0, 1u << 18, S::kSampler, gfx::kSampAddressU, gfx::kAddressMirror});
  cases.push_back({"clamp U", 0, 0, 1u << 16, S::kSampler, gfx::kSampAddressU, gfx::kAddressClamp});
  // 5 << 16 sets bits 16 and 18 together, so clamp and flip are both asked for on U.
  cases.push_back({"clamp and flip U", 0, 0, 5u << 16, S::kSampler, gfx::kSampAddressU, gfx::kAddressClamp});
  cases.push_back({"U flip leaves V", 0, 0, 1u << 18, S::kSampler, gfx::kSampAddressV, gfx::kAddressWrap});
  cases.push_back({"flip V", 0, 0, 1u << 17, S::kSampler, gfx::kSampAddressV, gfx::kAddressMirror});
  cases.push_back({"clamp V", 0, 0, 1u << 15, S::kSampler, gfx::kSampAddressV, gfx::kAddressClamp});
  cases.push_back({"point", 0, 0, 0, S::kSampler, gfx::kSampMinFilter, gfx::kFilterPoint});
  cases.push_back({"no mip filter", 0, 0, 0, S::kSampler, gfx::kSampMipFilter, gfx::kFilterNone});
  // Three filter bits start at bit 12. Each non-zero value, 1 to 7, must give linear filtering;
  // point sampling is left to 0 alone.
  for (uint32_t bits = 1; bits < 8; ++bits) {
    cases.push_back({"linear", 0, 0, bits << 12, S::kSampler, gfx::kSampMagFilter, gfx::kFilterLinear});
    cases.push_back({"linear mip", 0, 0, bits << 12, S::kSampler, gfx::kSampMipFilter, gfx::kFilterLinear});
  }

  for (const StateCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " isp " + std::to_string(c.isp) + " tsp " + std::to_string(c.tsp));
    // The device goes on adding to this vector from one render to the next, so without the clear
    // the count of one below would fail from the second case on.
    Device().draws.clear();
    TaStream stream;
    stream.Polygon({.listType = c.listType}, c.isp, c.tsp).Strip({V(1), V(2), V(3)}).EndOfList();
    // Opens just the list type of this case, before its blocks are fed. For type 4 the value is 1
    // << 16.
    SetAllocCtrl(1u << (4 * c.listType));
    Feed(stream);
    R::StartRender();
    ASSERT_EQ(Device().draws.size(), 1u);
    const gfx::StateRecord& state = Device().draws[0].state;
    // The polygon's words take effect when it is drawn, so the state is read from the snapshot
    // stored with the draw and not from the device afterwards.
    const uint32_t actual = c.kind == S::kRender  ? state.aRender[c.which]
                            : c.kind == S::kStage ? state.aStage[0][c.which]
                                                  : state.aSampler[0][c.which];
    EXPECT_EQ(actual, c.expected);
  }
}

// The alpha-test option acts only together with the Z-write option: the pair 0, 1 leaves both
// states off, and 1, 1 turns both on.
TEST_F(FrameRenderTest, TheTranslucentPassFollowsTheZWriteOptions) {
  struct Case {
    uint8_t zWrite, alphaTestZWrite;
    uint32_t expectZWrite, expectAlphaTest;
  };
  const Case cases[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zWrite) + std::to_string(c.alphaTestZWrite));
    g_bUseZWrite = c.zWrite;
    g_bUseAlphaTestZWrite = c.alphaTestZWrite;
    Device().draws.clear();
    SetAllocCtrl(1u << 8);
    Feed(TaStream().Polygon({.listType = 2}).Strip({V(1), V(2), V(3)}).EndOfList());
    R::StartRender();
    ASSERT_EQ(Device().draws.size(), 1u);
    const auto& state = Device().draws[0].state.aRender;
    EXPECT_EQ(state[gfx::kRsZWriteEnable], c.expectZWrite);
    EXPECT_EQ(state[gfx::kRsAlphaTestEnable], c.expectAlphaTest);
    if (c.expectAlphaTest) {
      // With GREATER and a reference of 0, a pixel whose alpha is 0 fails the test and therefore
      // writes no depth. Such pixels would otherwise hide what is drawn behind them later.
      EXPECT_EQ(state[gfx::kRsAlphaFunc], gfx::kCmpGreater);
      EXPECT_EQ(state[gfx::kRsAlphaRef], 0u);
    }
  }
}

// The same TCW with other size bits is another texture; TCW 0 is a texture.
TEST_F(FrameRenderTest, TheBoundTextureFollowsTheTextureNotItsControlWord) {
  // Draws with equal control words, a control word of 0 and an untextured polygon follow one
  // another in a single pass. A binding remembered by TCW alone would give the second size the
  // first one's texture, or take TCW 0 for no texture.
  const PolygonMode textured{.listType = 0, .textured = true};
  const uint32_t tcw565 = 1u << 27 | 0x100;  // RGB565, twiddled, at 0x800
  TaStream stream;
  stream.Polygon(textured, 0, 0x00, tcw565).Strip({V(1), V(2), V(3)});         // 8 x 8
  // 0x09 holds 1 in both three-bit size fields, and 8 << 1 = 16, so width and height double while
  // the TCW stays the same.
  stream.Polygon(textured, 0, 0x09, tcw565).Strip({V(11), V(12), V(13)});      // 16 x 16
  stream.Polygon(textured, 0, 0x00, 0).Strip({V(21), V(22), V(23)});           // TCW 0
  // The TCW of an untextured polygon still takes part in the sort. This one lies between 0 and
  // tcw565, so its draw comes straight after a textured one and must unbind that texture.
  stream.Polygon({.listType = 0}, 0, 0, 0x10).Strip({V(31), V(32), V(33)});    // untextured
  SetAllocCtrl(1);
  Feed(stream.EndOfList());
  R::StartRender();
  const auto& draws = Device().draws;
  ASSERT_EQ(draws.size(), 4u);
  // Key order: TCW 0 first, then the untextured 0x10, then the two of tcw565.
  EXPECT_FLOAT_EQ(FirstX(draws[0]), 21);
  EXPECT_FLOAT_EQ(FirstX(draws[1]), 31);
  gfx::Texture* zero = draws[0].state.pTexture;
  ASSERT_NE(zero, nullptr) << "a textured polygon with TCW 0 draws its texture";
  EXPECT_EQ(zero->Width(), 8u);
  EXPECT_EQ(draws[1].state.pTexture, nullptr);
  // With equal TCWs the smaller TSP word comes first, which puts the 8-wide texture ahead of the
  // 16-wide one.
  gfx::Texture* small = draws[2].state.pTexture;
  gfx::Texture* large = draws[3].state.pTexture;
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(small, large);
  EXPECT_EQ(small->Width(), 8u);
  EXPECT_EQ(large->Width(), 16u);
}

TEST_F(FrameRenderTest, TheEndOfARender) {
  struct Case {
    const char* name;
    uint32_t writeStart;
    bool presented;
    // Signed and 64 bits wide, so that -1 cannot be mistaken for a 32-bit address.
    int64_t markerAt;  // -1 none
  };
  // The marker takes four bytes and memory ends at 0x800000. From 0x7FFFFC it ends exactly there;
  // from 0x7FFFFD it would run one byte over, so it is not written. Whether the picture is
  // presented is a separate question: 0x900000 lies past memory and is still shown, while
  // 0x1000000 is not.
  const Case cases[] = {
      {"shown memory", 0x200000, true, 0x200000},
      {"the last whole word", 0x7FFFFC, true, 0x7FFFFC},
      {"the last three bytes", 0x7FFFFD, true, -1},
      {"past video memory, still shown", 0x900000, true, -1},
      {"unshown memory", 0x1000000, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Memory starts at zero in each case, so that a byte found set afterwards can have come from
    // this render alone.
    std::memset(vram_.Vram32(), 0, kVramSize);
    fake_.registers[pvr::kFbWriteStart] = c.writeStart;
    fake_.registers[pvr::kPtAlphaRef] = 0x40;
    // Emptied before the feed, because the expected sequence includes the interrupt that the end
    // of the list raises.
    fake_.events.clear();
    fake_.writes.clear();
    const uint32_t presents = Device().PresentCount();
    Device().draws.clear();
    SetAllocCtrl(1u << 16);
    Feed(TaStream().Polygon({.listType = 4}).Strip({V(1), V(2), V(3)}).EndOfList());
    R::StartRender();

    // The draw carries 0x40 although the register is 255 by the end, so the reference must be read
    // before it is overwritten.
    ASSERT_EQ(Device().draws.size(), 1u);
    EXPECT_EQ(Device().draws[0].state.aRender[gfx::kRsAlphaRef], 0x40u) << "the reference read first";
    ASSERT_EQ(fake_.writes.size(), 1u);
    EXPECT_EQ(fake_.writes[0], std::make_pair(pvr::kPtAlphaRef, 255u)) << "then 255 written back";
    EXPECT_EQ(Device().PresentCount() - presents, c.presented ? 1u : 0u);
    // A render that presents closes the list set; one to unshown memory leaves it open.
    EXPECT_EQ(R::bListSetOpen, !c.presented);
    if (c.markerAt >= 0) {
      EXPECT_EQ(Vram32Word(static_cast<uint32_t>(c.markerAt)), pvr::kFramebufferMarker);
    }
    // Scanning the whole memory catches a marker that was cut short or put at another address,
    // which reading one word would miss.
    const bool anyByte = std::any_of(vram_.Vram32(), vram_.Vram32() + kVramSize, [](uint8_t b) { return b != 0; });
    EXPECT_EQ(anyByte, c.markerAt >= 0);
    // The list's own interrupt, then the render's write and its done.
    const std::vector<std::string> events = {"interrupt 21", "write " + std::to_string(pvr::kPtAlphaRef),
                                             "interrupt " + std::to_string(kRenderDone)};
    EXPECT_EQ(fake_.events, events);
    // The last kind of case leaves the set open, so ListInit follows each one to give the next
    // feed the same start.
    R::ListInit();
  }
}

TEST_F(FrameRenderTest, TheDrawToggleTakesEffectAfterTheRender) {
  // One list and one render. The draws are not cleared in between, so the counts below are running
  // totals.
  const auto frame = [&] {
    Feed(TaStream().Polygon({.listType = 0}).Strip({V(1), V(2), V(3)}).EndOfList());
    R::StartRender();
  };
  SetAllocCtrl(1);
  // The request is consumed at the end of the render: frame one draws and then switches polygons
  // off, frame two draws none, and frame three ends by switching them on again.
  R::bToggleDrawRequest = 1;
  frame();
  EXPECT_EQ(Device().draws.size(), 1u) << "this render still draws";
  EXPECT_EQ(R::bDrawPolygons, 0);
  EXPECT_EQ(R::bToggleDrawRequest, 0);
  frame();
  EXPECT_EQ(Device().draws.size(), 1u) << "cleared and presented without polygons";
  EXPECT_EQ(Device().clears.size(), 2u);
  EXPECT_EQ(Device().PresentCount(), 2u);
  // The undrawn frame's vertices must be dropped as well; if they stayed, they would pile up until
  // drawing was switched back on. Either having no lists or having an emptied first list will do.
  EXPECT_TRUE(R::aListSets[0].lists.empty() || R::aListSets[0].lists.begin()->second->vertices.empty());
  R::bToggleDrawRequest = 1;
  frame();
  EXPECT_EQ(R::bDrawPolygons, 1);
}

TEST_F(FrameRenderTest, WithoutADeviceARenderDoesNothing) {
  RenderDevice* saved = g_pRenderDevice;
  g_pRenderDevice = nullptr;
  SetAllocCtrl(1);
  Feed(TaStream().Polygon({.listType = 0}).Strip({V(1), V(2), V(3)}).EndOfList());
  // Feeding the list has already raised its interrupt, so the record is emptied to leave just what
  // StartRender adds.
  fake_.interrupts.clear();
  R::StartRender();
  // Put back before the expectations, since the fixture's teardown runs whatever they find.
  g_pRenderDevice = saved;
  EXPECT_TRUE(fake_.interrupts.empty());
  // Three vertices were fed and are stored as five, the odd strip's two extra included. A render
  // that had run would have recycled them.
  EXPECT_EQ(OnlyList(0)->vertices.size(), 5u) << "nothing recycled";
}

TEST_F(FrameRenderTest, BuffersThatCannotBeMadeDrawNothing) {
  Device().bFailBuffers = true;
  // Init runs again after the failure is switched on, so the renderer has to make its buffers
  // under that condition. The frame is still presented, with no draws in it.
  R::Init();
  SetAllocCtrl(1);
  Feed(TaStream().Polygon({.listType = 0}).Strip({V(1), V(2), V(3)}).EndOfList());
  R::StartRender();
  EXPECT_TRUE(Device().draws.empty());
  EXPECT_EQ(Device().PresentCount(), 1u);
  Device().bFailBuffers = false;
}

// Space is handed out in windows of kRingChunkVertices, and the caller moves pWrite on by what it
// wrote. The trace below fills one window in two parts, touches a second, opens an oversized third
// and then runs out of room.
TEST(VertexRingTest, WindowsFollowOneAnotherAndDiscardWaitsForANewFrame) {
  gfx::RecordingDevice device;
  VertexBufferRing ring;
  // Four windows of 32-byte vertices. The size in bytes and uCapacity in vertices must describe
  // the same buffer.
  ring.pVertexBuffer = device.CreateVertexBuffer(4 * kRingChunkVertices * 32);
  ring.uCapacity = 4 * kRingChunkVertices;
  const auto at = [&](uint32_t vertex) {
    return reinterpret_cast<const ScreenVertex*>(ring.pVertexBuffer->Data()) + vertex;
  };
  R::uDepthFrame = 5;
  // Equal to the current frame, so the ring already counts as used in it and may not start over.
  ring.uLastUsedFrame = 5;

  ASSERT_TRUE(ring.Allocate(100));
  EXPECT_EQ(ring.uStart, 0u);
  EXPECT_EQ(ring.uLockEnd, kRingChunkVertices);
  EXPECT_EQ(ring.pWrite, at(0));
  // Without this step the ring would not know that 100 places are taken; the next allocation
  // starts where pWrite stands.
  ring.pWrite += 100;
  ASSERT_TRUE(ring.Allocate(kRingChunkVertices - 100)) << "fills the window exactly";
  EXPECT_EQ(ring.uStart, 100u);
  EXPECT_EQ(ring.pWrite, at(100));
  ring.pWrite += kRingChunkVertices - 100;
  ASSERT_TRUE(ring.Allocate(10)) << "the next window";
  EXPECT_EQ(ring.uStart, kRingChunkVertices);
  EXPECT_EQ(ring.uLockEnd, 2 * kRingChunkVertices);
  EXPECT_EQ(ring.pWrite, at(kRingChunkVertices));
  // Ten vertices of the second window were asked for, yet the next start moves to the window's
  // end, because closing a window gives up what is left of it.
  ring.Unlock();
  EXPECT_EQ(ring.uNext, 2 * kRingChunkVertices) << "the rest of a window is not reused";
  EXPECT_EQ(ring.uLockEnd, 0u);
  // 10000 is more than one window, so the locked range grows to fit the request instead of ending
  // at the usual boundary.
  ASSERT_TRUE(ring.Allocate(10000)) << "a window as large as the allocation";
  EXPECT_EQ(ring.uLockEnd, 2 * kRingChunkVertices + 10000);
  ring.Unlock();
  EXPECT_FALSE(ring.Allocate(kRingChunkVertices)) << "full, and used in this frame";
  // The buffer is as full as before; the new frame number alone permits the restart at 0.
  R::uDepthFrame = 6;
  ASSERT_TRUE(ring.Allocate(kRingChunkVertices)) << "restarted with discard";
  EXPECT_EQ(ring.uStart, 0u);
  EXPECT_EQ(ring.pWrite, at(0));
  ring.Unlock();
  EXPECT_FALSE(ring.Allocate(5 * kRingChunkVertices)) << "never more than the capacity";
  // The test created the buffer itself, so it gives it back. The frame number is static and
  // returns to 0 for the tests that follow.
  ring.pVertexBuffer->Release();
  R::uDepthFrame = 0;

  VertexBufferRing none;
  // The capacity is ample, so the refusal can come from the null buffer alone.
  none.uCapacity = kRingVertices;
  EXPECT_FALSE(none.Allocate(1)) << "a ring without a buffer refuses";
}

// Places are reserved for the whole list, but the last vertex is not written: five are allocated
// and four copied. The second upload therefore starts at 5 and not at 4.
TEST(VertexRingTest, UploadListCopiesAllButTheFinalRepeat) {
  gfx::RecordingDevice device;
  std::list<VertexBufferRing> rings;
  PolygonList list;
  // x carries the vertex's index, so the stored bytes show both which vertices arrived and where
  // they landed.
  for (int k = 0; k < 5; ++k) {
    ScreenVertex v{};
    v.x = static_cast<float>(k);
    list.vertices.push_back(v);
  }
  VertexBufferRing* ring = R::UploadList(list, nullptr, rings, &device);
  ASSERT_EQ(rings.size(), 1u) << "none to try: one is made";
  ASSERT_NE(ring->pVertexBuffer, nullptr);
  EXPECT_EQ(ring->uCapacity, kRingVertices);
  EXPECT_EQ(ring->uStart, 0u);
  // Passing the ring back in lets its open window go on being used, and no second ring is made.
  VertexBufferRing* again = R::UploadList(list, ring, rings, &device);
  EXPECT_EQ(again, ring);
  EXPECT_EQ(again->uStart, 5u);
  ring->Unlock();
  const auto* stored = reinterpret_cast<const ScreenVertex*>(ring->pVertexBuffer->Data());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(stored[5 + k].x, k);
  EXPECT_EQ(stored[9].x, 0.0f) << "the final repeat's slot is left";
  for (VertexBufferRing& r : rings) r.pVertexBuffer->Release();
}

// Leaving out the most extreme depth on each side keeps a single stray vertex from stretching the
// range. Of the four depths, 0.52 and 0.55 are the ones used.
TEST_F(TileRendererTest, TheDepthRangeComesFromTheSecondMostExtremeDepths) {
  R::UpdateDepthRange();  // resets the trackers
  PolygonList list;
  for (float z : {0.5f, 0.52f, 0.55f, 0.6f}) {
    ScreenVertex v{};
    v.z = z;
    list.AddVertex(v);
  }
  R::UpdateDepthRange();
  // 0.32 lies 0.2 below 0.52, and 0.74999 lies just under 0.2 above 0.55. The range is 0.42999
  // wide, and the scale of about 2.3024 maps that width to about 0.99.
  EXPECT_NEAR(R::fZMin, 0.32f, 1e-6);
  EXPECT_NEAR(R::fZMax, 0.74999f, 1e-6);
  EXPECT_NEAR(R::fZScale, 2.3024f, 1e-4);
  // After use the trackers return to values beyond ordinary depths, so that the next vertices
  // replace them and no old extreme lives on.
  EXPECT_EQ(R::fZLowest, 100000.0f);
  EXPECT_EQ(R::fZSecondHighest, -100000.0f);
}

TEST_F(FrameRenderTest, TextureWordsDescribeTheTexture) {
  struct Case {
    const char* name;
    uint32_t tsp, tcw, textControl;
    uint32_t width, height, format, flags, mipmapped, stride;
  };
  // Width is 8 << TSP bits 3 to 5 and height 8 << bits 0 to 2: 0x38 gives 1024 x 8. For the
  // mipmapped 0x0A the fields say 16 x 32, but the width is used for both. A stride is the
  // register times 32, so 5 gives 160, and it applies to neither the VQ nor the palette case.
  const Case cases[] = {
      {"8 x 8 1555 twiddled", 0x00, 0x00000000, 0, 8, 8, 0, E_TEX_TWIDDLED, 0, 0},
      {"1024 x 8", 0x38, 0x08000000, 0, 1024, 8, 1, E_TEX_TWIDDLED, 0, 0},
      {"mipmapped takes the width", 0x0A, 0x80000000, 0, 16, 16, 0, E_TEX_TWIDDLED, 1, 0},
      {"VQ", 0x09, 0x40000000, 0, 16, 16, 0, E_TEX_VQ | E_TEX_TWIDDLED, 0, 0},
      {"linear", 0x12, 0x0C000000, 0, 32, 32, 1, 0, 0, 0},
      {"linear mip bit ignored", 0x12, 0x8C000000, 0, 32, 32, 1, 0, 0, 0},
      {"stride", 0x18, 0x06000000, 5, 64, 8, 0, 0, 0, 160},
      {"the whole register as stride", 0x18, 0x06000000, 0x10005, 64, 8, 0, 0, 0, 0x10005 * 32},
      {"no stride with VQ", 0x18, 0x46000000, 5, 64, 8, 0, E_TEX_VQ, 0, 0},
      {"palette 4 stays twiddled", 0x09, 0x2C000000, 0, 16, 16, 5, E_TEX_TWIDDLED, 0, 0},
      {"palette 8 mipmapped", 0x09, 0xB6000000, 5, 16, 16, 6, E_TEX_TWIDDLED, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.registers[pvr::kTextControl] = c.textControl;
    // Cleared before each decode, so that a case expecting 0 is not satisfied, or failed, by the
    // stride of the case before it.
    g_TileTextureCache.SetStride(0);
    TextureDesc desc{};
    R::DecodeTextureWords({0x8, 0, c.tsp, c.tcw}, desc);
    EXPECT_EQ(desc.uWidth, c.width);
    EXPECT_EQ(desc.uHeight, c.height);
    EXPECT_EQ(desc.uPixelFormat, c.format);
    EXPECT_EQ(desc.uTexFlags, c.flags);
    EXPECT_EQ(desc.bMipmapped, c.mipmapped);
    // The TCW fills the upper half and the six size bits the lower one. Two sizes of the same TCW
    // therefore get different keys, while filter or blend bits in the TSP do not split a texture
    // in two.
    EXPECT_EQ(desc.uKey, static_cast<uint64_t>(c.tcw) << 32 | (c.tsp & 0x3F));
    EXPECT_EQ(g_TileTextureCache.uStrideWidth, c.stride);
  }
  g_TileTextureCache.SetStride(0);
}

}  // namespace
}  // namespace tile_test
