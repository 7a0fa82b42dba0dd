// Stand-in for the old renderer's frame render until it is built: the steps
// that need no device, so the list set closes, the counter restarts and the
// guest hears that its render is done.
#include "graphics/old_renderer/old_renderer.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"

namespace {

// Renders at or above this address are not shown, and leave the list set
// open.
constexpr uint32_t kDisplayedFramebufferEnd = 0x1000000;

}  // namespace

void OldGfxRenderer::Render() {
  g_OldGfxRendererLinks.BeginHostCall();
  if (g_OldGfxRendererLinks.ReadRegister(FB_W_SOF1) < kDisplayedFramebufferEnd) {
    bListSetOpen = false;
    uRenderFlags = 0;
  }
  uTaVertexCount = 0;
  g_OldGfxRendererLinks.RaiseInterrupt(E_ASIC_RENDER_DONE);
  g_OldGfxRendererLinks.EndHostCall();
}

void OldGfxRenderer::Init() { InitParser(); }
