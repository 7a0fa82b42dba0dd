// The vertices of a frame are streamed into a few large dynamic vertex
// buffers used as rings: windows of at least 8,192 vertices locked with
// no-overwrite, a buffer restarted with discard only when no draw of the
// current frame reads it.
#pragma once

#include <cstdint>

#include "graphics/ta/ta_param.h"
#include "graphics/tile_renderer/polygon_lists.h"
#include "host/gfx/gfx_device.h"

struct VertexBufferRing {
  gfx::VertexBuffer* pVertexBuffer = nullptr;  // null when it could not be made
  uint32_t uLastUsedFrame = 0;                 // uDepthFrame of the last upload
  uint32_t uCapacity = 0;                      // vertices
  uint32_t uNext = 0;                          // the first free vertex
  uint32_t uStart = 0;                         // the first vertex of the last allocation
  uint32_t uLockEnd = 0;                       // end of the locked window; 0 none
  ScreenVertex* pWrite = nullptr;              // inside the locked window

  // Reserves n vertices at uStart, pWrite pointing at them. A ring without a
  // buffer refuses every allocation.
  bool Allocate(uint32_t n);
  // Closes the locked window: the rest of it is not reused.
  void Unlock();
};

// One draw of a render.
struct DrawEntry {
  const PolygonKey* pKey;
  VertexBufferRing* pRing;
  uint32_t uFirstVertex;
  uint32_t uPrimitiveCount;
  float fDepthKey;  // translucent entries only; 0 for the others
};

constexpr uint32_t kRingChunkVertices = 8192;
constexpr uint32_t kRingVertices = 65536;  // 2 MB of ScreenVertex
