/*
 * Streams vertex lists into dynamic vertex buffers. UploadList tries the ring of the previous list
 * first, then the others, and makes a new ring when none has room. Allocate reserves the place and
 * leaves its window locked, so several small lists can share one lock; a later Allocate moves the
 * window on, or Unlock closes it.
 */
#include "graphics/tile_renderer/vertex_rings.h"

#include <algorithm>
#include <cstring>

#include "graphics/tile_renderer/tile_renderer.h"

namespace {

constexpr uint32_t kVertexBytes = sizeof(ScreenVertex);

}  // namespace

// The cheapest place wins: the open window, a window right behind it, a window in an unlocked
// buffer, then a restart at 0. With 8,000 of 8,192 locked vertices used, n = 300 does not fit, so
// the next window starts at 8,192 and 192 vertices stay unused.
bool VertexBufferRing::Allocate(uint32_t n) {
  if (pVertexBuffer == nullptr) return false;
  const uint32_t chunk = std::max(n, kRingChunkVertices);
  if (uLockEnd != 0 && uLockEnd > uNext && uLockEnd - uNext >= n) {
    uStart = uNext;
    uNext += n;
    return true;
  }
  const auto lockWindow = [&](uint32_t start, uint32_t flags) {
    pWrite = static_cast<ScreenVertex*>(
        pVertexBuffer->Lock(start * kVertexBytes, chunk * kVertexBytes, flags | gfx::kLockNoSysLock));
  };
  if (uLockEnd != 0) {
    if (uCapacity - uLockEnd < chunk) return false;
    uStart = uLockEnd;
    uNext = uLockEnd + n;
    uLockEnd += chunk;
    pVertexBuffer->Unlock();
    lockWindow(uStart, gfx::kLockNoOverwrite);
    return true;
  }
  if (uCapacity - uNext >= chunk) {
    uStart = uNext;
    uNext += n;
    uLockEnd = uStart + chunk;
    lockWindow(uStart, gfx::kLockNoOverwrite);
    return true;
  }
  // Restarting with discard is safe only when no draw of this frame reads
  // the buffer.
  if (uLastUsedFrame != TileRenderer::uDepthFrame && uCapacity >= chunk) {
    uStart = 0;
    uNext = n;
    uLockEnd = chunk;
    lockWindow(0, gfx::kLockDiscard);
    return true;
  }
  return false;
}

void VertexBufferRing::Unlock() {
  if (uLockEnd == 0) return;
  uNext = uStart = uLockEnd;
  if (pVertexBuffer != nullptr) pVertexBuffer->Unlock();
  pWrite = nullptr;
  uLockEnd = 0;
}

VertexBufferRing* TileRenderer::UploadList(const PolygonList& list, VertexBufferRing* previous,
                                           std::list<VertexBufferRing>& ringList,
                                           gfx::GfxDevice* device) {
  const uint32_t n = static_cast<uint32_t>(list.vertices.size());
  VertexBufferRing* ring = nullptr;
  if (previous != nullptr && previous->Allocate(n)) ring = previous;
  for (auto it = ringList.begin(); ring == nullptr && it != ringList.end(); ++it) {
    if (&*it == previous || !it->Allocate(n)) continue;
    // The splice relinks the node without moving the ring, so pointers to it stay valid; at the
    // back, it is tried last next time.
    ringList.splice(ringList.end(), ringList, it);
    ring = &ringList.back();
  }
  if (ring == nullptr) {
    const uint32_t capacity = std::max(n, kRingVertices);
    VertexBufferRing& made = ringList.emplace_back();
    made.pVertexBuffer = device != nullptr ? device->CreateVertexBuffer(capacity * kVertexBytes) : nullptr;
    made.uCapacity = made.pVertexBuffer != nullptr ? capacity : 0;
    made.uLastUsedFrame = uDepthFrame;
    ring = &made;
    // A ring without a buffer holds nothing; the render draws nothing from it.
    if (!ring->Allocate(n)) return ring;
  }
  ring->uLastUsedFrame = uDepthFrame;
  // The final vertex is always a repeat the draw leaves out: its slot is
  // reserved, not written.
  if (ring->pWrite != nullptr && n > 1)
    std::memcpy(ring->pWrite, list.vertices.data(), (n - 1) * kVertexBytes);
  // The next list in the same window continues here, since Allocate leaves pWrite alone when it
  // does not lock.
  if (ring->pWrite != nullptr) ring->pWrite += n;
  return ring;
}
