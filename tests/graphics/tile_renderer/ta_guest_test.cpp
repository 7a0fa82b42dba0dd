// The guest frame of ta_guest_frame.h sent to the tile renderer bound as
// velorund binds it.
#include <gtest/gtest.h>

#include "graphics/ta_guest_frame.h"
#include "graphics/tile_renderer/tile_renderer_binding.h"
#include "tile_renderer_fixture.h"

namespace tile_test {
namespace {

struct RenderSeen {
  int count = 0;
  size_t opaque = 0, translucent = 0;  // vertices the render found
};
// CountRender is passed as a plain function and can hold no state of its own, so it leaves its
// counts here; the test clears them before the run.
RenderSeen g_renderSeen;

size_t SetVertices(uint32_t listType) {
  size_t count = 0;
  for (const auto& [key, list] : TileRenderer::aListSets[listType].lists) count += list->vertices.size();
  return count;
}

void CountRender() {
  ++g_renderSeen.count;
  // Counted before Render, because a render empties the lists it draws.
  g_renderSeen.opaque = SetVertices(0);
  g_renderSeen.translucent = SetVertices(2);
  TileRenderer::Render();
}

TEST(TaGuestTest, AGuestSendsListsByStoreQueueAndDmaAndRenders) {
  ScopedRecordingDevice device;
  g_renderSeen = {};
  guest_frame::Results results{};
  // A fatal failure inside a helper returns only from that helper; this wrapper ends the test too,
  // before results that were never filled are read.
  ASSERT_NO_FATAL_FAILURE(guest_frame::Run(g_TileRendererLinks, BindTileRenderer, CountRender, results));

  ASSERT_NO_FATAL_FAILURE(guest_frame::ExpectListsAndRenderSeen(results));
  EXPECT_EQ(results[5] & (1u << 7), 0u) << "acknowledged";
  EXPECT_EQ(g_renderSeen.count, 1);
  EXPECT_EQ(g_renderSeen.opaque, 5u) << "a strip of three and its two repeats";
  EXPECT_EQ(g_renderSeen.translucent, 5u) << "a strip of four and its repeat";
}

}  // namespace
}  // namespace tile_test
