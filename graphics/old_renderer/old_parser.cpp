// The old renderer's side of the parameter parser and its strips. Vertices
// are converted straight into the staging array of the strip in progress; a
// strip record marks where each strip starts and ends. The stream's dispatch
// and the list control are ta::ListControl's.
#include "graphics/old_renderer/old_renderer.h"

namespace {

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
OldGfxRendererLinks g_OldGfxRendererLinks = {{NoInterrupt, NoRegister, NoFrame, &kUnitMaxVertexW, NoCall},
                                             NoCall, NoCall};

// --- parser state ------------------------------------------------------------

VertexConverter OldGfxRenderer::pfnConvertVertex = nullptr;

ScreenVertex OldGfxRenderer::aOpaqueVertices[kMaxVertices];
ScreenVertex OldGfxRenderer::aTransVertices[kMaxVertices];
OldGfxRenderer::StripArray OldGfxRenderer::opaqueStrips = {aOpaqueVertices, aOpaqueVertices, nullptr, 0, false};
OldGfxRenderer::StripArray OldGfxRenderer::transStrips = {aTransVertices, aTransVertices, nullptr, 0, false};
ScreenVertex* OldGfxRenderer::pWriteVertex = aOpaqueVertices;
OldGfxRenderer::StripArray* OldGfxRenderer::pStripArray = nullptr;
bool OldGfxRenderer::bDropping = false;
ScreenVertex OldGfxRenderer::aDropped[4] = {};

// --- list sets ---------------------------------------------------------------------

// The converter, the parameter state and the strip in progress go together:
// whatever drops the list drops what would feed it, so a stale second half
// or vertex writes nowhere.
void OldGfxRenderer::ForgetParameter() {
  pfnConvertVertex = nullptr;
  uParamState = kParamNew;
  bDropping = false;
  pStripArray = nullptr;
}

// Closing and opening a set each run under the recompiler's bracket, as
// the old renderer's host work always has.
void OldGfxRenderer::CloseListSet() {
  EmptyHostCall();
  bListSetOpen = false;
  uTaVertexCount = 0;
  uTaPolygonCount = 0;
  uRenderFlags = 0;
  uListDoneMask = 0;
}

// An open set is closed first; both arrays fill again from their starts.
void OldGfxRenderer::OpenListSet() {
  g_bTaNewList = true;
  if (bListSetOpen) CloseListSet();
  g_OldGfxRendererLinks.BeginHostCall();
  RewindArrays();
  ForgetParameter();
  uTaVertexCount = 0;
  uTaPolygonCount = 0;
  uRenderFlags = 0;
  uListDoneMask = 0;
  bListSetOpen = true;
  g_OldGfxRendererLinks.EndHostCall();
}

void OldGfxRenderer::RewindArrays() {
  for (StripArray* strips : {&opaqueStrips, &transStrips}) {
    strips->uCount = 0;
    strips->pWrite = strips->pVertices;
    strips->bFull = false;
  }
  pWriteVertex = opaqueStrips.pVertices;
}

// The strip records are made once, at the first Init.
void OldGfxRenderer::ResetLists() {
  for (StripArray* strips : {&opaqueStrips, &transStrips})
    if (strips->pStrips == nullptr) strips->pStrips = std::make_unique<StripRecord[]>(kMaxStrips);
  RewindArrays();
}

// --- parameters --------------------------------------------------------------------

void OldGfxRenderer::TakeHeader(const TaParam& p) {
  TakeListType(p);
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
      TakeFaceColors(p);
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
