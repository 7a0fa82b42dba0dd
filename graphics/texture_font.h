// The statistics line's font: the printable ASCII characters of a face
// painted once into an atlas texture of 4-bit alpha, each text drawn as
// textured screen quads.
#pragma once

#include <cstdint>
#include <memory>

#include "host/font/glyph_font.h"
#include "host/gfx/gfx_device.h"

// Results of CreateAtlas.
constexpr uint32_t kFontOk = 0;
constexpr uint32_t kFontMoreData = 0x88760867;  // the atlas is too small
constexpr uint32_t kFontFail = 0x80004005;

// uFontFlags
constexpr uint32_t kFontBold = 1;
constexpr uint32_t kFontItalic = 2;
constexpr uint32_t kFontDepthTest = 4;
// DrawText2D flags
constexpr uint32_t kTextCentreX = 1;
constexpr uint32_t kTextCentreY = 2;
constexpr uint32_t kTextFiltered = 8;

constexpr uint32_t kFirstGlyph = 32;
constexpr uint32_t kGlyphSlots = 96;  // 32 to 127; 127 is never painted
constexpr uint32_t kQuadBufferBytes = 9600;

// A glyph vertex, format XYZRHW | DIFFUSE | TEX1.
struct GlyphVertex {
  float x, y, z, rhw;
  uint32_t uColor;
  float u, v;
};

struct GlyphRect {
  float left, top, right, bottom;  // fractions of the atlas size
};

class TextureFont {
 public:
  TextureFont(const char* face, uint32_t pointSize, uint32_t flags);
  ~TextureFont();
  TextureFont(const TextureFont&) = delete;
  TextureFont& operator=(const TextureFont&) = delete;

  uint32_t CreateAtlas(gfx::GfxDevice* device);
  void Restore();     // the vertex buffer and the two state blocks
  void Invalidate();  // releases them
  void Release();     // Invalidate, the atlas, and the device forgotten
  // 0, or kFontFail without a device or an atlas.
  uint32_t DrawText2D(float x, float y, uint32_t argb, const char* text, uint32_t flags);

  // Steps of CreateAtlas: the font at the current scale (null when none),
  // and the layout, measured only or painted into `coverage`.
  std::unique_ptr<host::GlyphFont> CreateGdiFont();
  uint32_t PaintGlyphs(host::GlyphFont* font, uint8_t* coverage);

  char szFace[80];
  uint32_t uPointSize;
  uint32_t uFontFlags;
  gfx::GfxDevice* pD3DDevice = nullptr;
  gfx::Texture* pAtlas = nullptr;
  gfx::VertexBuffer* pQuadBuffer = nullptr;
  uint32_t uAtlasWidth = 0, uAtlasHeight = 0;
  float fTextScale = 1.0f;
  GlyphRect aGlyphRect[kGlyphSlots] = {};
  uint32_t uSpacing = 0;
  gfx::StateBlock* pSavedState = nullptr;
  gfx::StateBlock* pDrawState = nullptr;

 private:
  void RecordStates();
  void DrawPending(uint32_t vertices);
};
