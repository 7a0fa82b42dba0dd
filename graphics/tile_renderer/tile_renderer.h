// The tile-accelerator renderer of velorund. Its input side turns the
// guest's parameter stream into polygon lists, raises the list-done
// interrupts and decides when to render.
//
// The class is a map of the folder: each group of members names the file
// that defines it. Everything is static: there is one tile accelerator.
#pragma once

#include <cstdint>
#include <list>

#include "graphics/ta/ta_param.h"
#include "graphics/ta/vertex_fields.h"
#include "graphics/tile_renderer/polygon_lists.h"
#include "graphics/tile_renderer/render_states.h"
#include "graphics/tile_renderer/vertex_rings.h"
#include "host/gfx/gfx_device.h"

struct TextureDesc;

// What the parser needs of the machine, kept narrow so the parser can be
// linked alone with fakes.
struct TileRendererLinks {
  void (*RaiseInterrupt)(uint32_t code);     // an ASIC interrupt code
  uint32_t (*ReadRegister)(uint32_t address);  // a 32-bit ASIC register
  uint32_t (*FrameCount)();                  // emulated frames since reset
  const float* pMaxVertexW;                  // the device's largest rhw
  void (*Render)();                          // draws the lists
  void (*WriteRegister)(uint32_t address, uint32_t value);  // through the guest's page tables
  gfx::GfxDevice* (*Device)();               // the render device's, or null
};

extern TileRendererLinks g_TileRendererLinks;

using VertexDecoder = void (*)(const TaParam& p, ScreenVertex& v);

class TileRenderer {
 public:
  // --- ta_parser.cpp: the hooks -------------------------------------------
  // Takes one 32-byte parameter block; `block` may be unaligned.
  static void WriteTaFifo(const void* block, uint32_t length);
  static void ListInit();
  static void ListCont();
  static void SoftReset();
  static void StartRender();
  // The parser's part of Init: list state back to its start.
  static void InitParser();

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
  static void SkipModifierVolume(const TaParam& p, ScreenVertex& v);
  static uint32_t PackColor(float r, float g, float b, float a);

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

  // --- parser state ----------------------------------------------------------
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

  static bool bListSetOpen;
  static int32_t iListType;  // list type in progress; -1 none
  static PolygonList* pCurrentList;
  static uint32_t uParamState;
  static VertexDecoder pfnDecodeVertex;
  static bool bEndOfStripPending;  // end-of-strip bit of a 64-byte vertex's first half
  static float aFaceColor[4];        // R, G, B, A
  static float aFaceOffsetColor[4];  // R, G, B, A
  static uint32_t uSpriteBaseColor;
  static uint32_t uSpriteOffsetColor;
  static ScreenVertex aDecoded[4];  // A, B, C, D
  static uint32_t uListDoneMask;    // bit n: list type n ended in this list set
  static uint32_t uRenderFlags;
  // STARTRENDER came before its lists were complete and its render has not
  // run yet.
  static bool bRenderPending;
  // Set while a pending request is rendered: its render-done interrupt was
  // raised at STARTRENDER.
  static bool bRenderDoneRaised;
  static uint32_t uLastListEndFrame;
  static uint32_t uTaVertexCount;   // vertices since the list set began
  static uint32_t uTaPolygonCount;  // headers since the list set began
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
  static void OpenListSet();
  static void TakeSecondHalf(const TaParam& p);
  static void TakeHeader(const TaParam& p);
  static void TakeVertex(const TaParam& p);
  static void EndList();
  static void RenderPendingRequest();
  static void DropUnrenderedLists();
  static void AddSprite();
};
