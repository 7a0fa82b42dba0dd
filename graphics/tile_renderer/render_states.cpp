/*
 * Translates fields of a polygon's ISP and TSP words into device render, stage and sampler states.
 * A Begin method opens each pass: it stores the device, forgets the cached fields and sets what
 * holds for the whole pass. The matching polygon method then runs for each polygon and hands its
 * key to the setters. These compare the raw field with the cached one and go to the device only on
 * a difference. They use the device pointer unchecked, so a Begin must come first, and other code
 * must not change a cached state in mid-pass.
 */
#include "graphics/tile_renderer/render_states.h"

#include "frontend/settings.h"
#include "graphics/tile_renderer/tile_renderer.h"

namespace render_tables {

// Indexed by the raw field: an ISP word of 0xC0000000 has 6 in bits 31-29 and selects
// greater-or-equal.
const uint32_t kDepthCompare[8] = {gfx::kCmpNever,   gfx::kCmpLess,     gfx::kCmpEqual,
                                   gfx::kCmpLessEqual, gfx::kCmpGreater, gfx::kCmpNotEqual,
                                   gfx::kCmpGreaterEqual, gfx::kCmpAlways};
const uint32_t kCullMode[4] = {gfx::kCullNone, gfx::kCullNone, gfx::kCullCcw, gfx::kCullCw};
// Entries 2 and 3 name the destination's colour here but the source's colour in the next table, so
// the two cannot be merged.
const uint32_t kSourceBlend[8] = {gfx::kBlendZero,      gfx::kBlendOne,          gfx::kBlendDestColor,
                                  gfx::kBlendInvDestColor, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha,
                                  gfx::kBlendDestAlpha, gfx::kBlendInvDestAlpha};
const uint32_t kDestinationBlend[8] = {gfx::kBlendZero,        gfx::kBlendOne,
                                       gfx::kBlendSrcColor,    gfx::kBlendInvSrcColor,
                                       gfx::kBlendSrcAlpha,    gfx::kBlendInvSrcAlpha,
                                       gfx::kBlendDestAlpha,   gfx::kBlendInvDestAlpha};
// Argument 1 is the texture and argument 2 the diffuse colour, as the Begin methods set them.
// Entries 1 and 3 share a colour operation and differ only in kAlphaOp: 1 keeps argument 1's
// alpha, 3 multiplies both.
const uint32_t kColorOp[4] = {gfx::kTopSelectArg1, gfx::kTopModulate, gfx::kTopBlendDiffuseAlpha,
                              gfx::kTopModulate};
const uint32_t kAlphaOp[4] = {gfx::kTopSelectArg1, gfx::kTopSelectArg1, gfx::kTopSelectArg2,
                              gfx::kTopModulate};

}  // namespace render_tables

namespace {

using namespace render_tables;

// The mask applies after the shift, so it is the field's width at bit 0. It also bounds the table
// index: 7 for eight entries, 3 for four.
uint32_t Field(uint32_t word, uint32_t shift, uint32_t mask) { return (word >> shift) & mask; }

// TSP clamp and flip, per axis: clamp wins over flip.
uint32_t AddressMode(bool clamp, bool flip) {
  if (clamp) return gfx::kAddressClamp;
  return flip ? gfx::kAddressMirror : gfx::kAddressWrap;
}

}  // namespace

void RenderStateCache::Forget() {
  // The cached fields are signed 64-bit, so -1 equals no masked field value and the first polygon
  // of a pass sets each state its setters cover.
  iCull = iDepthCompare = iDepthWriteDisable = iOffset = iShading = iAddressing = iFilter =
      iSourceBlend = iDestinationBlend = kUnknown;
  // Null agrees with the SetTexture(0, nullptr) of every Begin method; without that call an
  // untextured first polygon would keep the last pass's texture bound.
  pTexture = nullptr;
}

// Depth compare and depth write are left out because each opaque polygon brings its own.
void RenderStateCache::BeginOpaque(gfx::GfxDevice* device) {
  pDevice = device;
  Forget();
  device->SetRenderState(gfx::kRsZEnable, 1);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 0);
  device->SetRenderState(gfx::kRsAlphaTestEnable, 0);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
}

// Keeps pixels whose alpha is at least the reference and drops the rest, with no blending.
void RenderStateCache::BeginPunchThrough(gfx::GfxDevice* device, uint32_t alphaReference) {
  pDevice = device;
  Forget();
  device->SetRenderState(gfx::kRsZEnable, 1);
  device->SetRenderState(gfx::kRsZFunc, gfx::kCmpGreaterEqual);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 0);
  device->SetRenderState(gfx::kRsAlphaRef, alphaReference);
  device->SetRenderState(gfx::kRsAlphaTestEnable, 1);
  device->SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpGreaterEqual);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
}

// Depth compare and write are fixed for the pass: SetTranslucentPolygon calls neither depth
// setter, so nothing later replaces what is chosen here.
void RenderStateCache::BeginTranslucent(gfx::GfxDevice* device) {
  pDevice = device;
  Forget();
  // Switched off first because a punch-through pass leaves the test on, and only the innermost
  // branch below wants it.
  device->SetRenderState(gfx::kRsAlphaTestEnable, 0);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  device->SetRenderState(gfx::kRsZEnable, 1);
  device->SetRenderState(gfx::kRsZFunc, gfx::kCmpGreaterEqual);
  if (g_bUseZWrite) {
    device->SetRenderState(gfx::kRsZWriteEnable, 1);
    // Fully transparent pixels then neither draw nor hide what follows.
    if (g_bUseAlphaTestZWrite) {
      device->SetRenderState(gfx::kRsAlphaRef, 0);
      device->SetRenderState(gfx::kRsAlphaTestEnable, 1);
      device->SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpGreater);
    }
  } else {
    device->SetRenderState(gfx::kRsZWriteEnable, 0);
  }
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, gfx::kTssAlphaArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
  device->SetTextureStageState(0, gfx::kTssAlphaArg2, gfx::kTaDiffuse);
}

void RenderStateCache::SetOpaquePolygon(const PolygonKey& key) {
  SetCull(key);
  SetDepthCompare(key);
  SetDepthWrite(key);
  SetOffset(key);
  SetTexture(key);
  // The alpha operation is left alone: this pass neither blends nor tests alpha.
  SetShading(key, false);
  SetAddressing(key);
  SetFilter(key);
}

void RenderStateCache::SetPunchThroughPolygon(const PolygonKey& key) {
  SetCull(key);
  SetDepthCompare(key);
  SetDepthWrite(key);
  SetOffset(key);
  SetTexture(key);
  // The alpha test reads the stage's alpha result, so the alpha operation must follow the polygon
  // too.
  SetShading(key, true);
  SetAddressing(key);
  SetFilter(key);
}

// The polygon's own depth compare and depth write are not used here.
void RenderStateCache::SetTranslucentPolygon(const PolygonKey& key) {
  SetCull(key);
  SetBlend(key);
  SetOffset(key);
  SetTexture(key);
  SetShading(key, true);
  SetAddressing(key);
  SetFilter(key);
}

void RenderStateCache::SetCull(const PolygonKey& key) {
  const uint32_t cull = Field(key.uIspTsp, 27, 3);
  if (iCull == cull) return;
  iCull = cull;
  pDevice->SetRenderState(gfx::kRsCullMode, kCullMode[cull]);
}

void RenderStateCache::SetDepthCompare(const PolygonKey& key) {
  const uint32_t compare = Field(key.uIspTsp, 29, 7);
  if (iDepthCompare == compare) return;
  iDepthCompare = compare;
  pDevice->SetRenderState(gfx::kRsZFunc, kDepthCompare[compare]);
}

void RenderStateCache::SetDepthWrite(const PolygonKey& key) {
  const uint32_t disable = Field(key.uIspTsp, 26, 1);
  if (iDepthWriteDisable == disable) return;
  iDepthWriteDisable = disable;
  // The polygon's bit disables writing while the device's state enables it, hence the inversion:
  // bit 26 set gives 0.
  pDevice->SetRenderState(gfx::kRsZWriteEnable, disable ? 0 : 1);
}

void RenderStateCache::SetOffset(const PolygonKey& key) {
  const uint32_t offset = Field(key.uIspTsp, 24, 1);
  if (iOffset == offset) return;
  iOffset = offset;
  // Specular adds the vertex's second colour, uSpecular, to the shaded result.
  pDevice->SetRenderState(gfx::kRsSpecularEnable, offset);
}

void RenderStateCache::SetTexture(const PolygonKey& key) {
  // The look-up runs for each polygon, even with an unchanged key; only the bind is skipped.
  gfx::Texture* texture = TileRenderer::GetTexture(key);
  if (texture == pTexture) return;
  pTexture = texture;
  pDevice->SetTexture(0, texture);
}

// One cached field stands for both operations, so alphaToo must not vary within a pass: after a
// call with false, a call with true and the same field would return early and leave the alpha
// operation unset.
void RenderStateCache::SetShading(const PolygonKey& key, bool alphaToo) {
  const uint32_t shading = Field(key.uTsp, 6, 3);
  if (iShading == shading) return;
  iShading = shading;
  pDevice->SetTextureStageState(0, gfx::kTssColorOp, kColorOp[shading]);
  if (alphaToo) pDevice->SetTextureStageState(0, gfx::kTssAlphaOp, kAlphaOp[shading]);
}

// Both axes share one cached value, so a change in either sets both again. With bits 0x9, V has
// clamp and becomes clamped, while U has only flip and becomes mirrored.
void RenderStateCache::SetAddressing(const PolygonKey& key) {
  const uint32_t bits = Field(key.uTsp, 15, 0xF);  // clamp V, clamp U, flip V, flip U
  if (iAddressing == bits) return;
  iAddressing = bits;
  pDevice->SetSamplerState(0, gfx::kSampAddressV, AddressMode(bits & 1, bits & 4));
  pDevice->SetSamplerState(0, gfx::kSampAddressU, AddressMode(bits & 2, bits & 8));
}

void RenderStateCache::SetFilter(const PolygonKey& key) {
  const uint32_t filter = Field(key.uTsp, 12, 7);
  if (iFilter == filter) return;
  iFilter = filter;
  // Zero means point sampling without mipmaps; values 1 to 7 all give linear filtering, between
  // mip levels as well.
  const uint32_t mode = filter == 0 ? gfx::kFilterPoint : gfx::kFilterLinear;
  pDevice->SetSamplerState(0, gfx::kSampMinFilter, mode);
  pDevice->SetSamplerState(0, gfx::kSampMagFilter, mode);
  pDevice->SetSamplerState(0, gfx::kSampMipFilter, filter == 0 ? gfx::kFilterNone : gfx::kFilterLinear);
}

// The two factors are cached apart, so one can change alone. A TSP word of 0x94000000 gives source
// 4 and destination 5: source alpha and its inverse.
void RenderStateCache::SetBlend(const PolygonKey& key) {
  const uint32_t source = Field(key.uTsp, 29, 7);
  if (iSourceBlend != source) {
    iSourceBlend = source;
    pDevice->SetRenderState(gfx::kRsSrcBlend, kSourceBlend[source]);
  }
  const uint32_t destination = Field(key.uTsp, 26, 7);
  if (iDestinationBlend != destination) {
    iDestinationBlend = destination;
    pDevice->SetRenderState(gfx::kRsDestBlend, kDestinationBlend[destination]);
  }
}
