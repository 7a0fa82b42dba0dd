// The renderer hooks: the machine calls the active renderer only through
// these. Each program binds them to its renderer (the tile renderer in
// velorund, the old renderer in velorund_oldgfx); until a renderer is bound
// they do nothing.
#pragma once

#include <cstdint>

struct RendererHooks {
  bool (*IsOldGfx)();
  void (*VBlank)();                          // once per frame at scanline 522
  void (*WriteTaFifo)(const void* block, uint32_t length);  // one 32-byte TA parameter
  void (*Init)();
  void (*Shutdown)();
  void (*StartRender)();
  void (*SoftReset)();
  void (*SetFbReadAddress)();
  void (*ListCont)();
  void (*ListInit)();
  uint32_t* pTaVertexCount;   // vertices since the list set began
  uint32_t* pTaPolygonCount;  // headers since the list set began
  uint8_t* pToggleDrawRequest;
};

extern RendererHooks g_RendererHooks;

// Hooks that draw nothing, for builds and tests without a renderer.
const RendererHooks& NullRendererHooks();

// The hooks of a renderer class: both renderers have the same static entry
// points and counters.
template <class R>
RendererHooks RendererHooksOf() {
  return {R::IsOldGfx,         R::VBlank,    R::WriteTaFifo, R::Init,
          R::Shutdown,         R::StartRender, R::SoftReset, R::SetFbReadAddress,
          R::ListCont,         R::ListInit,  &R::uTaVertexCount, &R::uTaPolygonCount,
          &R::bToggleDrawRequest};
}
