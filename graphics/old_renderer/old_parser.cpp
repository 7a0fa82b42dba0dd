// The old renderer's parameter parser and strips. Vertices are converted
// straight into the staging array of the strip in progress; a strip record
// marks where each strip starts and ends. The hooks run under the host's SSE
// word, as the tile renderer's do.
#include <cstring>

#include "graphics/old_renderer/old_renderer.h"
#include "host/sse_control.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"

namespace {

using R = OldGfxRenderer;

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

bool NamesList(int32_t listType) { return listType >= 0 && static_cast<uint32_t>(listType) < kTaListTypes; }

void NoInterrupt(uint32_t) {}
uint32_t NoRegister(uint32_t) { return 0; }
uint32_t NoFrame() { return 0; }
void NoCall() {}
constexpr float kUnitMaxVertexW = 1.0f;

// An empty bracket: the guest's SSE word is put back, as after any host
// call.
void EmptyHostCall() {
  g_OldGfxRendererLinks.BeginHostCall();
  g_OldGfxRendererLinks.EndHostCall();
}

}  // namespace

// Inert until BindOldGfxRenderer connects the machine.
OldGfxRendererLinks g_OldGfxRendererLinks = {NoInterrupt, NoRegister, NoFrame, &kUnitMaxVertexW,
                                             NoCall,      NoCall,     NoCall};

// --- parser state ------------------------------------------------------------

bool OldGfxRenderer::bListSetOpen = false;
int32_t OldGfxRenderer::iListType = kNoList;
uint32_t OldGfxRenderer::uParamState = kParamNew;
VertexConverter OldGfxRenderer::pfnConvertVertex = nullptr;
bool OldGfxRenderer::bEndOfStripPending = false;
float OldGfxRenderer::aFaceColor[4] = {};
float OldGfxRenderer::aFaceOffsetColor[4] = {};
uint32_t OldGfxRenderer::uSpriteBaseColor = 0;
ScreenVertex OldGfxRenderer::aDecoded[4] = {};
uint32_t OldGfxRenderer::uListDoneMask = 0;
uint32_t OldGfxRenderer::uRenderFlags = 0;
bool OldGfxRenderer::bRenderPending = false;
bool OldGfxRenderer::bRenderDoneRaised = false;
uint32_t OldGfxRenderer::uLastListEndFrame = 0;
uint32_t OldGfxRenderer::uTaVertexCount = 0;
uint32_t OldGfxRenderer::uTaPolygonCount = 0;

ScreenVertex OldGfxRenderer::aOpaqueVertices[kMaxVertices];
ScreenVertex OldGfxRenderer::aTransVertices[kMaxVertices];
OldGfxRenderer::StripArray OldGfxRenderer::opaqueStrips = {aOpaqueVertices, aOpaqueVertices, nullptr, 0, false};
OldGfxRenderer::StripArray OldGfxRenderer::transStrips = {aTransVertices, aTransVertices, nullptr, 0, false};
ScreenVertex* OldGfxRenderer::pWriteVertex = aOpaqueVertices;
OldGfxRenderer::StripArray* OldGfxRenderer::pStripArray = nullptr;
bool OldGfxRenderer::bDropping = false;
ScreenVertex OldGfxRenderer::aDropped[4] = {};

// --- the parameter stream -------------------------------------------------------

void OldGfxRenderer::WriteTaFifo(const void* block, uint32_t) {
  host::HostSseScope hostRounding;
  // A channel-2 source is any RAM address the guest names: copy, never cast.
  TaParam p;
  std::memcpy(&p, block, sizeof p);

  if (!bListSetOpen) ListInit();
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
      pfnConvertVertex = nullptr;
      break;
    case E_PARAM_RESERVED_3:
    case E_PARAM_RESERVED_6:
      pfnConvertVertex = nullptr;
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

// The converter, the parameter state and the strip in progress go together:
// whatever drops the list drops what would feed it, so a stale second half
// or vertex writes nowhere.
void OldGfxRenderer::ForgetParameter() {
  pfnConvertVertex = nullptr;
  uParamState = kParamNew;
  bDropping = false;
  pStripArray = nullptr;
}

void OldGfxRenderer::CloseListSet() {
  bListSetOpen = false;
  uTaVertexCount = 0;
  uTaPolygonCount = 0;
  uRenderFlags = 0;
  uListDoneMask = 0;
}

// Both arrays fill again from their starts.
void OldGfxRenderer::OpenListSet() {
  for (StripArray* strips : {&opaqueStrips, &transStrips}) {
    strips->uCount = 0;
    strips->pWrite = strips->pVertices;
    strips->bFull = false;
  }
  pWriteVertex = opaqueStrips.pVertices;
  ForgetParameter();
  uTaVertexCount = 0;
  uTaPolygonCount = 0;
  uRenderFlags = 0;
  uListDoneMask = 0;
  bListSetOpen = true;
}

void OldGfxRenderer::TakeHeader(const TaParam& p) {
  ++uTaPolygonCount;
  if (g_bTaNewList) {
    iListType = static_cast<int32_t>(p.ListType());
    g_bTaNewList = false;
  }
  if (p.ParamType() == E_PARAM_SPRITE) {
    pfnConvertVertex = ConvertSprite;
    uSpriteBaseColor = p.w[4];
  } else if (iListType == E_LIST_OPAQUE_MODIFIER || iListType == E_LIST_TRANSLUCENT_MODIFIER) {
    pfnConvertVertex = SkipModifierVolume;
  } else {
    SelectVertexConverter(p);
  }
  if (iListType == E_LIST_OPAQUE) {
    BeginOpaqueStrip(&p);
  } else {
    BeginTranslucentStrip(&p);
  }
}

// Room in the strip's array for a parameter's vertices. Once an array has
// no room or no record left, it takes nothing more until the next ListInit.
bool OldGfxRenderer::Reserve(uint32_t slots) {
  if (pStripArray == nullptr || pStripArray->bFull) return false;
  const ScreenVertex* end = pStripArray->pVertices + kMaxVertices;
  if (pStripArray->pStrips == nullptr || pStripArray->uCount >= kMaxStrips ||
      slots > static_cast<size_t>(end - pWriteVertex)) {
    pStripArray->bFull = true;
    return false;
  }
  return true;
}

void OldGfxRenderer::Advance(uint32_t slots) {
  if (!bDropping) pWriteVertex += slots;
}

void OldGfxRenderer::TakeVertex(const TaParam& p) {
  if (pfnConvertVertex == nullptr) return;
  ++uTaVertexCount;
  uint32_t slots = 1;
  if (pfnConvertVertex == ConvertSprite) slots = 4;
  if (pfnConvertVertex == SkipModifierVolume) slots = 0;
  bDropping = !Reserve(slots);
  pfnConvertVertex(p, bDropping ? aDropped[0] : *pWriteVertex);
  if (uParamState != kParamNew) {
    bEndOfStripPending = p.EndOfStrip();
    return;
  }
  Advance(1);
  if (p.EndOfStrip()) EndStrip();
}

void OldGfxRenderer::TakeSecondHalf(const TaParam& p) {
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
      // The converter writes C, B, D, A at the strip's position.
      pfnConvertVertex(p, bDropping ? aDropped[0] : *pWriteVertex);
      Advance(4);
      EndStrip();
      break;
    case kParamSecondHalf:
      // A modifier volume's second half adds no vertex.
      if (pfnConvertVertex != SkipModifierVolume) {
        pfnConvertVertex(p, bDropping ? aDropped[0] : *pWriteVertex);
        Advance(1);
      }
      if (bEndOfStripPending) EndStrip();
      break;
    default:
      break;
  }
  bDropping = false;
}

void OldGfxRenderer::EndList() {
  if (iListType == kNoList) return;
  ForgetParameter();
  g_bTaNewList = true;
  uLastListEndFrame = g_OldGfxRendererLinks.FrameCount();
  if (NamesList(iListType)) {
    g_OldGfxRendererLinks.RaiseInterrupt(kListDoneInterrupt[iListType]);
    uListDoneMask |= 1u << iListType;
  }
  if (EnabledListMask(g_OldGfxRendererLinks.ReadRegister(TA_ALLOC_CTRL)) == uListDoneMask) {
    uRenderFlags |= E_RENDER_LISTS_COMPLETE;
    uListDoneMask = 0;
    if (uRenderFlags & E_RENDER_REQUESTED) {
      bRenderPending = false;
      g_OldGfxRendererLinks.Render();
    }
  }
  iListType = kNoList;
}

// The hardware renders at STARTRENDER whatever lists were sent. A guest
// that enables a list it never sends would otherwise never see a picture:
// what arrived is drawn before the arrays are rewound. The guest had its
// render-done interrupt at STARTRENDER.
void OldGfxRenderer::RenderPendingRequest() {
  if (!bRenderPending) return;
  bRenderPending = false;
  bRenderDoneRaised = true;
  g_OldGfxRendererLinks.Render();
  bRenderDoneRaised = false;
}

// --- strips ------------------------------------------------------------------------

void OldGfxRenderer::BeginStrip(StripArray& strips, const TaParam* header) {
  pStripArray = &strips;
  pWriteVertex = strips.pWrite;
  if (strips.pStrips == nullptr || strips.uCount >= kMaxStrips) {
    strips.bFull = true;
    return;
  }
  StripRecord& record = strips.pStrips[strips.uCount];
  record.uFirstVertex = record.uEndVertex = strips.IndexOf(pWriteVertex);
  record.bHasState = header != nullptr;
  if (header != nullptr) {
    record.uPcw = header->w[0];
    record.uIsp = header->w[1];
    record.uTsp = header->w[2];
    record.uTcw = header->w[3];
    record.pTexture = nullptr;
  }
}

void OldGfxRenderer::BeginOpaqueStrip(const TaParam* header) { BeginStrip(opaqueStrips, header); }
void OldGfxRenderer::BeginTranslucentStrip(const TaParam* header) { BeginStrip(transStrips, header); }

void OldGfxRenderer::CloseStrip(StripArray& strips, bool reuseEmpty) {
  if (strips.pStrips == nullptr || strips.uCount >= kMaxStrips) return;
  StripRecord& record = strips.pStrips[strips.uCount];
  record.uEndVertex = strips.IndexOf(pWriteVertex);
  // A full array keeps no empty strips either: nothing more can join them.
  const bool empty = record.uEndVertex == record.uFirstVertex;
  if (!(empty && (reuseEmpty || strips.bFull))) ++strips.uCount;
  strips.pWrite = pWriteVertex;
  BeginStrip(strips, nullptr);
}

void OldGfxRenderer::EndOpaqueStrip() { CloseStrip(opaqueStrips, false); }

// A translucent strip without vertices (a modifier volume's) keeps its
// record for the next strip.
void OldGfxRenderer::EndTranslucentStrip() { CloseStrip(transStrips, true); }

// The strip ends in the array it opened in.
void OldGfxRenderer::EndStrip() {
  if (pStripArray == &opaqueStrips) {
    EndOpaqueStrip();
  } else if (pStripArray == &transStrips) {
    EndTranslucentStrip();
  }
}

// --- list control ----------------------------------------------------------------

void OldGfxRenderer::ListInit() {
  host::HostSseScope hostRounding;
  RenderPendingRequest();
  g_bTaNewList = true;
  if (bListSetOpen) {
    EmptyHostCall();
    CloseListSet();
  }
  g_OldGfxRendererLinks.BeginHostCall();
  OpenListSet();
  g_OldGfxRendererLinks.EndHostCall();
}

void OldGfxRenderer::ListCont() {
  host::HostSseScope hostRounding;
  // A pending request stays: the lists continue, and are drawn when the
  // request is met or the lists start again.
  g_bTaNewList = true;
  uRenderFlags = 0;
  if (!bListSetOpen) ListInit();
}

void OldGfxRenderer::SoftReset() {
  host::HostSseScope hostRounding;
  g_bTaNewList = true;
  if (!bListSetOpen) {
    ForgetParameter();
    return;
  }
  RenderPendingRequest();
  ForgetParameter();
  EmptyHostCall();
  CloseListSet();
}

// With every enabled list ended the render runs now; otherwise the guest
// hears at once that it may go on, and the render follows the last list.
void OldGfxRenderer::StartRender() {
  host::HostSseScope hostRounding;
  const bool complete = uRenderFlags & E_RENDER_LISTS_COMPLETE;
  uRenderFlags |= E_RENDER_REQUESTED;
  if (complete) {
    bRenderPending = false;
    g_OldGfxRendererLinks.Render();
  } else {
    g_OldGfxRendererLinks.RaiseInterrupt(E_ASIC_RENDER_DONE);
    bRenderPending = true;
  }
}

void OldGfxRenderer::InitParser() {
  host::HostSseScope hostRounding;
  g_bTaNewList = true;
  uListDoneMask = 0;
  iListType = kNoList;
  uLastListEndFrame = 0;
  bRenderPending = false;
  for (StripArray* strips : {&opaqueStrips, &transStrips}) {
    if (strips->pStrips == nullptr) strips->pStrips = std::make_unique<StripRecord[]>(kMaxStrips);
    strips->uCount = 0;
    strips->pWrite = strips->pVertices;
    strips->bFull = false;
  }
  pWriteVertex = opaqueStrips.pVertices;
  ForgetParameter();
}
