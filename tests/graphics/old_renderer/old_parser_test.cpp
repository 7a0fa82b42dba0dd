// The old renderer's parser: which array each list type feeds, the finished
// vertices and sprites, strip records, list control, and what a guest's
// stale or endless stream leaves behind.
#include <string>
#include <vector>

#include "graphics/tile_renderer/ta_hostile_corpus.h"
#include "old_renderer_fixture.h"

namespace old_test {
namespace {

using R = OldGfxRenderer;
using ta_blocks::Block;
using ta_blocks::SpriteCorners;
using ta_blocks::TaStream;
using ta_blocks::Vertex;
using tile_test::HostileCase;
using tile_test::V;

using Xs_t = std::vector<float>;
using Strips_t = std::vector<std::vector<uint32_t>>;

constexpr uint32_t kVertexPcw = 0xE0000000;
const Block kStrayVertex = {kVertexPcw | ta_blocks::kEndOfStrip, 0x41200000, 0x41200000, 0x3F000000};
const float kTriangle[9] = {1, 1, 0.5f, 2, 1, 0.5f, 1, 2, 0.5f};

TEST_F(OldRendererTest, OpaqueGoesToItsArrayEverythingElseToTheOther) {
  const SpriteCorners quad = {{1, 1, 0.5f}, {2, 1, 0.5f}, {2, 2, 0.5f}, 1, 2};
  struct Case {
    const char* name;
    TaStream stream;
    Xs_t opaque, trans;
    uint32_t vertices, opaqueStrips, transStrips;
  };
  const Case cases[] = {
      {"opaque", TaStream().Polygon({}).Strip({V(1), V(2), V(3)}), {1.5f, 2.5f, 3.5f}, {}, 3, 1, 0},
      {"translucent", TaStream().Polygon({.listType = 2}).Strip({V(1), V(2), V(3)}), {}, {1.5f, 2.5f, 3.5f}, 3, 0, 1},
      {"punch-through", TaStream().Polygon({.listType = 4}).Strip({V(1), V(2), V(3)}), {}, {1.5f, 2.5f, 3.5f}, 3, 0,
       1},
      // A modifier volume opens a translucent strip but adds no vertex, so
      // its strip is never counted.
      {"opaque modifier volume", TaStream().ModifierVolume(1).Triangle(kTriangle, true), {}, {}, 1, 0, 0},
      {"translucent modifier volume", TaStream().ModifierVolume(3).Triangle(kTriangle).Triangle(kTriangle, true), {},
       {}, 2, 0, 0},
      // One parameter, four vertices C, B, D, A.
      {"sprite", TaStream().Sprite(0, 0xFFFFFFFF, 0).Quad(quad), {2.5f, 2.5f, 1.5f, 1.5f}, {}, 1, 1, 0},
      {"translucent sprite", TaStream().Sprite(2, 0xFFFFFFFF, 0).Quad(quad), {}, {2.5f, 2.5f, 1.5f, 1.5f}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetOldRenderer();
    Feed(c.stream);
    EXPECT_EQ(Xs(R::opaqueStrips), c.opaque);
    EXPECT_EQ(Xs(R::transStrips), c.trans);
    EXPECT_EQ(R::uTaVertexCount, c.vertices);
    EXPECT_EQ(R::uTaPolygonCount, 1u);
    EXPECT_EQ(R::opaqueStrips.uCount, c.opaqueStrips);
    EXPECT_EQ(R::transStrips.uCount, c.transStrips);
  }
}

TEST_F(OldRendererTest, ComputeDepthMapsOneOverWIntoAFixedRange) {
  const float cases[][2] = {{0, 0.01f}, {0.5f, 0.255f}, {1, 0.5f}, {3, 0.99f}, {-1, 0.001f}, {1e30f, 0.99f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(R::ComputeDepth(c[0]), c[1]) << c[0];
}

TEST_F(OldRendererTest, VerticesGetPixelCentresDepthAndRhwOnce) {
  // 32-byte packed vertex, then a 64-byte textured float vertex whose
  // colours come in its second half.
  Vertex packed = {.x = 10, .y = 20, .z = 0.5f, .base = 0x80402010};
  Vertex floating = {.x = 30, .y = 40, .z = 0.25f, .u = 0.5f, .v = 0.75f};
  floating.baseArgb = {1, 1, 0, 0};
  floating.offsetArgb = {0, 0, 1, 0};
  Feed(TaStream().Polygon({}).Add(packed, true));
  Feed(TaStream().Polygon({.colorType = 1, .textured = true}).Add(floating, true));
  ASSERT_EQ(R::opaqueStrips.VertexCount(), 2u) << "the 64-byte vertex is stored once";
  EXPECT_EQ(R::uTaVertexCount, 2u);
  const ScreenVertex& a = R::aOpaqueVertices[0];
  EXPECT_FLOAT_EQ(a.x, 10.5f);
  EXPECT_FLOAT_EQ(a.y, 20.5f);
  EXPECT_FLOAT_EQ(a.z, 0.255f);
  EXPECT_FLOAT_EQ(a.rhw, 1.0f) << "the largest rhw (2) times 1/w";
  EXPECT_EQ(a.uDiffuse, 0x80402010u);
  EXPECT_EQ(a.uSpecular, 0u);
  const ScreenVertex& b = R::aOpaqueVertices[1];
  EXPECT_FLOAT_EQ(b.x, 30.5f);
  EXPECT_FLOAT_EQ(b.y, 40.5f);
  EXPECT_FLOAT_EQ(b.z, R::ComputeDepth(0.25f));
  EXPECT_FLOAT_EQ(b.rhw, 0.5f);
  EXPECT_EQ(b.uDiffuse, 0xFFFF0000u);
  EXPECT_EQ(b.uSpecular, 0x0000FF00u);
  EXPECT_FLOAT_EQ(b.u, 0.5f);
  EXPECT_FLOAT_EQ(b.v, 0.75f);
}

TEST_F(OldRendererTest, ASpriteIsWrittenCBDAWithItsBaseColourAndNoOffset) {
  const SpriteCorners quad = {.a = {10, 20, 1},
                              .b = {30, 20, 0.5f},
                              .c = {30, 40, 0.25f},
                              .dx = 10,
                              .dy = 40,
                              .au = 0,
                              .av = 0,
                              .bu = 1,
                              .bv = 0,
                              .cu = 1,
                              .cv = 0.5f};
  Feed(TaStream().Sprite(0, 0x80FF4020, 0x12345678).Quad(quad));
  ASSERT_EQ(R::opaqueStrips.VertexCount(), 4u);
  EXPECT_EQ(Strips(R::opaqueStrips), (Strips_t{{0, 4, 1}}));
  struct Expected {
    float x, y, z, u, v;
  };
  const Expected corners[4] = {
      {30.5f, 40.5f, R::ComputeDepth(0.25f), 1, 0.5f},  // C
      {30.5f, 20.5f, R::ComputeDepth(0.5f), 1, 0},      // B
      {10.5f, 40.5f, R::ComputeDepth(0.25f), 0, 0.5f},  // D: C's depth, (A.u, C.v)
      {10.5f, 20.5f, R::ComputeDepth(1), 0, 0},         // A
  };
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const ScreenVertex& v = R::aOpaqueVertices[k];
    EXPECT_FLOAT_EQ(v.x, corners[k].x);
    EXPECT_FLOAT_EQ(v.y, corners[k].y);
    EXPECT_FLOAT_EQ(v.z, corners[k].z);
    EXPECT_FLOAT_EQ(v.rhw, 2.0f) << "the largest rhw, not scaled";
    EXPECT_FLOAT_EQ(v.u, corners[k].u);
    EXPECT_FLOAT_EQ(v.v, corners[k].v);
    EXPECT_EQ(v.uDiffuse, 0x80FF4020u);
    EXPECT_EQ(v.uSpecular, 0u);
  }
}

TEST_F(OldRendererTest, StripRecords) {
  struct Case {
    const char* name;
    TaStream stream;
    Strips_t opaque, trans;
  };
  const Case cases[] = {
      // The second strip of a polygon has no header: it is drawn with the
      // states of the strip before.
      {"a strip ending inside a polygon",
       TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).Strip({V(4), V(5), V(6)}),
       {{0, 3, 1}, {3, 6, 0}},
       {}},
      // The modifier volume's empty strip gives its record to the polygon.
      {"an empty translucent strip's record is reused",
       TaStream().ModifierVolume(3).Triangle(kTriangle, true).EndOfList().Polygon({.listType = 2}).Strip(
           {V(1), V(2), V(3)}),
       {},
       {{0, 3, 1}}},
      {"an empty opaque strip is counted",
       TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).Polygon({}).Add(V(4), true),
       {{0, 3, 1}, {3, 4, 1}},
       {}},
      // A header inside a strip starts over where the last strip ended.
      {"a header before the end of a strip",
       TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).Add(V(7)).Polygon({}).Strip({V(4), V(5), V(6)}),
       {{0, 3, 1}, {3, 6, 1}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetOldRenderer();
    SetAllocCtrl(0x00111111);
    Feed(c.stream);
    EXPECT_EQ(Strips(R::opaqueStrips), c.opaque);
    EXPECT_EQ(Strips(R::transStrips), c.trans);
  }
}

TEST_F(OldRendererTest, ListInitRewindsEverything) {
  SetAllocCtrl(0x00000011);
  Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).EndOfList());
  Feed(TaStream().Polygon({.listType = 1}));
  Feed(TaStream().Polygon({.listType = 2}).Strip({V(4), V(5), V(6)}).Add(V(7)));
  EXPECT_EQ(fake_.hostCallsBegun, 1) << "the first block opened the set";
  R::ListInit();
  EXPECT_TRUE(R::bListSetOpen);
  EXPECT_EQ(fake_.hostCallsBegun, 3) << "an empty bracket for the open set, then the rewind's";
  EXPECT_EQ(fake_.hostCallsEnded, 3);
  EXPECT_EQ(R::opaqueStrips.uCount, 0u);
  EXPECT_EQ(R::transStrips.uCount, 0u);
  EXPECT_EQ(R::opaqueStrips.pWrite, R::aOpaqueVertices);
  EXPECT_EQ(R::transStrips.pWrite, R::aTransVertices);
  EXPECT_EQ(R::pWriteVertex, R::aOpaqueVertices);
  EXPECT_EQ(R::uTaVertexCount, 0u);
  EXPECT_EQ(R::uTaPolygonCount, 0u);
  EXPECT_EQ(R::uRenderFlags, 0u);
  EXPECT_EQ(R::uListDoneMask, 0u);
  EXPECT_EQ(R::pfnConvertVertex, nullptr);
  // The next polygon fills from the start again.
  Feed(TaStream().Polygon({.listType = 2}).Strip({V(8), V(9), V(10)}));
  EXPECT_EQ(Xs(R::transStrips), (Xs_t{8.5f, 9.5f, 10.5f}));
  EXPECT_EQ(Strips(R::transStrips), (Strips_t{{0, 3, 1}}));

  R::SoftReset();
  EXPECT_FALSE(R::bListSetOpen);
  EXPECT_EQ(fake_.hostCallsBegun, 4);
  R::SoftReset();
  EXPECT_EQ(fake_.hostCallsBegun, 4) << "no bracket without an open set";
  R::ListCont();
  EXPECT_TRUE(R::bListSetOpen) << "ListCont opens a set when none is";
}

// What a stale converter would write: vertices or second halves after the
// list that fed them is gone. Each case ends with the arrays a clean run of
// its first part gives.
TEST_F(OldRendererTest, StaleVerticesAndSecondHalvesLeaveBothArraysUnchanged) {
  const auto half = tile_test::Halves({.colorType = 1, .textured = true}, V(1));
  TaStream sprite;
  sprite.Sprite(0, 0xFFFFFFFF, 0).Quad({{1, 1, 0.5f}, {2, 1, 0.5f}, {2, 2, 0.5f}, 1, 2});
  TaStream opaque;
  opaque.Polygon({}).Strip({V(1), V(2), V(3)}).Add(V(4)).Add(V(5));
  tile_test::Script base;
  base << opaque;
  struct Case {
    std::string name;
    tile_test::Script script;
    Strips_t opaqueStrips;
    uint32_t opaqueVertices;
  };
  std::vector<Case> cases;
  // End of list makes the list type -1: the open opaque strip must not end
  // in the translucent array, nor take more vertices.
  cases.push_back({"after the end of list", tile_test::Script(base) << TaStream().EndOfList() << kStrayVertex
                                                                        << kStrayVertex << TaStream().EndOfList(),
                   {{0, 3, 1}}, 3});
  for (Hook hook : {Hook::kListInit, Hook::kSoftReset}) {
    const std::string after = hook == Hook::kListInit ? " after ListInit" : " after SoftReset";
    cases.push_back({"a 64-byte vertex's second half" + after,
                     tile_test::Script() << TaStream().Polygon({.colorType = 1, .textured = true}) << half[0]
                                         << hook << half[1] << kStrayVertex,
                     {}, 0});
    cases.push_back({"a sprite's second half" + after,
                     tile_test::Script() << sprite.Blocks()[0] << sprite.Blocks()[1] << hook << sprite.Blocks()[2]
                                         << kStrayVertex,
                     {}, 0});
    cases.push_back({"vertices" + after, tile_test::Script(base) << hook << kStrayVertex << kStrayVertex, {}, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetOldRenderer();
    SetAllocCtrl(0x00111111);
    Run(c.script.steps);
    EXPECT_EQ(Strips(R::opaqueStrips), c.opaqueStrips);
    EXPECT_EQ(R::opaqueStrips.VertexCount(), c.opaqueVertices);
    EXPECT_EQ(Strips(R::transStrips), Strips_t{});
    EXPECT_EQ(R::transStrips.VertexCount(), 0u);
    EXPECT_EQ(R::pfnConvertVertex, nullptr);
  }
}

// Counts the guest controls may pass the arrays: what does not fit is
// dropped until the next ListInit, and what fitted stays. The arrays are
// ordinary statics and heap, so the sanitizer build sees any store past
// them.
TEST_F(OldRendererTest, FullArraysDropWhatDoesNotFitUntilTheNextListInit) {
  struct Case {
    const char* name;
    uint32_t listType;
    bool sprites;
    uint32_t perStrip, strips;
    uint32_t keptStrips, keptVertices, lastLength;
  };
  const Case cases[] = {
      {"25,000 strips of 4: the records run out", 0, false, 4, 25000, R::kMaxStrips, 80000, 4},
      {"10,000 strips of 10: the vertices run out", 2, false, 10, 10000, 9000, R::kMaxVertices, 10},
      {"25,000 sprites", 2, true, 4, 25000, R::kMaxStrips, 80000, 4},
      // The strip that filled the array ends with what it was given.
      {"a strip of 100,000", 0, false, 100000, 1, 1, R::kMaxVertices, R::kMaxVertices},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetOldRenderer();
    TaStream stream;
    if (c.sprites) {
      stream.Sprite(c.listType, 0xFFFFFFFF, 0);
      for (uint32_t s = 0; s < c.strips; ++s) stream.Quad({{1, 1, 0.5f}, {2, 1, 0.5f}, {2, 2, 0.5f}, 1, 2});
    } else {
      stream.Polygon({.listType = c.listType});
      for (uint32_t s = 0; s < c.strips; ++s)
        for (uint32_t k = 0; k < c.perStrip; ++k) stream.Add(V(static_cast<float>(k)), k + 1 == c.perStrip);
    }
    Feed(stream);
    const R::StripArray& strips = c.listType == 0 ? R::opaqueStrips : R::transStrips;
    EXPECT_EQ(R::uTaVertexCount, c.sprites ? c.strips : c.strips * c.perStrip) << "every parameter counts";
    EXPECT_EQ(strips.uCount, c.keptStrips);
    EXPECT_EQ(strips.VertexCount(), c.keptVertices);
    EXPECT_TRUE(strips.bFull);
    const StripRecord& last = strips.pStrips[c.keptStrips - 1];
    EXPECT_EQ(last.uEndVertex, c.keptVertices);
    EXPECT_EQ(last.uEndVertex - last.uFirstVertex, c.lastLength);
    // A further strip is dropped too, even one that would fit.
    Feed(TaStream().Polygon({.listType = c.listType}).Strip({V(1), V(2), V(3)}));
    EXPECT_EQ(strips.uCount, c.keptStrips);
    R::ListInit();
    Feed(TaStream().Polygon({.listType = c.listType}).Strip({V(1), V(2), V(3)}));
    EXPECT_EQ(Strips(strips), (Strips_t{{0, 3, 1}}));
  }
}

// The tile renderer's hostile corpus through this parser: both arrays and
// their records stay inside their bounds, and the interrupts are the same.
TEST_F(OldRendererTest, TheHostileCorpusIsParsedSafely) {
  for (const HostileCase& c : tile_test::Corpus()) {
    SCOPED_TRACE(c.name);
    ResetOldRenderer();
    fake_ = {};
    SetAllocCtrl(0x00111111);
    if (c.name.find("render") != std::string::npos) SetAllocCtrl(0x00000001);
    Run(c.script.steps);
    EXPECT_EQ(fake_.interrupts, c.interrupts);
    EXPECT_EQ(R::uTaPolygonCount, c.polygons);
    // List types 5-7 have no list of their own here: they are drawn with
    // the translucent strips, so their vertices count.
    if (c.name != "list types 5-7") {
      EXPECT_EQ(R::uTaVertexCount, c.vertices);
    }
    for (const R::StripArray* strips : {&R::opaqueStrips, &R::transStrips}) {
      ASSERT_LE(strips->VertexCount(), R::kMaxVertices);
      ASSERT_LE(strips->uCount, R::kMaxStrips);
      for (uint32_t k = 0; k < strips->uCount; ++k) {
        EXPECT_LE(strips->pStrips[k].uFirstVertex, strips->pStrips[k].uEndVertex);
        EXPECT_LE(strips->pStrips[k].uEndVertex, strips->VertexCount());
      }
    }
  }
}

}  // namespace
}  // namespace old_test
