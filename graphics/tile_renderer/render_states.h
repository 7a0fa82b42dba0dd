// Polygon words mapped onto the device's states. The cache sets a state
// only when its value changes; every pass starts from "unknown".
#pragma once

#include <cstdint>

#include "graphics/tile_renderer/polygon_lists.h"
#include "host/gfx/gfx_device.h"

// The fixed tables, indexed by the polygon word's field.
namespace render_tables {
extern const uint32_t kDepthCompare[8];      // ISP bits 31-29
extern const uint32_t kCullMode[4];          // ISP bits 28-27
extern const uint32_t kSourceBlend[8];       // TSP bits 31-29
extern const uint32_t kDestinationBlend[8];  // TSP bits 28-26
extern const uint32_t kColorOp[4];           // TSP bits 7-6
extern const uint32_t kAlphaOp[4];           // TSP bits 7-6
}  // namespace render_tables

class RenderStateCache {
 public:
  RenderStateCache() = default;
  ~RenderStateCache() { pDevice = nullptr; }
  RenderStateCache(const RenderStateCache&) = delete;
  RenderStateCache& operator=(const RenderStateCache&) = delete;

  void BeginOpaque(gfx::GfxDevice* device);
  void BeginPunchThrough(gfx::GfxDevice* device, uint32_t alphaReference);
  void BeginTranslucent(gfx::GfxDevice* device);
  void SetOpaquePolygon(const PolygonKey& key);
  void SetPunchThroughPolygon(const PolygonKey& key);
  void SetTranslucentPolygon(const PolygonKey& key);

 private:
  static constexpr int64_t kUnknown = -1;

  void Forget();
  // Each sets its state when the field differs from the one cached.
  void SetCull(const PolygonKey& key);
  void SetDepthCompare(const PolygonKey& key);
  void SetDepthWrite(const PolygonKey& key);
  void SetOffset(const PolygonKey& key);
  void SetTexture(const PolygonKey& key);
  void SetShading(const PolygonKey& key, bool alphaToo);
  void SetAddressing(const PolygonKey& key);
  void SetFilter(const PolygonKey& key);
  void SetBlend(const PolygonKey& key);

  gfx::GfxDevice* pDevice = nullptr;
  int64_t iCull = kUnknown, iDepthCompare = kUnknown, iDepthWriteDisable = kUnknown,
          iOffset = kUnknown, iShading = kUnknown, iAddressing = kUnknown, iFilter = kUnknown,
          iSourceBlend = kUnknown, iDestinationBlend = kUnknown;
  // The texture bound, not its control word: the same word with other size
  // bits is another texture, and word 0 names a texture too.
  gfx::Texture* pTexture = nullptr;
};
