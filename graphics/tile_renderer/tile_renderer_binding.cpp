#include "graphics/tile_renderer/tile_renderer_binding.h"

#include "graphics/renderer_hooks.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"
#include "machine/sh4/sh4.h"

namespace {

// Only rhw ratios within a triangle shape the picture, so any positive
// scale will do until the device gives its own.
constexpr float kMaxVertexW = 1.0f;

uint32_t FrameCount() { return g_pSh4Cpu != nullptr ? g_pSh4Cpu->uFrameCount : 0; }

}  // namespace

TileRendererLinks MachineTileRendererLinks() {
  return {AsicRaiseInterrupt, HWRegisters::GetDword, FrameCount, &kMaxVertexW, TileRenderer::Render};
}

void BindTileRenderer() {
  g_TileRendererLinks = MachineTileRendererLinks();
  RendererHooks hooks = NullRendererHooks();
  hooks.WriteTaFifo = TileRenderer::WriteTaFifo;
  hooks.Init = TileRenderer::Init;
  hooks.StartRender = TileRenderer::StartRender;
  hooks.SoftReset = TileRenderer::SoftReset;
  hooks.ListCont = TileRenderer::ListCont;
  hooks.ListInit = TileRenderer::ListInit;
  hooks.pTaVertexCount = &TileRenderer::uTaVertexCount;
  hooks.pTaPolygonCount = &TileRenderer::uTaPolygonCount;
  g_RendererHooks = hooks;
}
