// The guest frame of ta_guest_frame.h sent to the old renderer bound as
// velorund_oldgfx binds it: the guest sees the same registers and
// interrupts, and the render finds both arrays filled.
#include <gtest/gtest.h>

#include "graphics/old_renderer/old_renderer_binding.h"
#include "graphics/ta_guest_frame.h"
#include "graphics/tile_renderer/tile_renderer_fixture.h"

namespace old_test {
namespace {

struct RenderSeen {
  int count = 0;
  uint32_t opaque = 0, translucent = 0;  // vertices the render found
  uint32_t opaqueStrips = 0, translucentStrips = 0;
};
RenderSeen g_renderSeen;

void CountRender() {
  ++g_renderSeen.count;
  g_renderSeen.opaque = OldGfxRenderer::opaqueStrips.VertexCount();
  g_renderSeen.translucent = OldGfxRenderer::transStrips.VertexCount();
  g_renderSeen.opaqueStrips = OldGfxRenderer::opaqueStrips.uCount;
  g_renderSeen.translucentStrips = OldGfxRenderer::transStrips.uCount;
  OldGfxRenderer::Render();
}

void BindWithFreshParser() {
  BindOldGfxRenderer();
  OldGfxRenderer::InitParser();
}

TEST(OldGuestTest, AGuestFrameReachesTheOldRendererAsItDoesTheTileRenderer) {
  tile_test::ScopedRecordingDevice device;
  g_renderSeen = {};
  guest_frame::Results results{};
  ASSERT_NO_FATAL_FAILURE(guest_frame::Run(g_OldGfxRendererLinks, BindWithFreshParser, CountRender, results));

  ASSERT_NO_FATAL_FAILURE(guest_frame::ExpectListsAndRenderSeen(results));
  EXPECT_EQ(g_renderSeen.count, 1);
  EXPECT_EQ(g_renderSeen.opaque, 3u);
  EXPECT_EQ(g_renderSeen.translucent, 4u);
  EXPECT_EQ(g_renderSeen.opaqueStrips, 1u);
  EXPECT_EQ(g_renderSeen.translucentStrips, 1u);
}

}  // namespace
}  // namespace old_test
