// The parameter stream and the list control both renderers share: one
// skeleton over each renderer's own state. A renderer derives from
// ListControl<itself>, which gives it its own copy of the parser statics
// and the hooks the machine calls; the renderer supplies what it does with
// a parameter and how it keeps its lists:
//
//   Links()            its machine links (a ta::ParserLinks)
//   OpenListSet()      a list set starts empty and open
//   CloseListSet()     an open set is closed, its counts dropped
//   ForgetParameter()  the vertex function and the list it feeds are dropped
//   ForgetVertexFunction()  only the vertex function is dropped
//   ResetLists()       every list back to empty, at Init
//   TakeHeader(p), TakeVertex(p), TakeSecondHalf(p)
//   kFirstParameterRendersPending   whether a parameter that opens a set
//                      draws a pending request first, as ListInit does
//
// Everything is static: there is one tile accelerator per renderer.
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/ta/ta_param.h"
#include "graphics/ta/vertex_fields.h"
#include "host/sse_control.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"

namespace ta {

// What a parser needs of the machine, kept narrow so a parser can be linked
// alone with fakes. Each renderer's links add what its drawing needs.
struct ParserLinks {
  void (*RaiseInterrupt)(uint32_t code);       // an ASIC interrupt code
  uint32_t (*ReadRegister)(uint32_t address);  // a 32-bit ASIC register
  uint32_t (*FrameCount)();                    // emulated frames since reset
  const float* pMaxVertexW;                    // the device's largest rhw
  void (*Render)();                            // draws the lists
};

constexpr int32_t kNoList = -1;

inline constexpr uint32_t kListDoneInterrupt[kTaListTypes] = {
    E_ASIC_OPAQUE_LIST_DONE, E_ASIC_OPAQUE_MOD_DONE, E_ASIC_TRANS_LIST_DONE,
    E_ASIC_TRANS_MOD_DONE,   E_ASIC_PUNCH_LIST_DONE,
};

// TA_ALLOC_CTRL gives each list type a 2-bit size field, 4 bits apart; a
// nonzero field enables the list.
inline uint32_t EnabledListMask(uint32_t allocCtrl) {
  uint32_t mask = 0;
  for (uint32_t type = 0; type < kTaListTypes; ++type)
    if ((allocCtrl >> (4 * type)) & 3) mask |= 1u << type;
  return mask;
}

// List types 5-7 name no list set.
inline bool NamesListSet(int32_t listType) {
  return listType >= 0 && static_cast<uint32_t>(listType) < kTaListTypes;
}

enum ParamState : uint32_t {
  kParamNew = 0,              // the next block is a new parameter
  kParamIntensityHeader = 1,  // ... the second half of an intensity header
  kParamSprite = 2,           // ... the second half of a sprite
  kParamSecondHalf = 3,       // ... the second half of a 64-byte vertex
};
enum RenderFlags : uint32_t {
  E_RENDER_LISTS_COMPLETE = 1,  // every enabled list has ended
  E_RENDER_REQUESTED = 2,       // STARTRENDER was written
};
enum DecodedVertex : uint32_t { kA, kB, kC, kD };

using VertexFunction = void (*)(const TaParam& p, ScreenVertex& v);

template <class R>
class ListControl {
 public:
  using enum ParamState;
  using enum RenderFlags;
  using enum DecodedVertex;

  // --- the hooks -------------------------------------------------------------
  // Takes one 32-byte parameter block; `block` may be unaligned. The hooks
  // are reached from guest code (a store-queue flush, a register write)
  // under the guest's SSE word; their work runs under the host's, so a
  // guest that rounds toward zero gets the same vertices.
  static void WriteTaFifo(const void* block, uint32_t) {
    host::HostSseScope hostRounding;
    // A channel-2 source is any RAM address the guest names: copy, never cast.
    TaParam p;
    std::memcpy(&p, block, sizeof p);

    if (!bListSetOpen) {
      if constexpr (R::kFirstParameterRendersPending) RenderPendingRequest();
      R::OpenListSet();
    }
    if (uParamState != kParamNew) {
      R::TakeSecondHalf(p);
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
        TakeListType(p);
        R::ForgetVertexFunction();
        break;
      case E_PARAM_RESERVED_3:
      case E_PARAM_RESERVED_6:
        R::ForgetVertexFunction();
        break;
      case E_PARAM_POLYGON:
      case E_PARAM_SPRITE:
        ++uTaPolygonCount;
        R::TakeHeader(p);
        break;
      case E_PARAM_VERTEX:
        R::TakeVertex(p);
        break;
    }
  }

  static void ListInit() {
    host::HostSseScope hostRounding;
    RenderPendingRequest();
    R::OpenListSet();
  }

  static void ListCont() {
    host::HostSseScope hostRounding;
    if (!bListSetOpen) {
      ListInit();
      return;
    }
    // A pending request stays: the lists continue, and are drawn when the
    // request is met or the lists start again.
    g_bTaNewList = true;
    uRenderFlags = 0;
  }

  static void SoftReset() {
    host::HostSseScope hostRounding;
    // The render of a pending request may close the set itself.
    const bool open = bListSetOpen;
    if (open) RenderPendingRequest();
    g_bTaNewList = true;
    R::ForgetParameter();
    if (open) R::CloseListSet();
  }

  // With every enabled list ended the render runs now; otherwise the guest
  // hears at once that it may go on, and the render follows the last list.
  static void StartRender() {
    host::HostSseScope hostRounding;
    const bool complete = uRenderFlags & E_RENDER_LISTS_COMPLETE;
    uRenderFlags |= E_RENDER_REQUESTED;
    if (complete) {
      bRenderPending = false;
      R::Links().Render();
    } else {
      R::Links().RaiseInterrupt(E_ASIC_RENDER_DONE);
      bRenderPending = true;
    }
  }

  // The parser's part of Init: list state back to its start.
  static void InitParser() {
    host::HostSseScope hostRounding;
    g_bTaNewList = true;
    uListDoneMask = 0;
    iListType = kNoList;
    uLastListEndFrame = 0;
    bRenderPending = false;
    R::ForgetParameter();
    R::ResetLists();
  }

  // --- vertices --------------------------------------------------------------
  // The vertex function of a polygon header's format, from `functions` by
  // ta::VertexFormat; an intensity header loads its face colour or asks for
  // its second half.
  static VertexFunction SelectVertexFunction(const TaParam& header,
                                             const VertexFunction (&functions)[kVertexFormats]) {
    if (header.ColorType() == E_COLOR_INTENSITY_NEW_FACE) {
      if (!header.Offset() && !header.TwoVolumes()) {
        aFaceColor[0] = header.Float(5);
        aFaceColor[1] = header.Float(6);
        aFaceColor[2] = header.Float(7);
        aFaceColor[3] = header.Float(4);
      } else {
        uParamState = kParamIntensityHeader;
      }
    }
    return functions[static_cast<uint32_t>(SelectVertexFormat(header))];
  }

  // Decodes one block of a vertex in kFormat, the two halves of a 64-byte
  // vertex told apart by the parser state; true once the vertex is whole.
  // `clearFirst` zeroes the vertex before its first block.
  template <VertexFormat kFormat>
  static bool DecodeVertexBlock(const TaParam& p, ScreenVertex& v, bool clearFirst) {
    const VertexLayout& layout = LayoutOf(kFormat);
    const FaceColors faces = {aFaceColor, aFaceOffsetColor};
    if (layout.second != nullptr && uParamState == kParamSecondHalf) {
      layout.second(p, faces, v);
      return true;
    }
    if (clearFirst) v = {};
    DecodePosition(p, v);
    layout.first(p, faces, v);
    if (layout.second == nullptr) return true;
    uParamState = kParamSecondHalf;
    return false;
  }

  // The second half of an intensity header: face and offset colours.
  static void TakeFaceColors(const TaParam& p) {
    aFaceColor[0] = p.Float(1);
    aFaceColor[1] = p.Float(2);
    aFaceColor[2] = p.Float(3);
    aFaceColor[3] = p.Float(0);
    aFaceOffsetColor[0] = p.Float(5);
    aFaceOffsetColor[1] = p.Float(6);
    aFaceOffsetColor[2] = p.Float(7);
    aFaceOffsetColor[3] = p.Float(4);
  }

  // Modifier volumes shape no pixels here: both blocks are only stepped over.
  static void SkipModifierVolume(const TaParam&, ScreenVertex&) {
    if (uParamState == kParamNew) uParamState = kParamSecondHalf;
  }

  static uint32_t PackColor(float r, float g, float b, float a) { return ta::PackColor(r, g, b, a); }

  // --- parser state ----------------------------------------------------------
  static inline bool bListSetOpen = false;
  static inline int32_t iListType = kNoList;  // list type in progress; -1 none
  static inline uint32_t uParamState = kParamNew;
  static inline bool bEndOfStripPending = false;  // end-of-strip bit of a 64-byte vertex's first half
  static inline float aFaceColor[4] = {};         // intensity polygons' face colour, R, G, B, A
  static inline float aFaceOffsetColor[4] = {};   // ... and offset colour
  static inline uint32_t uSpriteBaseColor = 0;
  static inline ScreenVertex aDecoded[4] = {};  // a sprite's A, B, C, D
  static inline uint32_t uListDoneMask = 0;     // bit n: list type n ended in this list set
  static inline uint32_t uRenderFlags = 0;
  // STARTRENDER came before its lists were complete and its render has not
  // run yet.
  static inline bool bRenderPending = false;
  // Set while a pending request is rendered: its render-done interrupt was
  // raised at STARTRENDER.
  static inline bool bRenderDoneRaised = false;
  static inline uint32_t uLastListEndFrame = 0;
  static inline uint32_t uTaVertexCount = 0;   // vertices since the list set began
  static inline uint32_t uTaPolygonCount = 0;  // headers since the list set began

 protected:
  // The first header or list-set parameter of a list names its type.
  static void TakeListType(const TaParam& p) {
    if (!g_bTaNewList) return;
    iListType = static_cast<int32_t>(p.ListType());
    g_bTaNewList = false;
  }

  static void EndList() {
    if (iListType == kNoList) return;
    R::ForgetParameter();
    g_bTaNewList = true;
    uLastListEndFrame = R::Links().FrameCount();
    if (NamesListSet(iListType)) {
      R::Links().RaiseInterrupt(kListDoneInterrupt[iListType]);
      uListDoneMask |= 1u << iListType;
    }
    if (EnabledListMask(R::Links().ReadRegister(TA_ALLOC_CTRL)) == uListDoneMask) {
      uRenderFlags |= E_RENDER_LISTS_COMPLETE;
      uListDoneMask = 0;
      if (uRenderFlags & E_RENDER_REQUESTED) {
        bRenderPending = false;
        R::Links().Render();
      }
    }
    iListType = kNoList;
  }

  // The hardware renders at STARTRENDER whatever lists were sent. A guest
  // that enables a list it never sends would otherwise never see a picture:
  // what arrived is drawn before the lists start again. The guest had its
  // render-done interrupt at STARTRENDER.
  static void RenderPendingRequest() {
    if (!bRenderPending) return;
    bRenderPending = false;
    bRenderDoneRaised = true;
    R::Links().Render();
    bRenderDoneRaised = false;
  }
};

}  // namespace ta
