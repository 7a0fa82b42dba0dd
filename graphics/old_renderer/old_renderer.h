// The old renderer of velorund_oldgfx. It reads the same parameter stream
// as the tile renderer, but keeps two flat arrays of triangle strips in
// arrival order (opaque, and everything else) and draws them one strip at a
// time, with every state set for every strip.
//
// The class is a map of the folder: each group of members names the file
// that defines it. Everything is static: there is one tile accelerator.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/ta/list_control.h"
#include "graphics/ta/ta_param.h"
#include "graphics/ta/vertex_fields.h"
#include "graphics/tile_renderer/polygon_lists.h"

namespace gfx {
class GfxDevice;
class Texture;
class VertexBuffer;
}  // namespace gfx

struct TextureDesc;

// The parser's links (its Render draws the strips), and the recompiler's
// bracket the old renderer keeps around its host work.
struct OldGfxRendererLinks : ta::ParserLinks {
  void (*BeginHostCall)();                     // the recompiler's bracket
  void (*EndHostCall)();
};

extern OldGfxRendererLinks g_OldGfxRendererLinks;

using VertexConverter = ta::VertexFunction;

// One strip of one staging array.
struct StripRecord {
  uint32_t uFirstVertex;  // index of the first vertex in its staging array
  uint32_t uEndVertex;    // one past the last, set when the strip ends
  uint8_t bHasState;      // the strip starts a polygon and carries its words
  uint32_t uPcw, uIsp, uTsp, uTcw;
  gfx::Texture* pTexture;  // found at draw time
};

// The hooks (WriteTaFifo, ListInit, ListCont, SoftReset, StartRender,
// InitParser) and the parser state common to both renderers come from
// ta::ListControl; old_parser.cpp holds what this renderer does with them.
class OldGfxRenderer : public ta::ListControl<OldGfxRenderer> {
 public:
  static constexpr uint32_t kMaxVertices = 90000;  // per staging array
  static constexpr uint32_t kMaxStrips = 20000;    // per strip array

  // A staging array's strips: the records, how many have ended, where the
  // next strip's vertices go, and whether it took all it could until the
  // next ListInit.
  struct StripArray {
    ScreenVertex* pVertices;  // the staging array
    ScreenVertex* pWrite;     // one past the last vertex of an ended strip
    std::unique_ptr<StripRecord[]> pStrips;
    uint32_t uCount;
    bool bFull;

    uint32_t IndexOf(const ScreenVertex* v) const { return static_cast<uint32_t>(v - pVertices); }
    uint32_t VertexCount() const { return IndexOf(pWrite); }
  };

  // --- old_parser.cpp: the strips -----------------------------------------
  // Open a strip record in the array; `header` is none for a strip that
  // continues a polygon.
  static void BeginOpaqueStrip(const TaParam* header);
  static void BeginTranslucentStrip(const TaParam* header);
  // Close the strip in progress and open the next without state.
  static void EndOpaqueStrip();
  static void EndTranslucentStrip();

  // --- old_converters.cpp ------------------------------------------------
  // The tile renderer's decoder choice over the converters below.
  static void SelectVertexConverter(const TaParam& header);
  static void ConvertPackedVertex(const TaParam& p, ScreenVertex& v);
  static void ConvertPackedTexturedVertex(const TaParam& p, ScreenVertex& v);
  static void ConvertPackedTexturedVertexUv16(const TaParam& p, ScreenVertex& v);
  static void ConvertPackedTwoVolumeVertex(const TaParam& p, ScreenVertex& v);
  static void ConvertPackedTwoVolumeVertexUv16(const TaParam& p, ScreenVertex& v);
  static void ConvertFloatVertex(const TaParam& p, ScreenVertex& v);
  static void ConvertFloatTexturedVertex(const TaParam& p, ScreenVertex& v);
  static void ConvertFloatTexturedVertexUv16(const TaParam& p, ScreenVertex& v);
  static void ConvertIntensityVertex(const TaParam& p, ScreenVertex& v);
  static void ConvertIntensityTexturedVertex(const TaParam& p, ScreenVertex& v);
  static void ConvertIntensityTexturedVertexUv16(const TaParam& p, ScreenVertex& v);
  static void ConvertIntensityTwoVolumeVertex(const TaParam& p, ScreenVertex& v);
  static void ConvertIntensityTwoVolumeVertexUv16(const TaParam& p, ScreenVertex& v);
  static void ConvertSprite(const TaParam& p, ScreenVertex& v);
  // The TA's z (1/w) as a depth in 0.001..0.99.
  static float ComputeDepth(float z);
  // Pixel centres, depth and rhw of a vertex whose words are all in.
  static void FinishVertex(ScreenVertex& v);

  // --- old_render.cpp ----------------------------------------------------
  static void Render();
  static void Init();
  static void Shutdown() {}
  static void SetFbReadAddress() {}
  static bool IsOldGfx() { return true; }
  static void VBlank();
  // The base states of the two passes.
  static void SetOpaqueStates();
  static void SetTranslucentStates();
  // A strip's states from its words, every one every time.
  static void SetOpaqueStripStates(StripRecord& strip);
  static void SetTranslucentStripStates(StripRecord& strip);
  // TSP clamp (16-15) and flip (18-17) bits: V, then U.
  static void SetAddressModes(uint32_t tsp);
  // TSP bits 14-13; the super-sample bit 12 is not looked at.
  static void SetFilter(uint32_t tsp);
  static void DecodeTextureWords(const PolygonKey& key, TextureDesc& desc);
  static gfx::Texture* GetTexture(const PolygonKey& key);

  static uint8_t bDrawPolygons;       // the strips are drawn only while set
  static uint8_t bToggleDrawRequest;  // the debugger's "D": invert it after the next render
  static uint32_t uLastRenderFrame;   // frame count at the end of the last render
  // The framebuffer display's textures: 16-bit and 24/32-bit framebuffers.
  static gfx::Texture* pFbTexture565;
  static gfx::Texture* pFbTexture8888;
  // One buffer per staging array, used as a ring: each frame's vertices go
  // behind the last frame's until they no longer fit.
  static gfx::VertexBuffer* pOpaqueBuffer;
  static gfx::VertexBuffer* pTransBuffer;
  static uint32_t uOpaqueBase;  // vertex index of this frame's first vertex
  static uint32_t uTransBase;

  // --- old_parser.cpp: this renderer's parser state --------------------------
  // A parameter that opens a set does all ListInit does: a pending request
  // is drawn before the arrays are rewound.
  static constexpr bool kFirstParameterRendersPending = true;
  static VertexConverter pfnConvertVertex;

  // --- staging arrays and strips --------------------------------------------
  static ScreenVertex aOpaqueVertices[kMaxVertices];
  static ScreenVertex aTransVertices[kMaxVertices];
  static StripArray opaqueStrips;
  static StripArray transStrips;
  // Where the converters write: inside the array of the strip in progress.
  static ScreenVertex* pWriteVertex;

 private:
  friend class ta::ListControl<OldGfxRenderer>;
  static const ta::ParserLinks& Links() { return g_OldGfxRendererLinks; }
  static void OpenListSet();
  static void CloseListSet();
  static void ForgetParameter();
  static void ForgetVertexFunction() { pfnConvertVertex = nullptr; }
  static void ResetLists();
  static void RewindArrays();
  static void TakeHeader(const TaParam& p);
  static void TakeVertex(const TaParam& p);
  static void TakeSecondHalf(const TaParam& p);
  static void EndStrip();
  static void BeginStrip(StripArray& strips, const TaParam* header);
  static void CloseStrip(StripArray& strips, bool reuseEmpty);
  static bool Reserve(uint32_t slots);
  static void Advance(uint32_t slots);

  // The array of the strip in progress (none before the first header of a
  // list), where its end goes whatever the list type has become since.
  static StripArray* pStripArray;
  // The vertex parameter in progress was dropped: its array is full.
  static bool bDropping;
  // Where a converter writes when the vertex is dropped (a sprite's four).
  static ScreenVertex aDropped[4];
};
