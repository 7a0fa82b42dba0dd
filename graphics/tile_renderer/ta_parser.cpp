// The tile renderer's parameter parser and list control. The hooks are
// reached from guest code (a store-queue flush, a register write) under
// the guest's SSE word; their work runs under the host's, so a guest that
// rounds toward zero gets the same vertices.
#include <cstring>

#include "graphics/tile_renderer/tile_renderer.h"
#include "host/sse_control.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"

namespace {

constexpr int32_t kNoList = -1;

constexpr uint32_t kListDoneInterrupt[kTaListTypes] = {
    E_ASIC_OPAQUE_LIST_DONE, E_ASIC_OPAQUE_MOD_DONE, E_ASIC_TRANS_LIST_DONE,
    E_ASIC_TRANS_MOD_DONE,   E_ASIC_PUNCH_LIST_DONE,
};

// TA_ALLOC_CTRL gives each list type a 2-bit size field, 4 bits apart; a
// nonzero field enables the list.
uint32_t EnabledListMask(uint32_t allocCtrl) {
  uint32_t mask = 0;
  for (uint32_t type = 0; type < kTaListTypes; ++type)
    if ((allocCtrl >> (4 * type)) & 3) mask |= 1u << type;
  return mask;
}

bool NamesListSet(int32_t listType) {
  return listType >= 0 && static_cast<uint32_t>(listType) < kTaListTypes;
}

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
TileRendererLinks g_TileRendererLinks = {NoInterrupt, NoRegister,       NoFrame, &kUnitMaxVertexW,
                                         NoRender,    NoRegisterWrite, NoDevice};

// --- parser state ------------------------------------------------------------

bool TileRenderer::bListSetOpen = false;
int32_t TileRenderer::iListType = kNoList;
PolygonList* TileRenderer::pCurrentList = nullptr;
uint32_t TileRenderer::uParamState = kParamNew;
VertexDecoder TileRenderer::pfnDecodeVertex = nullptr;
bool TileRenderer::bEndOfStripPending = false;
float TileRenderer::aFaceColor[4] = {};
float TileRenderer::aFaceOffsetColor[4] = {};
uint32_t TileRenderer::uSpriteBaseColor = 0;
uint32_t TileRenderer::uSpriteOffsetColor = 0;
ScreenVertex TileRenderer::aDecoded[4] = {};
uint32_t TileRenderer::uListDoneMask = 0;
uint32_t TileRenderer::uRenderFlags = 0;
bool TileRenderer::bRenderPending = false;
bool TileRenderer::bRenderDoneRaised = false;
uint32_t TileRenderer::uLastListEndFrame = 0;
uint32_t TileRenderer::uTaVertexCount = 0;
uint32_t TileRenderer::uTaPolygonCount = 0;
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

// --- the parameter stream -------------------------------------------------------

void TileRenderer::WriteTaFifo(const void* block, uint32_t) {
  host::HostSseScope hostRounding;
  // A channel-2 source is any RAM address the guest names: copy, never cast.
  TaParam p;
  std::memcpy(&p, block, sizeof p);

  if (!bListSetOpen) OpenListSet();
  if (uParamState != kParamNew) {
    TakeSecondHalf(p);
    uParamState = kParamNew;
    return;
  }
  switch (p.ParamType()) {
    case E_PARAM_END_OF_LIST:
      EndList();
      break;
    case E_PARAM_USER_TILE_CLIP:
      break;
    case E_PARAM_OBJECT_LIST_SET:
      if (g_bTaNewList) {
        iListType = static_cast<int32_t>(p.ListType());
        g_bTaNewList = false;
      }
      pfnDecodeVertex = nullptr;
      break;
    case E_PARAM_RESERVED_3:
    case E_PARAM_RESERVED_6:
      pfnDecodeVertex = nullptr;
      break;
    case E_PARAM_POLYGON:
    case E_PARAM_SPRITE:
      TakeHeader(p);
      break;
    case E_PARAM_VERTEX:
      TakeVertex(p);
      break;
  }
}

// The list, decoder and parameter state go together: a set, a list or a
// reset that drops the list drops what would feed it.
void TileRenderer::OpenListSet() {
  DropUnrenderedLists();
  g_bTaNewList = true;
  pCurrentList = nullptr;
  pfnDecodeVertex = nullptr;
  uParamState = kParamNew;
  uTaVertexCount = 0;
  uTaPolygonCount = 0;
  uVerticesSinceRender = 0;
  uRenderFlags = 0;
  uListDoneMask = 0;
  bListSetOpen = true;
}

void TileRenderer::TakeHeader(const TaParam& p) {
  ++uTaPolygonCount;
  const bool sprite = p.ParamType() == E_PARAM_SPRITE;
  if (g_bTaNewList) {
    iListType = static_cast<int32_t>(p.ListType());
    g_bTaNewList = false;
    pCurrentList = nullptr;
  }
  if (sprite) {
    pfnDecodeVertex = DecodeSprite;
    uSpriteBaseColor = p.w[4];
    uSpriteOffsetColor = p.w[5];
  } else if (iListType == E_LIST_OPAQUE_MODIFIER || iListType == E_LIST_TRANSLUCENT_MODIFIER) {
    pfnDecodeVertex = SkipModifierVolume;
  } else {
    SelectVertexDecoder(p);
  }
  // List types 5-7 name no set: their vertices are still parsed, then dropped.
  pCurrentList = NamesListSet(iListType) ? aListSets[iListType].FindOrCreate(KeyOf(p)) : nullptr;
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
      aFaceColor[0] = p.Float(1);
      aFaceColor[1] = p.Float(2);
      aFaceColor[2] = p.Float(3);
      aFaceColor[3] = p.Float(0);
      aFaceOffsetColor[0] = p.Float(5);
      aFaceOffsetColor[1] = p.Float(6);
      aFaceOffsetColor[2] = p.Float(7);
      aFaceOffsetColor[3] = p.Float(4);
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

void TileRenderer::EndList() {
  if (iListType == kNoList) return;
  pCurrentList = nullptr;
  pfnDecodeVertex = nullptr;
  g_bTaNewList = true;
  uLastListEndFrame = g_TileRendererLinks.FrameCount();
  if (NamesListSet(iListType)) {
    g_TileRendererLinks.RaiseInterrupt(kListDoneInterrupt[iListType]);
    uListDoneMask |= 1u << iListType;
  }
  if (EnabledListMask(g_TileRendererLinks.ReadRegister(TA_ALLOC_CTRL)) == uListDoneMask) {
    uRenderFlags |= E_RENDER_LISTS_COMPLETE;
    uListDoneMask = 0;
    if (uRenderFlags & E_RENDER_REQUESTED) {
      bRenderPending = false;
      g_TileRendererLinks.Render();
    }
  }
  iListType = kNoList;
}

// The hardware renders at STARTRENDER whatever lists were sent. A guest
// that enables a list it never sends would otherwise never see a picture:
// what arrived is drawn before the lists start again. The guest had its
// render-done interrupt at STARTRENDER.
void TileRenderer::RenderPendingRequest() {
  if (!bRenderPending) return;
  bRenderPending = false;
  bRenderDoneRaised = true;
  g_TileRendererLinks.Render();
  bRenderDoneRaised = false;
}

// Lists no render took are emptied before a new set fills them, so a
// guest that never renders does not grow them without end.
void TileRenderer::DropUnrenderedLists() {
  for (const PolygonListSet& set : aListSets)
    for (const auto& entry : set.lists)
      if (!entry.second->vertices.empty()) {
        for (PolygonListSet& each : aListSets) RecycleLists(each);
        return;
      }
}

// --- list control ----------------------------------------------------------------

void TileRenderer::ListInit() {
  host::HostSseScope hostRounding;
  RenderPendingRequest();
  OpenListSet();
}

void TileRenderer::ListCont() {
  host::HostSseScope hostRounding;
  if (!bListSetOpen) {
    RenderPendingRequest();
    OpenListSet();
    return;
  }
  // A pending request stays: the lists continue, and are drawn when the
  // request is met or the lists start again.
  g_bTaNewList = true;
  uRenderFlags = 0;
}

void TileRenderer::SoftReset() {
  host::HostSseScope hostRounding;
  // The render of a pending request may close the set itself.
  const bool open = bListSetOpen;
  if (open) RenderPendingRequest();
  g_bTaNewList = true;
  pCurrentList = nullptr;
  pfnDecodeVertex = nullptr;
  uParamState = kParamNew;
  if (!open) return;
  bListSetOpen = false;
  uTaVertexCount = 0;
  uTaPolygonCount = 0;
  uVerticesSinceRender = 0;
  uRenderFlags = 0;
  uListDoneMask = 0;
}

// With every enabled list ended the render runs now; otherwise the guest
// hears at once that it may go on, and the render follows the last list.
void TileRenderer::StartRender() {
  host::HostSseScope hostRounding;
  const bool complete = uRenderFlags & E_RENDER_LISTS_COMPLETE;
  uRenderFlags |= E_RENDER_REQUESTED;
  if (complete) {
    bRenderPending = false;
    g_TileRendererLinks.Render();
  } else {
    g_TileRendererLinks.RaiseInterrupt(E_ASIC_RENDER_DONE);
    bRenderPending = true;
  }
}

void TileRenderer::InitParser() {
  host::HostSseScope hostRounding;
  g_bTaNewList = true;
  uListDoneMask = 0;
  iListType = kNoList;
  uLastListEndFrame = 0;
  bRenderPending = false;
  pCurrentList = nullptr;
  pfnDecodeVertex = nullptr;
  uParamState = kParamNew;
  for (PolygonListSet& set : aListSets) RecycleLists(set);
}
