// The tile renderer's side of the parameter parser: polygon lists keyed by
// their header words, filled as vertices arrive. The stream's dispatch and
// the list control are ta::ListControl's.
#include "graphics/tile_renderer/tile_renderer.h"

namespace {

PolygonKey KeyOf(const TaParam& header) { return {header.w[0], header.w[1], header.w[2], header.w[3]}; }

void NoInterrupt(uint32_t) {}
uint32_t NoRegister(uint32_t) { return 0; }
uint32_t NoFrame() { return 0; }
void NoRender() {}
void NoRegisterWrite(uint32_t, uint32_t) {}
gfx::GfxDevice* NoDevice() { return nullptr; }
constexpr float kUnitMaxVertexW = 1.0f;

}  // namespace

// Inert until BindTileRenderer connects the machine.
TileRendererLinks g_TileRendererLinks = {{NoInterrupt, NoRegister, NoFrame, &kUnitMaxVertexW, NoRender},
                                         NoRegisterWrite, NoDevice};

// --- parser state ------------------------------------------------------------

PolygonList* TileRenderer::pCurrentList = nullptr;
VertexDecoder TileRenderer::pfnDecodeVertex = nullptr;
uint32_t TileRenderer::uSpriteOffsetColor = 0;
uint32_t TileRenderer::uVerticesSinceRender = 0;
PolygonListSet TileRenderer::aListSets[kTaListTypes];

float TileRenderer::fZMin = -0.5f;
float TileRenderer::fZMax = 1.5f;
// 0.99 over the start range's width, as every later frame: a scale of 2
// put every z from 0 up past the far plane, and the first frame showed
// only its background.
float TileRenderer::fZScale = 0.99f / 2.0f;
float TileRenderer::fZSecondLowest = -0.5f;
float TileRenderer::fZLowest = -0.5f;
float TileRenderer::fZSecondHighest = 1.5f;
float TileRenderer::fZHighest = 1.5f;
uint32_t TileRenderer::uDepthFrame = 0;

// --- list sets ---------------------------------------------------------------------

// The list, decoder and parameter state go together: a set, a list or a
// reset that drops the list drops what would feed it.
void TileRenderer::ForgetParameter() {
  pCurrentList = nullptr;
  pfnDecodeVertex = nullptr;
  uParamState = kParamNew;
}

void TileRenderer::OpenListSet() {
  DropUnrenderedLists();
  g_bTaNewList = true;
  ForgetParameter();
  uTaVertexCount = 0;
  uTaPolygonCount = 0;
  uVerticesSinceRender = 0;
  uRenderFlags = 0;
  uListDoneMask = 0;
  bListSetOpen = true;
}

void TileRenderer::CloseListSet() {
  bListSetOpen = false;
  uTaVertexCount = 0;
  uTaPolygonCount = 0;
  uVerticesSinceRender = 0;
  uRenderFlags = 0;
  uListDoneMask = 0;
}

void TileRenderer::ResetLists() {
  for (PolygonListSet& set : aListSets) RecycleLists(set);
}

// Lists no render took are emptied before a new set fills them, so a
// guest that never renders does not grow them without end.
void TileRenderer::DropUnrenderedLists() {
  for (const PolygonListSet& set : aListSets)
    for (const auto& entry : set.lists)
      if (!entry.second->vertices.empty()) {
        ResetLists();
        return;
      }
}

// --- parameters --------------------------------------------------------------------

void TileRenderer::TakeHeader(const TaParam& p) {
  TakeListType(p);
  if (p.ParamType() == E_PARAM_SPRITE) {
    pfnDecodeVertex = DecodeSprite;
    uSpriteBaseColor = p.w[4];
    uSpriteOffsetColor = p.w[5];
  } else if (iListType == E_LIST_OPAQUE_MODIFIER || iListType == E_LIST_TRANSLUCENT_MODIFIER) {
    pfnDecodeVertex = SkipModifierVolume;
  } else {
    SelectVertexDecoder(p);
  }
  // List types 5-7 name no set: their vertices are still parsed, then dropped.
  pCurrentList = ta::NamesListSet(iListType) ? aListSets[iListType].FindOrCreate(KeyOf(p)) : nullptr;
}

void TileRenderer::TakeVertex(const TaParam& p) {
  if (pfnDecodeVertex == nullptr) return;
  pfnDecodeVertex(p, aDecoded[kA]);
  if (uParamState != kParamNew) {
    bEndOfStripPending = p.EndOfStrip();
    return;
  }
  if (pCurrentList == nullptr) return;
  ++uTaVertexCount;
  ++uVerticesSinceRender;
  pCurrentList->AddVertex(aDecoded[kA]);
  if (p.EndOfStrip()) pCurrentList->EndStrip();
}

void TileRenderer::TakeSecondHalf(const TaParam& p) {
  switch (uParamState) {
    case kParamIntensityHeader:
      TakeFaceColors(p);
      break;
    case kParamSprite:
      ta::DecodeSpriteSecondHalf(p, aDecoded);
      AddSprite();
      break;
    case kParamSecondHalf:
      if (pfnDecodeVertex == nullptr || pCurrentList == nullptr) break;
      ++uTaVertexCount;
      ++uVerticesSinceRender;
      // A modifier-volume parameter only counts: its decode buffer holds a
      // vertex already finished, which would skew the depth range.
      if (pfnDecodeVertex == SkipModifierVolume) break;
      pfnDecodeVertex(p, aDecoded[kA]);
      pCurrentList->AddVertex(aDecoded[kA]);
      if (bEndOfStripPending) pCurrentList->EndStrip();
      break;
    default:
      break;
  }
}

// A sprite is a strip C, D, B, A of its own.
void TileRenderer::AddSprite() {
  for (ScreenVertex& v : aDecoded) {
    v.uDiffuse = uSpriteBaseColor;
    v.uSpecular = uSpriteOffsetColor;
  }
  if (pCurrentList == nullptr) return;
  for (uint32_t corner : {kC, kD, kB, kA}) pCurrentList->AddVertex(aDecoded[corner]);
  pCurrentList->EndStrip();
}
