// The frame render: the lists uploaded into vertex-buffer rings, the
// background plane, then the opaque, punch-through and translucent lists
// drawn as strips; the frame presented, the lists recycled and the depth
// range moved on for the next frame.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "dynarec/dynarec.h"
#include "frontend/settings.h"
#include "graphics/render_device.h"
#include "graphics/texture_cache.h"
#include "graphics/tile_renderer/framebuffer_display.h"
#include "graphics/tile_renderer/pvr_registers.h"
#include "graphics/tile_renderer/texture_words.h"
#include "graphics/tile_renderer/tile_renderer.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"

// Turns the polygon lists the parser has filled into one drawn frame. Render first copies each
// list into a vertex-buffer ring and notes a DrawEntry for it, then draws the entries pass by
// pass, and only afterwards empties the lists and works out the depth range. The entries hold
// pointers to keys inside the list sets and to rings, so neither may go away before the last pass
// is drawn. Init has to run on the current device first, since it makes the rings and framebuffer
// textures that Render and VBlank share as static state.
uint8_t TileRenderer::bDrawPolygons = 1;
uint8_t TileRenderer::bToggleDrawRequest = 0;
uint32_t TileRenderer::uLastRenderFrame = 0;
// A std::list because draw entries keep pointers to its elements, which stay valid when further
// rings are added.
std::list<VertexBufferRing> TileRenderer::rings;
gfx::Texture* TileRenderer::pFbTexture565 = nullptr;
gfx::Texture* TileRenderer::pFbTexture8888 = nullptr;

namespace {

constexpr uint32_t kInitialRings = 3;
constexpr size_t kOpaqueReserve = 512;
constexpr size_t kPunchThroughReserve = 128;
constexpr size_t kTranslucentReserve = 128;
constexpr uint32_t kAlphaReferenceMax = 255;
constexpr float kMinDepthRange = 0.2f;
// Leaves headroom for the bias AddVertex adds: the top of the range maps to 0.99 + 0.0045 =
// 0.9945, still below 1.
constexpr float kDepthRangeScale = 0.99f;
constexpr float kTrackerFar = 100000.0f;
constexpr uint32_t kMaxMarkerStart = kVramSize - sizeof(uint32_t);
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

gfx::GfxDevice* CurrentDevice() {
  return g_pRenderDevice != nullptr ? g_pRenderDevice->pD3DDevice : nullptr;
}

// The rings and framebuffer textures of an earlier start: their device may
// be gone, which leaves them only memory to free.
void ReleaseFrameResources() {
  for (VertexBufferRing& ring : TileRenderer::rings) {
    // A ring made without a device, or whose buffer could not be created, has nothing to unlock or
    // release.
    if (ring.pVertexBuffer == nullptr) continue;
    if (ring.uLockEnd != 0) ring.pVertexBuffer->Unlock();
    ring.pVertexBuffer->Release();
  }
  TileRenderer::rings.clear();
  framebuffer_display::ReleaseTextures(TileRenderer::pFbTexture565, TileRenderer::pFbTexture8888);
}

// Declared after the statics it releases, so it goes first at exit.
struct ReleaseAtExit {
  ~ReleaseAtExit() { ReleaseFrameResources(); }
} g_releaseAtExit;

// Capacity counts vertices, not bytes. On failure the ring is still returned, with a null buffer
// and capacity 0, so users must test the buffer.
VertexBufferRing MakeRing(gfx::GfxDevice* device, uint32_t capacity) {
  VertexBufferRing ring;
  ring.pVertexBuffer = device != nullptr ? device->CreateVertexBuffer(capacity * sizeof(ScreenVertex)) : nullptr;
  ring.uCapacity = ring.pVertexBuffer != nullptr ? capacity : 0;
  return ring;
}

template <typename SetPolygon>
void DrawEntries(gfx::GfxDevice* device, StripDrawer& drawer, const std::vector<DrawEntry>& entries,
                 SetPolygon setPolygon) {
  // Starts as null so the first entry of each pass binds its buffer; after that the stream is set
  // again only when the ring changes.
  const VertexBufferRing* stream = nullptr;
  for (const DrawEntry& entry : entries) {
    setPolygon(*entry.pKey);
    if (entry.pRing != stream) {
      stream = entry.pRing;
      device->SetStreamSource(entry.pRing->pVertexBuffer, 0, sizeof(ScreenVertex));
    }
    // A failed draw abandons the rest of this pass only; Render still goes on to the next one.
    if (!drawer.Draw(entry.uFirstVertex, entry.uPrimitiveCount)) return;
  }
}

}  // namespace

void TileRenderer::Init() {
  g_TileTextureCache.Reset();
  InitParser();
  gfx::GfxDevice* device = CurrentDevice();
  // Must come before the new textures and rings are made, or the old pointers would be overwritten
  // unreleased. It also leaves the texture pointers null, which is how they stay when there is no
  // device.
  ReleaseFrameResources();
  framebuffer_display::CreateTextures(device, pFbTexture565, pFbTexture8888);
  for (uint32_t index = 0; index < kInitialRings; ++index) rings.push_back(MakeRing(device, kRingVertices));
  g_TileRendererLinks.WriteRegister(pvr::kPtAlphaRef, kAlphaReferenceMax);
}

void TileRenderer::Render() {
  RenderDevice* renderDevice = g_pRenderDevice;
  gfx::GfxDevice* device = CurrentDevice();
  if (device == nullptr) return;
  device->SetRenderState(gfx::kRsFillMode, g_bWireframe ? gfx::kFillWireframe : gfx::kFillSolid);
  const uint32_t alphaReference = g_TileRendererLinks.ReadRegister(pvr::kPtAlphaRef) & 0xFF;
  // The register goes back to 255 once its value is taken, so a reference applies to one render
  // unless it is written again.
  g_TileRendererLinks.WriteRegister(pvr::kPtAlphaRef, kAlphaReferenceMax);
  Dynarec* dynarec = g_pDynarec;
  if (dynarec != nullptr) dynarec->BeginHostCall();

  std::vector<DrawEntry> opaque, punchThrough, translucent;
  opaque.reserve(kOpaqueReserve);
  punchThrough.reserve(kPunchThroughReserve);
  translucent.reserve(kTranslucentReserve);
  if (bDrawPolygons) {
    VertexBufferRing* ring = nullptr;
    const std::pair<uint32_t, std::vector<DrawEntry>*> passes[] = {
        {E_LIST_OPAQUE, &opaque}, {E_LIST_PUNCH_THROUGH, &punchThrough}, {E_LIST_TRANSLUCENT, &translucent}};
    for (const auto& [listType, entries] : passes) {
      for (const auto& [key, list] : aListSets[listType].lists) {
        const size_t count = list->vertices.size();
        if (count == 0) continue;
        VertexBufferRing* now = UploadList(*list, ring, rings, device);
        // The ring stays locked from one list to the next and is unlocked only when the upload
        // moves to another; the last one is unlocked after the loop, before any drawing.
        if (ring != nullptr && now != ring) ring->Unlock();
        ring = now;
        // The last triangle only touches the final repeat.
        if (now->pVertexBuffer == nullptr || count <= 3) continue;
        // Only translucent entries are sorted. The key is the largest 1/w in the list, so a list
        // is placed as a whole by its nearest vertex, and equal keys keep their map order.
        const float depthKey = listType == E_LIST_TRANSLUCENT ? list->fDepthKey : 0.0f;
        // A strip of n vertices has n - 2 triangles, less the one dropped here. Four vertices are
        // stored as five by EndStrip, giving 5 - 3 = 2 triangles.
        entries->push_back({&key, now, now->uStart, static_cast<uint32_t>(count - 3), depthKey});
      }
    }
    if (ring != nullptr) ring->Unlock();
  }

  device->SetTransform(gfx::TransformType::kProjection, kIdentity);
  device->SetRenderState(gfx::kRsClipping, 1);
  // The register holds the bits of a float, so they are reinterpreted, not converted as an
  // integer.
  renderDevice->BeginFrame(std::bit_cast<float>(g_TileRendererLinks.ReadRegister(pvr::kBackgroundDepth)));
  if (bDrawPolygons) {
    DrawBackground();
    device->SetVertexShader(nullptr);
    // The background quad sets its own vertex format, so this has to follow it.
    device->SetFVF(gfx::kFvfScreenVertex);
    RenderStateCache cache;
    StripDrawer drawer(device);
    cache.BeginOpaque(device);
    DrawEntries(device, drawer, opaque, [&](const PolygonKey& key) { cache.SetOpaquePolygon(key); });
    cache.BeginPunchThrough(device, alphaReference);
    DrawEntries(device, drawer, punchThrough, [&](const PolygonKey& key) { cache.SetPunchThroughPolygon(key); });
    // Back to front: the smallest 1/w first.
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const DrawEntry& a, const DrawEntry& b) { return a.fDepthKey < b.fDepthKey; });
    cache.BeginTranslucent(device);
    DrawEntries(device, drawer, translucent, [&](const PolygonKey& key) { cache.SetTranslucentPolygon(key); });
  }
  renderDevice->EndFrame();
  g_TileTextureCache.Flush();

  // Must run before UpdateDepthRange advances uDepthFrame: otherwise the lists used in this frame
  // would look unused and all go back to the pool.
  for (PolygonListSet& set : aListSets) RecycleLists(set);
  UpdateDepthRange();
  uLastRenderFrame = g_TileRendererLinks.FrameCount();
  uVerticesSinceRender = 0;
  const uint32_t writeStart = g_TileRendererLinks.ReadRegister(pvr::kFbWriteStart);
  // A render aimed at or beyond this end is drawn but not presented, and leaves the list set's
  // state as it is.
  if (writeStart < pvr::kDisplayedFramebufferEnd) {
    renderDevice->Present();
    bListSetOpen = false;
    uRenderFlags = 0;
  }
  if (dynarec != nullptr) dynarec->EndHostCall();

  // All four bytes of the marker must be inside video memory.
  if (g_pVram32 != nullptr && writeStart <= kMaxMarkerStart) {
    // FramebufferDue looks for this word at the read address: while it is still there, the guest
    // has not drawn over the render and its framebuffer is not shown.
    const uint32_t marker = pvr::kFramebufferMarker;
    std::memcpy(g_pVram32 + writeStart, &marker, sizeof marker);
  }
  if (!bRenderDoneRaised) g_TileRendererLinks.RaiseInterrupt(E_ASIC_RENDER_DONE);
  // Applied after both tests of bDrawPolygons, so uploading and drawing agree within a frame.
  if (bToggleDrawRequest) bDrawPolygons = !bDrawPolygons;
  bToggleDrawRequest = 0;
}

// Uses the second lowest and second highest depths, so a single outlier does not stretch the
// range. AddVertex applies the result to the next frame's vertices.
void TileRenderer::UpdateDepthRange() {
  fZMax = fZSecondHighest;
  fZMin = fZSecondLowest;
  // True after a frame without depths, when the trackers still hold their reset values; swapping
  // them gives a range of -100000 to 100000.
  if (fZSecondHighest < fZSecondLowest) {
    fZMin = fZSecondHighest;
    fZMax = fZSecondLowest;
  }
  // Keeps the divisor below away from zero. Depths 0.1 to 0.2 become -0.1 to 0.4, for a scale of
  // 0.99 / 0.5 = 1.98.
  if (fZMax - fZMin < kMinDepthRange) {
    fZMax += kMinDepthRange;
    fZMin -= kMinDepthRange;
  }
  ++uDepthFrame;
  fZScale = kDepthRangeScale / (fZMax - fZMin);
  fZLowest = fZSecondLowest = kTrackerFar;
  fZHighest = fZSecondHighest = -kTrackerFar;
}

void TileRenderer::DecodeTextureWords(const PolygonKey& key, TextureDesc& desc) {
  texture_words::DecodeTextureWords(key, desc, g_TileTextureCache, g_TileRendererLinks.ReadRegister);
}

// Static, so that its address can also be handed to the background plane's drawing as the texture
// look-up.
gfx::Texture* TileRenderer::GetTexture(const PolygonKey& key) {
  return texture_words::GetTexture(key, g_TileTextureCache, g_TileRendererLinks.ReadRegister);
}
