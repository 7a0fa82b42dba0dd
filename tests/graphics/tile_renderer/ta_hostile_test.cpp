// Streams a guest may send on purpose or by mistake. Each block sits in a
// heap buffer of exactly 32 bytes. Whatever arrives: no crash, no list
// outside the five sets, counters that match what was accepted, and no NaN
// depth key.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ta_hostile_corpus.h"

namespace tile_test {
namespace {

using R = TileRenderer;

// A list is in a set when the set's map holds it.
bool InASet(const PolygonList* list) {
  for (const PolygonListSet& set : R::aListSets)
    for (const auto& [key, candidate] : set.lists)
      if (candidate == list) return true;
  return false;
}

void ExpectSoundState() {
  EXPECT_TRUE(R::pCurrentList == nullptr || InASet(R::pCurrentList)) << "the parser feeds a list outside the sets";
  for (const PolygonListSet& set : R::aListSets) {
    EXPECT_TRUE(set.pCurrent == nullptr || InASet(set.pCurrent));
    for (const auto& [key, list] : set.lists) EXPECT_FALSE(std::isnan(list->fDepthKey));
  }
}

TEST_F(TileRendererTest, HostileStreamsAreParsedSafely) {
  for (const HostileCase& c : Corpus()) {
    SCOPED_TRACE(c.name);
    ResetTileRenderer();
    fake_ = {};
    SetAllocCtrl(0x00111111);
    if (c.name.find("render") != std::string::npos) SetAllocCtrl(0x00000001);
    Run(c.script.steps);
    ExpectSoundState();
    EXPECT_EQ(R::uTaVertexCount, c.vertices);
    EXPECT_EQ(R::uTaPolygonCount, c.polygons);
    EXPECT_EQ(fake_.interrupts, c.interrupts);
    EXPECT_EQ(StoredVertices(), c.stored);
  }
}

TEST_F(TileRendererTest, NaNColoursPackAsZero) {
  Vertex v = V(1);
  v.baseArgb = {kNaN, 1.0f, kNaN, 0.5f};
  Feed(TaStream().Polygon({.colorType = 1}).Add(v));
  const PolygonList* list = OnlyList(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->vertices.at(0).uDiffuse, 0x00FF007Fu);
}

TEST_F(TileRendererTest, BlocksAtOddAddressesAreRead) {
  TaStream stream;
  stream.Polygon({.colorType = 1, .textured = true}).Strip({V(1), V(2), V(3)});
  for (const Block& block : stream.Blocks()) {
    // Exactly 33 bytes: the block at offset 1 ends at the buffer's end.
    auto buffer = std::make_unique<uint8_t[]>(kTaBlockBytes + 1);
    std::memcpy(buffer.get() + 1, block.data(), kTaBlockBytes);
    R::WriteTaFifo(buffer.get() + 1, kTaBlockBytes);
  }
  EXPECT_EQ(R::uTaVertexCount, 3u);
  EXPECT_EQ(Xs(*OnlyList(0)), (std::vector<float>{1.5f, 2.5f, 3.5f, 3.5f, 3.5f}));
}

// A list a render pools while the parser still points at it stops taking
// vertices; it would otherwise fill a list that belongs to no key.
TEST_F(TileRendererTest, APooledListTakesNoMoreVertices) {
  SetAllocCtrl(0x00000001);
  fake_.registers[0x005F8060] = 0x01000000;  // renders leave the set open
  Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).EndOfList());
  Feed(TaStream().Polygon({.textured = true}).Add(V(4)));
  R::StartRender();  // the list is used in this frame: emptied, kept
  R::StartRender();  // now it is stale and goes back to the pool
  EXPECT_EQ(fake_.renders, 2);
  EXPECT_EQ(R::pCurrentList, nullptr);
  // More vertices of the same polygon, with no new header.
  TaStream more;
  more.Polygon({.textured = true}).Add(V(5)).Add(V(6)).Add(V(7), true);
  for (size_t k = 1; k < more.Size(); ++k) Feed(more.Blocks()[k]);
  ExpectSoundState();
  EXPECT_EQ(R::uTaVertexCount, 4u) << "only the vertex before the renders";
  EXPECT_EQ(StoredVertices(), 0u);
}

}  // namespace
}  // namespace tile_test
