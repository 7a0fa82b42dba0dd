/*
 * Draws text as textured quads from an atlas that holds one box per glyph. CreateAtlas finds a
 * size that fits, paints the glyphs and keeps the device; Restore then makes the vertex buffer and
 * two state blocks on that device, and DrawText2D fails until both have succeeded. Painting and
 * drawing share the glyph rectangles, the margin uSpacing and fTextScale, the factor by which the
 * font was shrunk to fit the device. Invalidate gives up what Restore made but keeps the atlas, so
 * Restore alone brings drawing back, while Release drops the atlas too.
 */
#include "graphics/texture_font.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "host/font/glyph_font.h"

namespace {

constexpr int kDotsPerInch = 96;  // the desktop's logical resolution
constexpr uint32_t kFirstAtlasSide = 128;
constexpr float kScaleStep = 0.9f;
constexpr uint32_t kLastGlyph = 126;
constexpr uint32_t kFlushAfterVertices = 294;  // 49 glyphs fit, the 50th flushes
constexpr uint32_t kAlphaReference = 8;
constexpr float kGlyphDepth = 0.9f;

// Rounded a * b / c, as the desktop's scaling routine computes it.
int MulDiv(int a, int b, int c) {
  // The product is taken in 64 bits so that it can't overflow. Half the divisor is added away from
  // zero: 11 * 96 / 72 is (1056 + 36) / 72 = 15.
  const int64_t product = static_cast<int64_t>(a) * b;
  return static_cast<int>((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

// Guards the index into aGlyphRect. The unsigned parameter keeps codes from 128 up from turning
// negative.
bool Drawable(unsigned char c) { return c >= kFirstGlyph && c <= kLastGlyph; }

}  // namespace

TextureFont::TextureFont(const char* face, uint32_t pointSize, uint32_t flags)
    : uPointSize(pointSize), uFontFlags(flags) {
  // strncpy leaves no terminator when the name fills the space, so the next line sets one; longer
  // names are cut.
  std::strncpy(szFace, face, sizeof szFace - 1);
  szFace[sizeof szFace - 1] = '\0';
}

TextureFont::~TextureFont() { Release(); }

// Reads fTextScale, so the scale has to be set before the call. At 12 points a scale of 1 gives 16
// pixels and 0.5 gives 8.
std::unique_ptr<host::GlyphFont> TextureFont::CreateGdiFont() {
  const int pixels = MulDiv(static_cast<int>(uPointSize),
                            static_cast<int>(kDotsPerInch * fTextScale), 72);
  return host::GlyphFont::Open(szFace, pixels, (uFontFlags & kFontBold) != 0,
                               (uFontFlags & kFontItalic) != 0);
}

// Runs once without `coverage` to test whether the glyphs fit, then again to paint. Both passes
// walk the same layout, so a size that passed the test also holds for painting; aGlyphRect is
// written only when painting.
uint32_t TextureFont::PaintGlyphs(host::GlyphFont* font, uint8_t* coverage) {
  int cx = 0, cy = 0;
  if (!font->Extent('x', &cx, &cy)) return kFontFail;
  // The margin on either side of a glyph, rounded up: a height of 16 gives 4.8, so 5 pixels.
  uSpacing = static_cast<uint32_t>(std::ceil(0.3f * static_cast<float>(cy)));
  const int spacing = static_cast<int>(uSpacing);
  const int width = static_cast<int>(uAtlasWidth);
  const int height = static_cast<int>(uAtlasHeight);
  int x = spacing, y = 0;
  for (uint32_t c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const char ch = static_cast<char>(c);
    if (!font->Extent(ch, &cx, &cy)) return kFontFail;
    // `x` is the glyph's origin, with its box reaching one margin to either side. At width 128,
    // margin 5 and x = 110, a glyph 9 wide ends at 124 and stays, while one 14 wide would end at
    // 129 and wraps.
    if (x + cx + spacing > width) {
      x = spacing;
      y += cy + 1;
    }
    if (y + cy > height) return kFontMoreData;
    if (coverage != nullptr) {
      // Each glyph stays inside its own box, margins included.
      if (!font->Paint(ch, x, y, coverage, width, std::min(height, y + cy), x - spacing,
                       x + cx + spacing))
        return kFontFail;
      aGlyphRect[c - kFirstGlyph] = {static_cast<float>(x - spacing) / width,
                                     static_cast<float>(y) / height,
                                     static_cast<float>(x + cx + spacing) / width,
                                     static_cast<float>(y + cy) / height};
    }
    x += cx + 2 * spacing;
  }
  return kFontOk;
}

uint32_t TextureFont::CreateAtlas(gfx::GfxDevice* device) {
  pD3DDevice = device;
  fTextScale = 1.0f;
  std::unique_ptr<host::GlyphFont> font = CreateGdiFont();
  if (font == nullptr) return kFontFail;

  uAtlasWidth = uAtlasHeight = kFirstAtlasSide;
  uint32_t result;
  // Measures only, doubling both sides until the glyphs fit, so no texture is made for the sizes
  // that fail.
  while ((result = PaintGlyphs(font.get(), nullptr)) == kFontMoreData) {
    uAtlasWidth *= 2;
    uAtlasHeight *= 2;
  }
  if (result != kFontOk) return result;
  const uint32_t maximum = device->MaxTextureWidth();
  if (uAtlasWidth > maximum) {
    // The first guess is the ratio of the sides, 2048 / 4096 = 0.5 for example; if the glyphs
    // still don't fit, it shrinks to 0.45, 0.405 and so on. The font is reopened each time because
    // its pixel size depends on the scale.
    fTextScale = static_cast<float>(maximum) / static_cast<float>(uAtlasWidth);
    uAtlasWidth = uAtlasHeight = maximum;
    for (;;) {
      font = CreateGdiFont();
      if (font == nullptr) return kFontFail;
      result = PaintGlyphs(font.get(), nullptr);
      if (result != kFontMoreData) break;
      fTextScale *= kScaleStep;
    }
    if (result != kFontOk) return result;
  }

  gfx::Texture* atlas = device->CreateTexture(uAtlasWidth, uAtlasHeight, 1, 0, gfx::Format::kA4R4G4B4);
  if (atlas == nullptr) return kFontFail;
  std::vector<uint8_t> coverage(static_cast<size_t>(uAtlasWidth) * uAtlasHeight, 0);
  result = PaintGlyphs(font.get(), coverage.data());
  gfx::LockedRect locked{};
  // pAtlas is set only at the end, so a failure here has to release the texture itself.
  if (result != kFontOk || !atlas->LockRect(&locked, nullptr)) {
    atlas->Release();
    return result != kFontOk ? result : kFontFail;
  }
  // White with the coverage's top four bits as alpha.
  for (uint32_t y = 0; y < uAtlasHeight; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(locked.pBits + static_cast<size_t>(y) * locked.iPitch);
    for (uint32_t x = 0; x < uAtlasWidth; ++x) {
      // Coverage 0x5F gives alpha 5 and the texel 0x5FFF; coverage below 16 becomes fully clear.
      const uint32_t alpha = coverage[static_cast<size_t>(y) * uAtlasWidth + x] >> 4;
      row[x] = alpha > 0 ? static_cast<uint16_t>(alpha << 12 | 0x0FFF) : 0;
    }
  }
  atlas->UnlockRect();
  pAtlas = atlas;
  return kFontOk;
}

// Restore runs this once for each state block, so both cover the same states. A state that drawing
// changes belongs in this list if the caller is to get it back.
void TextureFont::RecordStates() {
  using namespace gfx;
  GfxDevice* d = pD3DDevice;
  d->SetTexture(0, pAtlas);
  d->SetRenderState(kRsZEnable, (uFontFlags & kFontDepthTest) != 0 ? 1 : 0);
  if (d->CanBlendOnTarget()) {
    d->SetRenderState(kRsAlphaBlendEnable, 1);
    d->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    d->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  } else {
    d->SetRenderState(kRsAlphaBlendEnable, 0);
  }
  d->SetRenderState(kRsAlphaTestEnable, 1);
  // The lowest alpha above zero in the atlas, 1 of 15, reads as 17 of 255 and passes at full
  // vertex alpha; clear texels fail.
  d->SetRenderState(kRsAlphaRef, kAlphaReference);
  d->SetRenderState(kRsAlphaFunc, kCmpGreaterEqual);
  d->SetRenderState(kRsFillMode, kFillSolid);
  d->SetRenderState(kRsCullMode, kCullCcw);
  d->SetRenderState(kRsStencilEnable, 0);
  d->SetRenderState(kRsClipping, 1);
  d->SetRenderState(kRsClipPlaneEnable, 0);
  d->SetRenderState(kRsVertexBlend, 0);
  d->SetRenderState(kRsIndexedVertexBlendEnable, 0);
  d->SetRenderState(kRsFogEnable, 0);
  d->SetRenderState(kRsColorWriteEnable, kColorWriteAll);
  d->SetTextureStageState(0, kTssColorOp, kTopModulate);
  d->SetTextureStageState(0, kTssColorArg1, kTaTexture);
  d->SetTextureStageState(0, kTssColorArg2, kTaDiffuse);
  d->SetTextureStageState(0, kTssAlphaOp, kTopModulate);
  d->SetTextureStageState(0, kTssAlphaArg1, kTaTexture);
  d->SetTextureStageState(0, kTssAlphaArg2, kTaDiffuse);
  d->SetTextureStageState(0, kTssTexCoordIndex, 0);
  d->SetTextureStageState(0, kTssTextureTransformFlags, 0);
  d->SetTextureStageState(1, kTssColorOp, kTopDisable);
  d->SetTextureStageState(1, kTssAlphaOp, kTopDisable);
  d->SetSamplerState(0, kSampMinFilter, kFilterPoint);
  d->SetSamplerState(0, kSampMagFilter, kFilterPoint);
  d->SetSamplerState(0, kSampMipFilter, kFilterNone);
}

void TextureFont::Restore() {
  if (pD3DDevice == nullptr) return;
  pQuadBuffer = pD3DDevice->CreateVertexBuffer(kQuadBufferBytes);
  // DrawText2D refills pSavedState with the caller's values at each call, while pDrawState keeps
  // the values recorded here.
  for (gfx::StateBlock** block : {&pSavedState, &pDrawState}) {
    pD3DDevice->BeginStateBlock();
    RecordStates();
    *block = pD3DDevice->EndStateBlock();
  }
}

// The pointers are cleared so that a second call does nothing and DrawText2D refuses to draw until
// Restore.
void TextureFont::Invalidate() {
  if (pQuadBuffer != nullptr) pQuadBuffer->Release();
  if (pSavedState != nullptr) pSavedState->Release();
  if (pDrawState != nullptr) pDrawState->Release();
  pQuadBuffer = nullptr;
  pSavedState = pDrawState = nullptr;
}

void TextureFont::Release() {
  Invalidate();
  if (pAtlas != nullptr) pAtlas->Release();
  pAtlas = nullptr;
  pD3DDevice = nullptr;
}

// Unlocks even when there is nothing to draw, since DrawText2D holds the buffer locked whenever it
// calls this.
void TextureFont::DrawPending(uint32_t vertices) {
  pQuadBuffer->Unlock();
  if (vertices > 0) pD3DDevice->DrawPrimitive(gfx::Primitive::kTriangleList, 0, vertices / 3);
}

uint32_t TextureFont::DrawText2D(float x, float y, uint32_t argb, const char* text, uint32_t flags) {
  // Without an atlas the quads would show as boxes: nothing is drawn.
  if (pD3DDevice == nullptr || pAtlas == nullptr || pQuadBuffer == nullptr ||
      pSavedState == nullptr || pDrawState == nullptr)
    return kFontFail;
  gfx::GfxDevice* d = pD3DDevice;
  // The capture has to come before Apply, or the text's own states would be saved as the caller's.
  pSavedState->Capture();
  pDrawState->Apply();
  d->SetFVF(gfx::kFvfQuadVertex);
  d->SetPixelShader(nullptr);
  d->SetStreamSource(pQuadBuffer, 0, sizeof(GlyphVertex));
  if ((flags & kTextFiltered) != 0) {
    d->SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterLinear);
    d->SetSamplerState(0, gfx::kSampMagFilter, gfx::kFilterLinear);
  }

  const float spacing = static_cast<float>(uSpacing);
  const GlyphRect& blank = aGlyphRect[0];
  const float lineHeight = (blank.bottom - blank.top) * static_cast<float>(uAtlasHeight);
  const gfx::Viewport viewport = d->GetViewport();
  // Only the first line is measured; later lines start at the same x.
  if ((flags & kTextCentreX) != 0) {
    float width = 0.0f;
    for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (!Drawable(c)) continue;
      const GlyphRect& r = aGlyphRect[c - kFirstGlyph];
      width += (r.right - r.left) * static_cast<float>(uAtlasWidth) / fTextScale - 2.0f * spacing;
    }
    x = (static_cast<float>(viewport.width) - width) / 2.0f;
  }
  if ((flags & kTextCentreY) != 0) y = (static_cast<float>(viewport.height) - lineHeight) / 2.0f;

  // Steps back by the margin inside the glyph's box, so that the first glyph itself starts at the
  // x asked for.
  const float startX = x - spacing;
  x = startX;
  auto* vertex = static_cast<GlyphVertex*>(pQuadBuffer->Lock(0, 0, gfx::kLockDiscard));
  uint32_t pending = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      x = startX;
      y += lineHeight;
    }
    // Control characters and codes from 127 up have no glyph.
    if (!Drawable(c)) continue;
    const GlyphRect& r = aGlyphRect[c - kFirstGlyph];
    const float w = (r.right - r.left) * static_cast<float>(uAtlasWidth) / fTextScale;
    const float h = (r.bottom - r.top) * static_cast<float>(uAtlasHeight) / fTextScale;
    if (c != ' ') {
      // Direct3D 9 puts pixel centres on whole coordinates; the half-pixel shift lines texels up
      // with pixels.
      const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
      const GlyphVertex quad[6] = {
          {left, bottom, kGlyphDepth, 1.0f, argb, r.left, r.bottom},
          {left, top, kGlyphDepth, 1.0f, argb, r.left, r.top},
          {right, bottom, kGlyphDepth, 1.0f, argb, r.right, r.bottom},
          {right, top, kGlyphDepth, 1.0f, argb, r.right, r.top},
          {right, bottom, kGlyphDepth, 1.0f, argb, r.right, r.bottom},
          {left, top, kGlyphDepth, 1.0f, argb, r.left, r.top},
      };
      std::memcpy(vertex + pending, quad, sizeof quad);
      pending += 6;
      // Checked after the quad is written, so the buffer needs room for 300 vertices.
      if (pending > kFlushAfterVertices) {
        DrawPending(pending);
        vertex = static_cast<GlyphVertex*>(pQuadBuffer->Lock(0, 0, gfx::kLockDiscard));
        pending = 0;
      }
    }
    // Spaces advance too, though they add no quad. Taking off both margins lets neighbouring boxes
    // overlap: a box 19 wide with margin 5 advances by 9.
    x += w - 2.0f * spacing;
  }
  DrawPending(pending);
  pSavedState->Apply();
  return 0;
}
