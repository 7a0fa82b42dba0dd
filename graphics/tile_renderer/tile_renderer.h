// The tile-accelerator renderer of velorund. Its input side turns the
// guest's parameter stream into polygon lists, raises the list-done
// interrupts and decides when to render.
//
// The class is a map of the folder: each group of members names the file
// that defines it. Everything is static: there is one tile accelerator.
#pragma once

#include <cstdint>
#include <list>

#include "graphics/ta/list_control.h"
#include "graphics/ta/ta_param.h"
#include "graphics/ta/vertex_fields.h"
#include "graphics/tile_renderer/polygon_lists.h"
#include "graphics/tile_renderer/render_states.h"
#include "graphics/tile_renderer/vertex_rings.h"
#include "host/gfx/gfx_device.h"

struct TextureDesc;

// The parser's links, and what the tile renderer's drawing needs besides.
struct TileRendererLinks : ta::ParserLinks {
  void (*WriteRegister)(uint32_t address, uint32_t value);  // through the guest's page tables
  gfx::GfxDevice* (*Device)();               // the render device's, or null
};

extern TileRendererLinks g_TileRendererLinks;

using VertexDecoder = ta::VertexFunction;

// The hooks (WriteTaFifo, ListInit, ListCont, SoftReset, StartRender,
// InitParser) and the parser state common to both renderers come from
// ta::ListControl; ta_parser.cpp holds what this renderer does with them.
class TileRenderer : public ta::ListControl<TileRenderer> {
 public:
  // --- vertex_decoders.cpp -------------------------------------------------
  // Chooses the decoder of a polygon header's vertices; an intensity header
  // loads its face colour or asks for its second half.
  static void SelectVertexDecoder(const TaParam& header);
  static void DecodePackedVertex(const TaParam& p, ScreenVertex& v);
  static void DecodePackedTexturedVertex(const TaParam& p, ScreenVertex& v);
  static void DecodePackedTexturedVertexUv16(const TaParam& p, ScreenVertex& v);
  static void DecodePackedTwoVolumeVertex(const TaParam& p, ScreenVertex& v);
  static void DecodePackedTwoVolumeVertexUv16(const TaParam& p, ScreenVertex& v);
  static void DecodeFloatVertex(const TaParam& p, ScreenVertex& v);
  static void DecodeFloatTexturedVertex(const TaParam& p, ScreenVertex& v);
  static void DecodeFloatTexturedVertexUv16(const TaParam& p, ScreenVertex& v);
  static void DecodeIntensityVertex(const TaParam& p, ScreenVertex& v);
  static void DecodeIntensityTexturedVertex(const TaParam& p, ScreenVertex& v);
  static void DecodeIntensityTexturedVertexUv16(const TaParam& p, ScreenVertex& v);
  static void DecodeIntensityTwoVolumeVertex(const TaParam& p, ScreenVertex& v);
  static void DecodeIntensityTwoVolumeVertexUv16(const TaParam& p, ScreenVertex& v);
  static void DecodeSprite(const TaParam& p, ScreenVertex& v);

  // --- polygon_lists.cpp ---------------------------------------------------
  // Empties the lists used in this frame and returns the others to the pool.
  static void RecycleLists(PolygonListSet& set);

  // --- frame_render.cpp ------------------------------------------------------
  static void Render();
  static void Init();
  static void Shutdown() {}
  static void SetFbReadAddress() {}
  static bool IsOldGfx() { return false; }
  static void UpdateDepthRange();
  // Puts a list's vertices in a ring (the one used last when it has room);
  // the ring holding them.
  static VertexBufferRing* UploadList(const PolygonList& list, VertexBufferRing* previous,
                                      std::list<VertexBufferRing>& rings, gfx::GfxDevice* device);
  static void DecodeTextureWords(const PolygonKey& key, TextureDesc& desc);
  // The texture of a textured key; null for an untextured one or when none
  // can be had.
  static gfx::Texture* GetTexture(const PolygonKey& key);

  static uint8_t bDrawPolygons;       // the lists are drawn only while set
  static uint8_t bToggleDrawRequest;  // the debugger's "D": invert it after the next render
  static uint32_t uLastRenderFrame;   // frame count at the end of the last render
  static std::list<VertexBufferRing> rings;
  // The framebuffer display's textures: 16-bit and 24/32-bit framebuffers.
  static gfx::Texture* pFbTexture565;
  static gfx::Texture* pFbTexture8888;

  // --- framebuffer_display.cpp ---------------------------------------------
  static void VBlank();
  static void DrawFramebuffer();
  static void DrawBackground();

  // --- ta_parser.cpp: this renderer's parser state --------------------------
  static constexpr bool kFirstParameterRendersPending = false;
  static PolygonList* pCurrentList;
  static VertexDecoder pfnDecodeVertex;
  static uint32_t uSpriteOffsetColor;
  // Vertices since the list set began or the last render: a guest that
  // stopped rendering has its own picture shown once this is 0.
  static uint32_t uVerticesSinceRender;
  static PolygonListSet aListSets[kTaListTypes];

  // --- depth range -----------------------------------------------------------
  // The previous frame's normalisation, and this frame's trackers: the two
  // lowest and the two highest depths seen.
  static float fZMin;
  static float fZMax;
  static float fZScale;
  static float fZSecondLowest;
  static float fZLowest;
  static float fZSecondHighest;
  static float fZHighest;
  static uint32_t uDepthFrame;

 private:
  friend class ta::ListControl<TileRenderer>;
  static const ta::ParserLinks& Links() { return g_TileRendererLinks; }
  static void OpenListSet();
  static void CloseListSet();
  static void ForgetParameter();
  static void ForgetVertexFunction() { pfnDecodeVertex = nullptr; }
  static void ResetLists();
  static void TakeSecondHalf(const TaParam& p);
  static void TakeHeader(const TaParam& p);
  static void TakeVertex(const TaParam& p);
  static void DropUnrenderedLists();
  static void AddSprite();
};
