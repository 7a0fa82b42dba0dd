// The parameter stream through WriteTaFifo: list sets, headers and their
// lists, 64-byte parameters, sprites, end of list with its interrupts and the
// render, and the list-control hooks.
#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/sse_control.h"
#include "tile_renderer_fixture.h"

namespace tile_test {
namespace {

using R = TileRenderer;
using ta_blocks::PolygonMode;
using ta_blocks::TaStream;
using ta_blocks::Vertex;

// Each of the low hex digits of TA_ALLOC_CTRL stands for a list type, with type 0 lowest; under
// this value only type 0 must end to complete a set.
constexpr uint32_t kOpaqueOnly = 0x00000001;
constexpr uint32_t kRenderDone = 2;

Vertex V(float x, float z = 0.5f) { return {.x = x, .y = x, .z = z}; }

// One whole list of a type: a modifier volume for types 1 and 3, else a
// polygon strip.
TaStream& AddList(TaStream& stream, uint32_t type) {
  if (type == 1 || type == 3) {
    const float triangle[9] = {1, 1, 0.5f, 2, 1, 0.5f, 1, 2, 0.5f};
    return stream.ModifierVolume(type).Triangle(triangle, true).EndOfList();
  }
  return stream.Polygon({.listType = type}).Strip({V(1), V(2), V(3)}).EndOfList();
}

TEST_F(TileRendererTest, AFirstBlockOpensAListSetByItself) {
  // A stale count, to show that opening the set clears it: 3 is expected, not 102.
  R::uTaVertexCount = 99;
  ASSERT_FALSE(R::bListSetOpen);
  Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3)}));
  EXPECT_TRUE(R::bListSetOpen);
  EXPECT_EQ(R::uTaPolygonCount, 1u);
  EXPECT_EQ(R::uTaVertexCount, 3u);
  EXPECT_EQ(R::iListType, 0);
  EXPECT_EQ(OnlyList(0)->vertices.size(), 5u);
}

TEST_F(TileRendererTest, TheRenderRunsOnceBothTheListsAndTheRequestAreIn) {
  struct Case {
    const char* name;
    bool startFirst;
    std::vector<uint32_t> interruptsAtStart, interruptsAtEnd;
    int rendersAtStart;
  };
  const Case cases[] = {
      // Early: the guest hears "done" at once; the render follows its list.
      {"start render first", true, {kRenderDone}, {kRenderDone, 7, kRenderDone}, 0},
      {"end of list first", false, {7, kRenderDone}, {7, kRenderDone}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTileRenderer();
    fake_ = {};
    SetAllocCtrl(kOpaqueOnly);
    Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3)}));
    if (c.startFirst) {
      // The set is not complete yet, so the request is only recorded, though interrupt 2 is raised
      // at once. The end of list fed further down raises 7, runs the render and raises 2 again.
      R::StartRender();
    } else {
      Feed(TaStream().EndOfList());
      EXPECT_EQ(fake_.renders, 0);
      R::StartRender();
    }
    EXPECT_EQ(fake_.interrupts, c.interruptsAtStart);
    EXPECT_EQ(fake_.renders, c.rendersAtStart);
    if (c.startFirst) Feed(TaStream().EndOfList());
    EXPECT_EQ(fake_.interrupts, c.interruptsAtEnd);
    EXPECT_EQ(fake_.renders, 1);
    EXPECT_FALSE(R::bListSetOpen) << "the render closed the set";
    EXPECT_EQ(R::uDepthFrame, 1u);
    EXPECT_TRUE(OnlyList(0)->vertices.empty()) << "the render emptied the list";
  }
}

TEST_F(TileRendererTest, ARenderIntoUnshownMemoryLeavesTheSetOpen) {
  SetAllocCtrl(kOpaqueOnly);
  fake_.registers[0x005F8060] = 0x01000000;  // FB_W_SOF1
  Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).EndOfList());
  R::StartRender();
  EXPECT_EQ(fake_.renders, 1);
  EXPECT_TRUE(R::bListSetOpen);
  // This render draws but does not close the set, so both render flags are still up afterwards.
  EXPECT_EQ(R::uRenderFlags, R::E_RENDER_LISTS_COMPLETE | R::E_RENDER_REQUESTED);
}

TEST_F(TileRendererTest, EachListTypeRaisesItsInterruptAtItsEnd) {
  const uint32_t codes[] = {7, 8, 9, 10, 21};
  // The type field has three bits, so 5 to 7 can arrive as well; they end like other lists but
  // raise no interrupt and set no done bit.
  for (uint32_t type = 0; type < 8; ++type) {
    ResetTileRenderer();
    fake_ = {};
    // A different frame number per type shows that the stamp comes from this run's list end.
    fake_.frame = 40 + type;
    TaStream stream;
    Feed(AddList(stream, type));
    if (type < 5) {
      EXPECT_EQ(fake_.interrupts, std::vector<uint32_t>{codes[type]}) << "type " << type;
      EXPECT_EQ(R::uListDoneMask, 1u << type);
      EXPECT_EQ(R::uLastListEndFrame, 40 + type);
    } else {
      EXPECT_TRUE(fake_.interrupts.empty()) << "type " << type;
      EXPECT_EQ(R::uListDoneMask, 0u);
      EXPECT_EQ(StoredVertices(), 0u) << "type " << type << " names no list set";
    }
    EXPECT_EQ(R::iListType, -1);
    EXPECT_TRUE(g_bTaNewList);
  }
}

TEST_F(TileRendererTest, TheSetIsCompleteWhenEveryEnabledListHasEnded) {
  struct Case {
    uint32_t allocCtrl;
    std::vector<uint32_t> listTypes;  // ended in this order
    bool complete;
  };
  // A digit of 1, 2 or 3 enables its list alike, so 0x00012030 asks for types 1, 3 and 4, and
  // ending 1 and 3 alone is not enough. Order does not matter, and ending a list that is not
  // enabled, as type 2 under 0x00000003, completes nothing.
  const Case cases[] = {
      {0x00000001, {0}, true},
      {0x00000002, {0}, true},
      {0x00000003, {2}, false},
      {0x00000101, {0}, false},
      {0x00000101, {0, 2}, true},
      {0x00000101, {2, 0}, true},
      {0x00020000, {4}, true},
      {0x00012030, {1, 3}, false},
      {0x00012030, {3, 1, 4}, true},
      {0x00111111, {0, 1, 2, 3, 4}, true},
      {0x00111111, {0, 1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    ResetTileRenderer();
    fake_ = {};
    SetAllocCtrl(c.allocCtrl);
    TaStream stream;
    for (uint32_t type : c.listTypes) AddList(stream, type);
    Feed(stream);
    EXPECT_EQ((R::uRenderFlags & R::E_RENDER_LISTS_COMPLETE) != 0, c.complete)
        << std::hex << "TA_ALLOC_CTRL " << c.allocCtrl << " lists " << c.listTypes.size();
    if (c.complete) {
      EXPECT_EQ(R::uListDoneMask, 0u);
    }
  }
}

TEST_F(TileRendererTest, A64ByteVertexCountsOnceWithItsFirstHalfsStripEnd) {
  // The second half's first word is the base alpha; 1.0f has bit 28 set,
  // which must not end the strip.
  ASSERT_TRUE(std::bit_cast<uint32_t>(1.0f) & ta_blocks::kEndOfStrip);
  Vertex a = V(1), b = V(2), c = V(3);
  for (Vertex* v : {&a, &b, &c}) v->baseArgb = {1.0f, 0.5f, 0.25f, 0.0f};
  Feed(TaStream().Polygon({.colorType = 1, .textured = true}).Add(a).Add(b).Add(c, true));
  EXPECT_EQ(R::uTaVertexCount, 3u);
  const PolygonList* list = OnlyList(0);
  EXPECT_EQ(Xs(*list), (std::vector<float>{1.5f, 2.5f, 3.5f, 3.5f, 3.5f}));
  // Each channel is multiplied by 255 and cut down: 0.5 gives 127.5, so 0x7F, and 0.25 gives
  // 63.75, so 0x3F.
  EXPECT_EQ(list->vertices[0].uDiffuse, 0xFF7F3F00u);
  EXPECT_EQ(R::uParamState, R::kParamNew);
}

TEST_F(TileRendererTest, ASpriteAddsCDBAWithItsOwnColours) {
  // A, B and C come with a depth, D with x and y only. D gets C's depth, and texture coordinates
  // that complete the parallelogram: A + C - B is 0 + 1 - 1 = 0 for u and 0 + 2 - 0 = 2 for v.
  ta_blocks::SpriteCorners q = {{10, 20, 0.5f}, {30, 20, 0.5f}, {30, 40, 0.25f}, 10, 40};
  q.au = 0.0f, q.av = 0.0f, q.bu = 1.0f, q.bv = 0.0f, q.cu = 1.0f, q.cv = 2.0f;
  Feed(TaStream().Sprite(2, 0x80FF0000, 0x00000010).Quad(q));
  EXPECT_EQ(R::uTaPolygonCount, 1u);
  EXPECT_EQ(R::uTaVertexCount, 0u) << "a sprite adds no vertex count";
  const PolygonList* list = OnlyList(2);
  ASSERT_EQ(list->vertices.size(), 5u) << "four corners and one repeat";
  // C, D, B, A is the strip order that covers the quad with two triangles; an even strip needs one
  // repeat, so A comes twice.
  const char expected[] = "CDBAA";
  const float xs[] = {30.5f, 10.5f, 30.5f, 10.5f, 10.5f};
  const float ys[] = {40.5f, 40.5f, 20.5f, 20.5f, 20.5f};
  const float us[] = {1, 0, 1, 0, 0};
  const float vs[] = {2, 2, 0, 0, 0};
  for (int k = 0; k < 5; ++k) {
    const ScreenVertex& v = list->vertices[k];
    SCOPED_TRACE(std::string(1, expected[k]));
    EXPECT_EQ(v.x, xs[k]);
    EXPECT_EQ(v.y, ys[k]);
    EXPECT_EQ(v.u, us[k]);
    EXPECT_EQ(v.v, vs[k]);
    EXPECT_EQ(v.uDiffuse, 0x80FF0000u);
    EXPECT_EQ(v.uSpecular, 0x00000010u);
  }
  EXPECT_EQ(list->vertices[1].z, list->vertices[0].z) << "D takes C's depth";
  EXPECT_NE(list->vertices[2].z, list->vertices[0].z);
  EXPECT_EQ(list->fDepthKey, 0.5f);
}

TEST_F(TileRendererTest, AnIntensityHeadersSecondHalfIsTakenWhateverItsPcwSays) {
  // Words that would read as an end of list, a header or a vertex.
  for (uint32_t alpha : {0x00000000u, 0x80000000u, 0xF0000000u, std::bit_cast<uint32_t>(1.0f)}) {
    ResetTileRenderer();
    fake_ = {};
    TaStream stream;
    stream.Polygon({.colorType = 2, .offset = true}).Strip({V(1), V(2), V(3)});
    std::vector<ta_blocks::Block> blocks = stream.Blocks();
    // The header takes two blocks, and word 0 of the second is the face alpha, so the parser has
    // to know from its state, not from the word, what the block is.
    blocks[1][0] = alpha;
    blocks[1][1] = std::bit_cast<uint32_t>(0.5f);  // face red
    for (const ta_blocks::Block& block : blocks) Feed(block);
    EXPECT_TRUE(fake_.interrupts.empty());
    EXPECT_EQ(R::iListType, 0);
    EXPECT_EQ(R::uTaPolygonCount, 1u);
    // Compared as bits, because as a float 0x80000000 is minus zero and equals plain zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(R::aFaceColor[3]), alpha);
    EXPECT_EQ(R::uTaVertexCount, 3u);
    const PolygonList* list = OnlyList(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->vertices.size(), 5u);
    EXPECT_EQ((list->vertices[0].uDiffuse >> 16) & 0xFF, 0x7Fu) << "red from the second half";
  }
}

TEST_F(TileRendererTest, HeadersWithTheSameFourWordsFeedOneList) {
  TaStream stream;
  for (int k = 0; k < 3; ++k) stream.Polygon({.textured = true}, 0x10, 0x20, 0x30).Strip({V(1), V(2), V(3)});
  stream.Polygon({.textured = true}, 0x10, 0x21, 0x30).Strip({V(4), V(5), V(6)});
  Feed(stream);
  ASSERT_EQ(ListCount(0), 2u);
  // Nine vertices, two repeats at each of three strip ends and two joins make 17. A single
  // differing bit in the third word sends the last strip to a list of its own.
  EXPECT_EQ(R::aListSets[0].lists.at({0x80000008, 0x10, 0x20, 0x30})->vertices.size(), 3u * 3 + 3 * 2 + 2);
  EXPECT_EQ(R::uTaPolygonCount, 4u);
}

TEST_F(TileRendererTest, StripsArriveJoinedThroughTheParser) {
  Feed(TaStream().Polygon({}).Strip({V('a'), V('b'), V('c')}).Strip({V('d'), V('e'), V('f'), V('g')}));
  std::string order;
  for (float x : Xs(*OnlyList(0))) order += static_cast<char>(x - 0.5f);
  EXPECT_EQ(order, "abcccddefgg");
}

TEST_F(TileRendererTest, ModifierVolumesCountButAddNoVertex) {
  const float triangle[9] = {1, 1, 5.0f, 2, 1, 5.0f, 1, 2, 5.0f};
  Feed(TaStream().Polygon({}).Strip({V(1, 0.4f), V(2, 0.6f), V(3, 0.5f)}).EndOfList());
  const float trackers[4] = {R::fZLowest, R::fZSecondLowest, R::fZSecondHighest, R::fZHighest};
  // Depth 5.0 is far above the strip's 0.4 to 0.6, so it would move the trackers if it reached
  // them. Each triangle adds one to the vertex count, 3 + 2 = 5, and nothing to the list.
  Feed(TaStream().ModifierVolume(1).Triangle(triangle).Triangle(triangle, true).EndOfList());
  EXPECT_EQ(R::uTaVertexCount, 5u);
  EXPECT_EQ(R::uTaPolygonCount, 2u);
  EXPECT_EQ(fake_.interrupts, (std::vector<uint32_t>{7, 8}));
  EXPECT_TRUE(OnlyList(1)->vertices.empty());
  const float after[4] = {R::fZLowest, R::fZSecondLowest, R::fZSecondHighest, R::fZHighest};
  EXPECT_EQ(std::memcmp(trackers, after, sizeof after), 0) << "the depth range is the drawn lists' alone";
}

// STARTRENDER has come while the translucent list is still open: a hook
// that starts the lists again or drops them first renders what arrived
// (the guest had its render-done at STARTRENDER: no second one), then does
// its own work; ListCont on an open set keeps the request pending.
TEST_F(TileRendererTest, ListControlOpensClosesAndClearsTheSet) {
  enum What { kOpen = 1, kCounters = 2, kFlags = 4, kMask = 8 };
  struct Case {
    const char* name;
    bool openBefore;
    Hook hook;
    bool openAfter;
    int kept;  // What the hook leaves as it was
    bool rendered;
  };
  // ListCont on an open set clears the render flags but not bRenderPending, which is what keeps
  // the request alive. ListCont on a closed set starts afresh like ListInit. SoftReset on a closed
  // set neither renders nor clears the counters, flags or mask, though it still detaches the
  // parser.
  const Case cases[] = {
      {"ListInit on an open set", true, Hook::kListInit, true, 0, true},
      {"ListInit on a closed set", false, Hook::kListInit, true, 0, true},
      {"ListCont on an open set", true, Hook::kListCont, true, kCounters | kMask, false},
      {"ListCont on a closed set", false, Hook::kListCont, true, 0, true},
      {"SoftReset on an open set", true, Hook::kSoftReset, false, 0, true},
      {"SoftReset on a closed set", false, Hook::kSoftReset, false, kCounters | kFlags | kMask, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTileRenderer();
    fake_ = {};
    SetAllocCtrl(0x00000101);
    // Type 0 has ended and type 2 is open with one vertex, so the set is incomplete when
    // StartRender comes. Four vertices arrive and six are stored: 3 + 2 repeats + 1.
    Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).EndOfList().Polygon({.listType = 2}).Add(V(4)));
    R::StartRender();
    // Forced directly, so that the closed cases differ from the open ones in this flag alone.
    R::bListSetOpen = c.openBefore;
    ASSERT_EQ(R::uRenderFlags, R::E_RENDER_REQUESTED);
    ASSERT_EQ(R::uListDoneMask, 1u);
    ASSERT_NE(R::pCurrentList, nullptr);
    ASSERT_TRUE(R::bRenderPending);
    ASSERT_EQ(fake_.interrupts, (std::vector<uint32_t>{7, kRenderDone}));
    // Lowered by hand so that the check below shows the hook raising it.
    g_bTaNewList = false;

    Call(c.hook);
    EXPECT_EQ(fake_.renders, c.rendered ? 1 : 0);
    EXPECT_EQ(R::bRenderPending, !c.rendered) << "the request is pending until drawn";
    EXPECT_EQ(fake_.interrupts, (std::vector<uint32_t>{7, kRenderDone})) << "no second render-done";
    EXPECT_EQ(StoredVertices(), c.rendered ? 0u : 6u);
    EXPECT_EQ(R::bListSetOpen, c.openAfter);
    EXPECT_TRUE(g_bTaNewList);
    EXPECT_EQ(R::uTaVertexCount == 4 && R::uTaPolygonCount == 2, (c.kept & kCounters) != 0);
    EXPECT_EQ(R::uRenderFlags != 0, (c.kept & kFlags) != 0);
    EXPECT_EQ(R::uListDoneMask != 0, (c.kept & kMask) != 0);
    if (c.hook != Hook::kListCont || !c.openBefore) {
      EXPECT_EQ(R::pCurrentList, nullptr);
      EXPECT_EQ(R::pfnDecodeVertex, nullptr) << "the decoder goes with the list";
    }
  }
}

// A guest that enables the opaque modifier-volume list but never sends it:
// each frame is drawn when the next one's lists begin, the guest hears
// render-done once per frame, and the lists hold one frame at a time.
TEST_F(TileRendererTest, AFrameWhoseSetNeverCompletesIsDrawnAtTheNextListInit) {
  SetAllocCtrl(0x00000011);
  for (int frame = 0; frame < 50; ++frame) {
    SCOPED_TRACE(frame);
    // Cleared before ListInit, so a render-done raised by the late render would show up in the
    // check at the frame's end.
    fake_.interrupts.clear();
    R::ListInit();
    // The first ListInit has nothing to draw, and each later one draws the frame before it, so
    // frame n has seen n renders.
    EXPECT_EQ(fake_.renders, frame);
    EXPECT_EQ(StoredVertices(), 0u);
    Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3), V(4)}).EndOfList());
    R::StartRender();
    EXPECT_EQ(fake_.interrupts, (std::vector<uint32_t>{7, kRenderDone}));
    EXPECT_EQ(StoredVertices(), 5u);
    EXPECT_EQ(ListCount(0), 1u);
  }
  // ListCont continues the lists and keeps the request: both parts are drawn.
  R::ListCont();
  Feed(TaStream().Polygon({}).Strip({V(5), V(6), V(7)}).EndOfList());
  EXPECT_EQ(fake_.renders, 49);
  const size_t vertices = OnlyList(0)->vertices.size();
  std::vector<gfx::RecordedDraw>& draws = Device().draws;
  draws.clear();
  R::SoftReset();
  EXPECT_EQ(fake_.renders, 50);
  ASSERT_FALSE(draws.empty());
  // 5 were left from the last frame, then come one join and 3 vertices with two repeats. The draw
  // takes one fewer, 10.
  EXPECT_EQ(vertices, 11u);
  EXPECT_EQ(draws.back().uVertexCount, vertices - 1) << "the list as it stood";
  EXPECT_FALSE(R::bRenderPending);
  // A set that completes keeps the usual order: the render at its end.
  SetAllocCtrl(0x00000001);
  R::ListInit();
  // The request comes first and the end of list completes the set, so the render runs there and
  // the next ListInit has nothing pending.
  R::StartRender();
  Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).EndOfList());
  EXPECT_EQ(fake_.renders, 51);
  EXPECT_FALSE(R::bRenderPending);
  R::ListInit();
  EXPECT_EQ(fake_.renders, 51);
}

// Lists that no render took are emptied at the next ListInit: a guest that
// never writes STARTRENDER does not grow them.
TEST_F(TileRendererTest, ListsNoRenderTookAreRecycledAtTheNextListInit) {
  SetAllocCtrl(0x00000001);
  for (int frame = 0; frame < 20; ++frame) {
    R::ListInit();
    EXPECT_EQ(StoredVertices(), 0u) << frame;
    Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3), V(4)}).EndOfList());
    // Left without an end of list: ListInit must also empty a list that is still being filled.
    // Each frame leaves 5 + 5 = 10, and only the last frame's remain.
    Feed(TaStream().Polygon({.listType = 2}).Strip({V(1), V(2), V(3)}));
  }
  EXPECT_EQ(fake_.renders, 0);
  EXPECT_EQ(StoredVertices(), 10u);
}

// A stream whose depths and colours round differently toward zero.
TaStream RoundingStream() {
  // The fixed seed makes both calls build the same stream. The braces below also fix the order of
  // the draws, as an initialiser list is evaluated left to right.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  TaStream stream;
  stream.Polygon({.colorType = 1, .textured = true});
  for (int k = 0; k < 200; ++k) {
    Vertex v = {.x = unit(random) * 640, .y = unit(random) * 480, .z = unit(random) * 3 - 1};
    v.baseArgb = {unit(random), unit(random), unit(random), unit(random)};
    stream.Add(v, k % 5 == 4);
  }
  stream.Polygon({.colorType = 2, .textured = true, .offset = true}, 0, 0, 0, {0.3f, 0.7f, 0.9f, 0.1f},
                 {0.6f, 0.2f, 0.4f, 0.8f});
  // 200 is not a multiple of 3, so the last two vertices leave a strip unended when the list
  // closes.
  for (int k = 0; k < 200; ++k) {
    Vertex v = {.x = unit(random), .y = unit(random), .z = unit(random)};
    v.baseIntensity = unit(random);
    v.offsetIntensity = unit(random);
    stream.Add(v, k % 3 == 2);
  }
  return stream.EndOfList();
}

std::vector<ScreenVertex> AllVertices() {
  std::vector<ScreenVertex> all;
  // Walks the sets in order and the keys in map order, so two runs over the same stream can be
  // compared entry by entry.
  for (const PolygonListSet& set : R::aListSets)
    for (const auto& [key, list] : set.lists) all.insert(all.end(), list->vertices.begin(), list->vertices.end());
  return all;
}

TEST_F(TileRendererTest, AGuestRoundingTowardZeroGetsTheSameVertices) {
  fake_.maxVertexW = 3.0f;
  R::fZScale = 0.7f;  // a scale that does not multiply exactly
  const float scale = R::fZScale;
  Feed(RoundingStream());
  const std::vector<ScreenVertex> nearest = AllVertices();
  ASSERT_FALSE(nearest.empty());

  ResetTileRenderer();
  // Set again after the reset, so that both runs start from the same scale.
  R::fZScale = scale;
  // Built before the rounding mode changes; otherwise the inputs themselves could be rounded
  // differently and the runs could not be compared.
  const TaStream stream = RoundingStream();
  // 0x7F80 is 0x6000, both rounding bits, which means toward zero, plus 0x1F80, which masks the
  // exceptions.
  constexpr uint32_t kTruncate = 0x7F80;
  constexpr uint32_t kExceptionFlags = 0x3F;  // sticky status, not control
  const uint32_t saved = host::ReadSseControl();
  host::LoadSseControl(kTruncate);
  Feed(stream);
  const uint32_t after = host::ReadSseControl();
  // Restored before the first check, so the compare and later tests run in the saved mode.
  host::LoadSseControl(saved);
  EXPECT_EQ(after & ~kExceptionFlags, kTruncate) << "the guest's word is back in force";
  const std::vector<ScreenVertex> truncated = AllVertices();
  ASSERT_EQ(truncated.size(), nearest.size());
  EXPECT_EQ(std::memcmp(truncated.data(), nearest.data(), nearest.size() * sizeof(ScreenVertex)), 0);
}

}  // namespace
}  // namespace tile_test
