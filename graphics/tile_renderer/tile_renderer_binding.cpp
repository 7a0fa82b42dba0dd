/*
 * Connects the tile renderer to the emulated machine by filling its links and installing its
 * hooks.
 */
#include "graphics/tile_renderer/tile_renderer_binding.h"

#include "graphics/render_device.h"
#include "graphics/renderer_hooks.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"
#include "machine/memory/guest_access.h"
#include "machine/sh4/sh4.h"

namespace {

// The pointer is tested at each call, so binding may come before the CPU exists.
uint32_t FrameCount() { return g_pSh4Cpu != nullptr ? g_pSh4Cpu->uFrameCount : 0; }

// Through the page tables: the register's area handler, when it has one.
void WriteRegister(uint32_t address, uint32_t value) { GuestWrite32(address, value); }

gfx::GfxDevice* Device() { return g_pRenderDevice != nullptr ? g_pRenderDevice->pD3DDevice : nullptr; }

}  // namespace

TileRendererLinks MachineTileRendererLinks() {
  return {{AsicRaiseInterrupt, HWRegisters::GetDword, FrameCount, &g_fMaxVertexW, TileRenderer::Render},
          WriteRegister, Device};
}

void BindTileRenderer() {
  // Links go in before the hooks, so no hooked call meets the inert defaults.
  g_TileRendererLinks = MachineTileRendererLinks();
  g_RendererHooks = RendererHooksOf<TileRenderer>();
}
