// The old renderer's frame render: each staging array copied into its ring
// buffer, the background plane, then every strip in arrival order with its
// states set in full (no cache, no sorting of translucent strips); the frame
// presented and the framebuffer marked.
#include <cstring>

#include "graphics/old_renderer/old_renderer.h"
#include "frontend/settings.h"
#include "graphics/render_device.h"
#include "graphics/texture_cache.h"
#include "graphics/tile_renderer/framebuffer_display.h"
#include "graphics/tile_renderer/pvr_registers.h"
#include "graphics/tile_renderer/render_states.h"
#include "graphics/tile_renderer/texture_words.h"
#include "host/sse_control.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/memory/memory_map.h"

uint8_t OldGfxRenderer::bDrawPolygons = 1;
uint8_t OldGfxRenderer::bToggleDrawRequest = 0;
uint32_t OldGfxRenderer::uLastRenderFrame = 0;
gfx::Texture* OldGfxRenderer::pFbTexture565 = nullptr;
gfx::Texture* OldGfxRenderer::pFbTexture8888 = nullptr;
gfx::VertexBuffer* OldGfxRenderer::pOpaqueBuffer = nullptr;
gfx::VertexBuffer* OldGfxRenderer::pTransBuffer = nullptr;
uint32_t OldGfxRenderer::uOpaqueBase = 0;
uint32_t OldGfxRenderer::uTransBase = 0;

namespace {

using R = OldGfxRenderer;
using namespace render_tables;

constexpr uint32_t kVertexBytes = sizeof(ScreenVertex);
constexpr uint32_t kMaxMarkerStart = kVramSize - sizeof(uint32_t);

// Null until a render device exists and holds a graphics device. It is looked up anew at each use
// because RenderDevice::Init can delete the device and make another.
gfx::GfxDevice* CurrentDevice() {
  return g_pRenderDevice != nullptr ? g_pRenderDevice->pD3DDevice : nullptr;
}

// The mask applies after the shift, so it is given right-aligned: Field(0x60000000, 29, 7) is 3.
uint32_t Field(uint32_t word, uint32_t shift, uint32_t mask) { return (word >> shift) & mask; }

// An earlier start's buffers and textures: their device may be gone, which
// leaves them only memory to free.
void ReleaseFrameResources() {
  framebuffer_display::ReleaseTextures(R::pFbTexture565, R::pFbTexture8888);
  // The pointers themselves are cleared, so the release at exit finds nothing left over from the
  // one Init does.
  for (gfx::VertexBuffer** buffer : {&R::pOpaqueBuffer, &R::pTransBuffer}) {
    if (*buffer != nullptr) (*buffer)->Release();
    *buffer = nullptr;
  }
}

// Declared after the statics it releases, so it goes first at exit.
struct ReleaseAtExit {
  ~ReleaseAtExit() { ReleaseFrameResources(); }
} g_releaseAtExit;

// Built anew for each call, so it carries the textures of the latest Init.
framebuffer_display::Renderer OldView() {
  return {g_OldGfxRendererLinks.ReadRegister, R::GetTexture, R::pFbTexture565, R::pFbTexture8888};
}

// This frame's vertices behind the last frame's, or from the start with
// fresh storage when they no longer fit.
void Upload(gfx::VertexBuffer* buffer, uint32_t& base, const R::StripArray& strips) {
  // Counts up to the end of the last ended strip; vertices of a strip still open are not copied.
  const uint32_t n = strips.VertexCount();
  if (buffer == nullptr || n == 0) return;
  uint32_t flags = gfx::kLockNoSysLock;
  // With 90000 slots, base 60000 and 30000 vertices just fit; base 80000 and 15000 do not and
  // start again at 0. Because base is a reference, the draws that follow use the new start.
  if (base + n > R::kMaxVertices) {
    base = 0;
    flags |= gfx::kLockDiscard;
  } else {
    // The range lies behind what earlier frames wrote, so the device need not wait for draws that
    // still read those vertices.
    flags |= gfx::kLockNoOverwrite;
  }
  void* target = buffer->Lock(base * kVertexBytes, n * kVertexBytes, flags);
  if (target == nullptr) return;
  std::memcpy(target, strips.pVertices, n * kVertexBytes);
  buffer->Unlock();
}

// Draws the ended strips of one array. The record at index uCount belongs to the strip still open
// and is left out. setStripStates is the pass's own state function and may store the texture in
// the record.
template <typename SetStripStates>
void DrawStrips(gfx::GfxDevice* device, StripDrawer& drawer, gfx::VertexBuffer* buffer, uint32_t base,
                R::StripArray& strips, SetStripStates setStripStates) {
  // The stream starts at this frame's base, so a strip's staging index works unchanged: with base
  // 1000, first vertex 20 reads buffer vertex 1020.
  device->SetStreamSource(buffer, base * kVertexBytes, kVertexBytes);
  for (uint32_t k = 0; k < strips.uCount; ++k) {
    StripRecord& strip = strips.pStrips[k];
    const uint32_t vertices = strip.uEndVertex - strip.uFirstVertex;
    // A strip of n vertices makes n - 2 triangles. Shorter ones are left out here, before the
    // unsigned subtraction below could wrap.
    if (vertices <= 2) continue;
    // A strip without state continues its polygon with the states in force.
    if (strip.bHasState) setStripStates(strip);
    // False means a termination signal has arrived; the remaining strips of this pass are given
    // up.
    if (!drawer.Draw(strip.uFirstVertex, vertices - 2)) return;
  }
}

PolygonKey KeyOf(const StripRecord& strip) { return {strip.uPcw, strip.uIsp, strip.uTsp, strip.uTcw}; }

// Culling, depth compare and depth write from the ISP/TSP word.
void SetIspStates(gfx::GfxDevice* device, const StripRecord& strip) {
  device->SetRenderState(gfx::kRsCullMode, kCullMode[Field(strip.uIsp, 27, 3)]);
  device->SetRenderState(gfx::kRsZFunc, kDepthCompare[Field(strip.uIsp, 29, 7)]);
  // Bit 26 disables depth writes, so it is inverted for the render state.
  device->SetRenderState(gfx::kRsZWriteEnable, Field(strip.uIsp, 26, 1) ? 0 : 1);
}

void SetStripTexture(gfx::GfxDevice* device, StripRecord& strip) {
  // PCW bit 3 marks a textured strip. Without it pTexture is still the null that BeginStrip
  // stored, and setting that unbinds the previous strip's texture.
  if (strip.uPcw & 8) strip.pTexture = R::GetTexture(KeyOf(strip));
  device->SetTexture(0, strip.pTexture);
}

}  // namespace

void OldGfxRenderer::Init() {
  g_OldGfxTextureCache.Reset();
  InitParser();
  gfx::GfxDevice* device = CurrentDevice();
  // The old pointers must be released before new objects overwrite them. Without a device both
  // buffers stay null, which Upload and Render check for.
  ReleaseFrameResources();
  framebuffer_display::CreateTextures(device, pFbTexture565, pFbTexture8888);
  if (device != nullptr) {
    pOpaqueBuffer = device->CreateVertexBuffer(kMaxVertices * kVertexBytes);
    pTransBuffer = device->CreateVertexBuffer(kMaxVertices * kVertexBytes);
  }
  uOpaqueBase = 0;
  uTransBase = 0;
}

void OldGfxRenderer::Render() {
  RenderDevice* renderDevice = g_pRenderDevice;
  gfx::GfxDevice* device = CurrentDevice();
  if (device == nullptr) return;
  device->SetRenderState(gfx::kRsFillMode, g_bWireframe ? gfx::kFillWireframe : gfx::kFillSolid);
  // The bracket stays open until EndHostCall near the end; a return added in between would leave
  // it open.
  g_OldGfxRendererLinks.BeginHostCall();

  // Uploads come before the draws because they may move a base back to 0.
  Upload(pOpaqueBuffer, uOpaqueBase, opaqueStrips);
  Upload(pTransBuffer, uTransBase, transStrips);

  // Depth is cleared to 0, the far end: a larger value is nearer, and converted vertices lie in
  // 0.001..0.99.
  renderDevice->BeginFrame(0.0f);
  device->SetRenderState(gfx::kRsClipping, 1);
  // With polygons off, the frame is still cleared, ended and, where due, presented.
  if (bDrawPolygons) {
    framebuffer_display::DrawBackground(OldView());
    // One drawer serves both passes, so its time limit runs over the whole render and not over
    // each pass.
    StripDrawer drawer(device);
    // Opaque strips go first: the translucent ones blend over their colours and test against the
    // depth they wrote.
    if (opaqueStrips.VertexCount() > 0 && pOpaqueBuffer != nullptr) {
      SetOpaqueStates();
      DrawStrips(device, drawer, pOpaqueBuffer, uOpaqueBase, opaqueStrips, SetOpaqueStripStates);
    }
    // In the order the guest sent them.
    if (transStrips.VertexCount() > 0 && pTransBuffer != nullptr) {
      SetTranslucentStates();
      DrawStrips(device, drawer, pTransBuffer, uTransBase, transStrips, SetTranslucentStripStates);
    }
  }
  renderDevice->EndFrame();
  g_OldGfxTextureCache.Flush();

  // VBlank compares this with the current frame count when it decides whether to show the
  // framebuffer.
  uLastRenderFrame = g_OldGfxRendererLinks.FrameCount();
  const uint32_t writeStart = g_OldGfxRendererLinks.ReadRegister(pvr::kFbWriteStart);
  // Only a render into the displayed framebuffer area is presented and ends the list set. With
  // bListSetOpen cleared, the next OpenListSet does not close the set again. A render to a higher
  // address leaves both fields as they are.
  if (writeStart < pvr::kDisplayedFramebufferEnd) {
    renderDevice->Present();
    bListSetOpen = false;
    uRenderFlags = 0;
  }
  uTaVertexCount = 0;
  // All four bytes of the marker must be inside video memory.
  if (g_pVram32 != nullptr && writeStart <= kMaxMarkerStart) {
    const uint32_t marker = pvr::kFramebufferMarker;
    // Copied bytewise because the guest's write address need not be aligned for a 32-bit store.
    std::memcpy(g_pVram32 + writeStart, &marker, sizeof marker);
  }
  // Skipped when the flag says the interrupt for this render has already been raised.
  if (!bRenderDoneRaised) g_OldGfxRendererLinks.RaiseInterrupt(E_ASIC_RENDER_DONE);
  g_OldGfxRendererLinks.EndHostCall();
  // The request is applied after drawing, so it first shows in the next render.
  if (bToggleDrawRequest) bDrawPolygons = !bDrawPolygons;
  bToggleDrawRequest = 0;
  // The bases move only now, since the draws above still needed them. After 1200 opaque vertices
  // from base 0, the next upload goes to 1200. The arrays are not rewound here; OpenListSet does
  // that.
  uOpaqueBase += opaqueStrips.VertexCount();
  uTransBase += transStrips.VertexCount();
}

// Shows the framebuffer from video memory when no recent render or list makes that unnecessary;
// FramebufferDue decides from the vertex count and the frame numbers.
void OldGfxRenderer::VBlank() {
  if (!framebuffer_display::FramebufferDue(OldView(), uTaVertexCount, g_OldGfxRendererLinks.FrameCount(),
                                           uLastRenderFrame, uLastListEndFrame))
    return;
  // Called from the video timing under the guest's SSE word.
  host::HostSseScope hostRounding;
  framebuffer_display::DrawFramebuffer(OldView());
}

// --- states ----------------------------------------------------------------------

void OldGfxRenderer::SetOpaqueStates() {
  gfx::GfxDevice* device = CurrentDevice();
  device->SetRenderState(gfx::kRsZEnable, 1);
  device->SetVertexShader(nullptr);
  device->SetFVF(gfx::kFvfScreenVertex);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 0);
  device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
}

// Unlike the opaque pass, this one also names the alpha arguments, because each strip's alpha
// operation combines texture and diffuse alpha for blending.
void OldGfxRenderer::SetTranslucentStates() {
  gfx::GfxDevice* device = CurrentDevice();
  device->SetRenderState(gfx::kRsZEnable, 1);
  device->SetVertexShader(nullptr);
  device->SetFVF(gfx::kFvfScreenVertex);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
  device->SetTextureStageState(0, gfx::kTssAlphaArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, gfx::kTssAlphaArg2, gfx::kTaDiffuse);
}

// Depth compare and depth write come from the strip's own word here, which also undoes what
// translucent strips of the last frame forced.
void OldGfxRenderer::SetOpaqueStripStates(StripRecord& strip) {
  gfx::GfxDevice* device = CurrentDevice();
  SetIspStates(device, strip);
  device->SetRenderState(gfx::kRsSpecularEnable, Field(strip.uIsp, 24, 1));
  device->SetTextureStageState(0, gfx::kTssColorOp, kColorOp[Field(strip.uTsp, 6, 3)]);
  SetAddressModes(strip.uTsp);
  SetFilter(strip.uTsp);
  SetStripTexture(device, strip);
}

// Translucent strips never write depth and pass where they are not behind;
// punch-through and modifier-volume strips are drawn so too.
void OldGfxRenderer::SetTranslucentStripStates(StripRecord& strip) {
  gfx::GfxDevice* device = CurrentDevice();
  SetIspStates(device, strip);
  // These two must follow SetIspStates, which has just set both from the strip's word; only its
  // culling stays in force.
  device->SetRenderState(gfx::kRsZWriteEnable, 0);
  device->SetRenderState(gfx::kRsZFunc, gfx::kCmpGreaterEqual);
  // Source factor in TSP bits 31-29, destination in 28-26: 0x94000000 picks entry 4 of the source
  // table and entry 5 of the destination table.
  device->SetRenderState(gfx::kRsSrcBlend, kSourceBlend[Field(strip.uTsp, 29, 7)]);
  device->SetRenderState(gfx::kRsDestBlend, kDestinationBlend[Field(strip.uTsp, 26, 7)]);
  SetAddressModes(strip.uTsp);
  SetFilter(strip.uTsp);
  device->SetRenderState(gfx::kRsSpecularEnable, Field(strip.uIsp, 24, 1));
  // The same two TSP bits choose both the colour and the alpha operation, so the tables must stay
  // in step.
  device->SetTextureStageState(0, gfx::kTssColorOp, kColorOp[Field(strip.uTsp, 6, 3)]);
  device->SetTextureStageState(0, gfx::kTssAlphaOp, kAlphaOp[Field(strip.uTsp, 6, 3)]);
  SetStripTexture(device, strip);
}

void OldGfxRenderer::SetAddressModes(uint32_t tsp) {
  // Clamp wins when both bits are set: a TSP word of 0x28000 has V's clamp and flip bits, so V
  // clamps while U wraps.
  const auto mode = [](bool clamp, bool flip) {
    if (clamp) return gfx::kAddressClamp;
    return flip ? gfx::kAddressMirror : gfx::kAddressWrap;
  };
  gfx::GfxDevice* device = CurrentDevice();
  device->SetSamplerState(0, gfx::kSampAddressV, mode(Field(tsp, 15, 1), Field(tsp, 17, 1)));
  device->SetSamplerState(0, gfx::kSampAddressU, mode(Field(tsp, 16, 1), Field(tsp, 18, 1)));
}

void OldGfxRenderer::SetFilter(uint32_t tsp) {
  // Only 0 means point sampling, which also turns mipmaps off; 1, 2 and 3 all get linear filtering
  // throughout.
  const bool point = Field(tsp, 13, 3) == 0;
  const uint32_t mode = point ? gfx::kFilterPoint : gfx::kFilterLinear;
  gfx::GfxDevice* device = CurrentDevice();
  device->SetSamplerState(0, gfx::kSampMinFilter, mode);
  device->SetSamplerState(0, gfx::kSampMagFilter, mode);
  device->SetSamplerState(0, gfx::kSampMipFilter, point ? gfx::kFilterNone : gfx::kFilterLinear);
}

void OldGfxRenderer::DecodeTextureWords(const PolygonKey& key, TextureDesc& desc) {
  texture_words::DecodeTextureWords(key, desc, g_OldGfxTextureCache, g_OldGfxRendererLinks.ReadRegister);
}

// Lookup is shared code in texture_words; this binds it to the old renderer's own cache and
// register reader.
gfx::Texture* OldGfxRenderer::GetTexture(const PolygonKey& key) {
  return texture_words::GetTexture(key, g_OldGfxTextureCache, g_OldGfxRendererLinks.ReadRegister);
}
