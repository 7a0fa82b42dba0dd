// Stand-in for the frame render until it is built: the steps that need no
// device, so lists go back to the pool, vertex memory stays bounded, the
// list set closes and the guest hears that its render is done.
#include "graphics/tile_renderer/tile_renderer.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"

namespace {

// Renders into memory at or above this address are not shown, and leave
// the list set open.
constexpr uint32_t kDisplayedFramebufferEnd = 0x1000000;

}  // namespace

void TileRenderer::Render() {
  for (PolygonListSet& set : aListSets) RecycleLists(set);
  ++uDepthFrame;
  if (g_TileRendererLinks.ReadRegister(FB_W_SOF1) < kDisplayedFramebufferEnd) {
    bListSetOpen = false;
    uRenderFlags = 0;
  }
  g_TileRendererLinks.RaiseInterrupt(E_ASIC_RENDER_DONE);
}
