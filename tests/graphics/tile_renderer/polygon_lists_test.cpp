// Lists on their own: finishing a vertex, the depth trackers, strip joins,
// keys and their order, and the pool.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tile_renderer_fixture.h"

namespace tile_test {
namespace {

using R = TileRenderer;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Only the texture word varies between callers, so equal arguments reach the same list of set 0
// and different ones make separate lists.
PolygonList* NewList(uint32_t tcw = 0) { return R::aListSets[0].FindOrCreate({0x80000000, 0, 0, tcw}); }

ScreenVertex At(float x, float z = 0.5f) { return {x, 2 * x, z, 0, 0xFF000000, 0, 0, 0}; }

TEST_F(TileRendererTest, AddingAVertexFinishesItWithThePreviousFramesRange) {
  R::fZMin = 0.0f;
  R::fZMax = 1.0f;
  R::fZScale = 0.5f;
  fake_.maxVertexW = 4.0f;
  struct Case {
    float z;
    float rhw, normalised;
  };
  // The raw depth is held between just under fZMin and fZMax, then scaled and offset: 0.5 gives
  // 0.5 * 0.5 + 0.0045, while 3.0 is first cut to 1.0. rhw comes from the uncut depth, twice its
  // value in these rows, so 3.0 still gives 6.0.
  const Case cases[] = {
      {0.5f, 1.0f, 0.25f + 0.0045f},
      {3.0f, 6.0f, 0.5f + 0.0045f},                  // above the range: its top
      {-2.0f, -4.0f, -0.001f * 0.5f + 0.0045f},      // below: just behind its bottom
      {0.0f, 0.0f, 0.0045f},
  };
  PolygonList* list = NewList();
  for (const Case& c : cases) {
    ScreenVertex v = At(10.0f, c.z);
    // AddVertex finishes its argument in place, so v is made anew for each row; reusing one would
    // shift and scale it twice.
    list->AddVertex(v);
    EXPECT_EQ(v.x, 10.5f);
    EXPECT_EQ(v.y, 20.5f);
    EXPECT_EQ(v.rhw, c.rhw) << c.z;
    EXPECT_FLOAT_EQ(v.z, c.normalised) << c.z;
    EXPECT_EQ(std::memcmp(&list->vertices.back(), &v, sizeof v), 0) << "the list holds the finished vertex";
  }
  EXPECT_EQ(list->fDepthKey, 3.0f) << "the key is the largest raw depth";
  EXPECT_EQ(list->uStripVertices, 4u);
}

TEST_F(TileRendererTest, TheTrackersKeepTheTwoLowestAndTwoHighestDepths) {
  // As a render leaves them.
  R::fZLowest = R::fZSecondLowest = 100000.0f;
  R::fZHighest = R::fZSecondHighest = -100000.0f;
  PolygonList* list = NewList();
  // 0.1 ends lowest, nudged up, and 0.9 highest, nudged down, which pushes the already nudged 0.8
  // into second place. 0.15 falls between 0.1 and 0.2 and enters second place directly, so it
  // carries no nudge. The NaN, both infinities and 200000 leave the trackers alone, though
  // infinity still becomes the list's key.
  for (float z : {0.5f, 0.2f, 0.8f, 0.1f, 0.9f, 0.3f, 0.15f, kNaN, kInf, -kInf, 200000.0f}) {
    ScreenVertex v = At(0, z);
    list->AddVertex(v);
  }
  // The first depth only fills the low side; each extreme is nudged inwards.
  EXPECT_FLOAT_EQ(R::fZLowest, 0.1f + 0.00001f);
  EXPECT_FLOAT_EQ(R::fZSecondLowest, 0.15f);
  EXPECT_FLOAT_EQ(R::fZSecondHighest, 0.8f - 0.00001f);
  EXPECT_FLOAT_EQ(R::fZHighest, 0.9f - 0.00001f);
  EXPECT_EQ(list->fDepthKey, kInf);
}

TEST_F(TileRendererTest, ANaNDepthMovesNeitherTheKeyNorTheTrackers) {
  PolygonList* list = NewList();
  ScreenVertex first = At(0, 0.25f);
  list->AddVertex(first);
  const float trackers[4] = {R::fZLowest, R::fZSecondLowest, R::fZSecondHighest, R::fZHighest};
  ScreenVertex v = At(1, kNaN);
  list->AddVertex(v);
  EXPECT_EQ(list->fDepthKey, 0.25f);
  const float after[4] = {R::fZLowest, R::fZSecondLowest, R::fZSecondHighest, R::fZHighest};
  EXPECT_EQ(std::memcmp(trackers, after, sizeof after), 0);
  EXPECT_EQ(list->vertices.size(), 2u) << "the vertex itself is kept";
}

TEST_F(TileRendererTest, StripsOfThreeAndFourJoinIntoOneStrip) {
  PolygonList* list = NewList();
  const char names[] = "abcdefg";
  for (int k = 0; k < 7; ++k) {
    ScreenVertex v = At(static_cast<float>(names[k]));
    list->AddVertex(v);
    // c ends an odd strip and is stored three times, g ends an even one and is stored twice. The d
    // that opens the second strip is doubled for the join: 3 + 2 + 1 + 4 + 1 = 11 entries. The
    // real d thus lands on index 6, an even place, which keeps the strip's winding.
    if (k == 2 || k == 6) list->EndStrip();
  }
  std::string order;
  for (float x : Xs(*list)) order += static_cast<char>(x - 0.5f);
  EXPECT_EQ(order, "abcccddefgg");
  EXPECT_EQ(list->uStripVertices, 0u);
  EXPECT_EQ(list->bJoinPending, 1u);
}

TEST_F(TileRendererTest, AStripEndGrowsANearlyFullListBy1024) {
  PolygonList* list = NewList();
  const size_t capacity = list->vertices.capacity();
  ASSERT_EQ(capacity, 1024u) << "a taken list has room for 1,024";
  while (list->vertices.size() < capacity - 20) {
    ScreenVertex v = At(1);
    list->AddVertex(v);
  }
  list->EndStrip();
  EXPECT_EQ(list->vertices.capacity(), capacity) << "20 free slots are enough";
  // The strip end above added one repeat, giving 1,005, and the next vertex enters twice for the
  // join. Two more reach 1,009, which leaves 15 free slots when EndStrip is called, and that is
  // too few.
  while (list->vertices.size() < capacity - 15) {
    ScreenVertex v = At(1);
    list->AddVertex(v);
  }
  list->EndStrip();
  EXPECT_EQ(list->vertices.capacity(), capacity + 1024);
}

TEST_F(TileRendererTest, FindOrCreateKeepsOneListPerKeyAndResetsAnEmptyOne) {
  R::uDepthFrame = 5;
  PolygonList* list = NewList(7);
  EXPECT_EQ(list->fDepthKey, -1000.0f);
  EXPECT_EQ(list->uLastUsedFrame, 5u);
  ScreenVertex v = At(1, 0.75f);
  list->AddVertex(v);
  list->EndStrip();
  // The second lookup comes in a later frame and must stamp the list with it, because RecycleLists
  // pools lists whose stamp is old.
  R::uDepthFrame = 6;
  EXPECT_EQ(NewList(7), list);
  EXPECT_EQ(R::aListSets[0].pCurrent, list);
  EXPECT_EQ(list->uLastUsedFrame, 6u);
  EXPECT_EQ(list->fDepthKey, 0.75f) << "a list with vertices keeps its key";
  EXPECT_EQ(list->bJoinPending, 1u);
  EXPECT_NE(NewList(8), list);
  EXPECT_EQ(ListCount(0), 2u);
}

TEST_F(TileRendererTest, ListsAreOrderedByTextureWordThenPcwIspAndTsp) {
  // {PCW, ISP/TSP, TSP, TCW}, in the expected order.
  const PolygonKey ordered[] = {
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000001},
      {0x00000000, 0x00000000, 0x00000000, 0x00000002},
      {0x00000000, 0x00000000, 0x00000001, 0x00000002},
      {0x00000000, 0x00000001, 0x00000000, 0x00000002},
      {0x80000000, 0x00000000, 0x00000000, 0x00000002},
      {0x00000000, 0x00000000, 0x00000000, 0x80000000},
  };
  // The keys go in shuffled, so the order found comes from comparing keys and not from insertion.
  // The first row has the largest other three words and still leads, as the texture word decides
  // first; 0x80000000 comes last because words compare unsigned.
  for (int k : {4, 0, 5, 2, 1, 3}) R::aListSets[2].FindOrCreate(ordered[k]);
  size_t k = 0;
  for (const auto& [key, list] : R::aListSets[2].lists) {
    ASSERT_LT(k, std::size(ordered));
    EXPECT_EQ(key, ordered[k]) << "position " << k;
    ++k;
  }
  EXPECT_EQ(k, std::size(ordered));
}

TEST_F(TileRendererTest, RecyclingEmptiesTheFramesListsAndPoolsTheRest) {
  R::uDepthFrame = 3;
  PolygonList* stale = NewList(1);
  for (int k = 0; k < 1100; ++k) {  // past its reserve
    ScreenVertex v = At(1);
    stale->AddVertex(v);
  }
  R::uDepthFrame = 4;
  PolygonList* used = NewList(2);
  ScreenVertex v = At(1);
  used->AddVertex(v);
  R::pCurrentList = stale;

  R::RecycleLists(R::aListSets[0]);
  EXPECT_EQ(R::aListSets[0].pCurrent, nullptr);
  ASSERT_EQ(OnlyList(0), used);
  EXPECT_TRUE(used->vertices.empty());
  EXPECT_EQ(stale->vertices.capacity(), 0u) << "a grown list gives its storage back";
  EXPECT_EQ(R::pCurrentList, nullptr) << "the parser no longer feeds a pooled list";
  // The pooled list comes round again, with its reserve, and no list is made.
  const size_t created = g_PolygonListPool.Created();
  std::vector<PolygonList*> taken;
  // Each list taken is held, so every Take hands out a different one, and the count of lists ever
  // made bounds the search if stale was not pooled.
  while (taken.size() < created && (taken.empty() || taken.back() != stale))
    taken.push_back(g_PolygonListPool.Take());
  EXPECT_EQ(taken.back(), stale);
  EXPECT_EQ(stale->vertices.capacity(), 1024u);
  EXPECT_EQ(g_PolygonListPool.Created(), created);
  // The pool outlives this test, so the lists taken go back for later ones.
  for (PolygonList* list : taken) g_PolygonListPool.Return(list);
}

}  // namespace
}  // namespace tile_test
