/*
 * Turns a family name and a pixel height into a FreeType face, then measures and paints single
 * characters from it. Extent and Paint both go through Load, which leaves the glyph in the face's
 * one slot, so each call replaces the glyph before it. Bold and italic are synthesised there from
 * the outline, not taken from other font files.
 */
#include "host/font/glyph_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <string>

#include "host/font/font_file.h"

namespace host {

struct GlyphFont::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes before the library it was made from; either is null when Open failed part way.
  ~Library() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

GlyphFont::~GlyphFont() = default;

std::unique_ptr<GlyphFont> GlyphFont::Open(const char* family, int pixelHeight, bool bold,
                                           bool italic) {
  const std::string file = FindFontFile(family);
  if (file.empty() || pixelHeight <= 0) return nullptr;
  std::unique_ptr<GlyphFont> font(new GlyphFont);
  font->pLibrary = std::make_unique<Library>();
  Library& lib = *font->pLibrary;
  if (FT_Init_FreeType(&lib.library) != 0 ||
      FT_New_Face(lib.library, file.c_str(), 0, &lib.face) != 0 ||
      FT_Set_Pixel_Sizes(lib.face, 0, static_cast<FT_UInt>(pixelHeight)) != 0)
    return nullptr;
  font->bBold = bold;
  font->bItalic = italic;
  return font;
}

bool GlyphFont::Load(char c) {
  FT_Face face = pLibrary->face;
  // The cast keeps a negative char from becoming a huge character code.
  if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) != 0) return false;
  if (bBold) FT_GlyphSlot_Embolden(face->glyph);
  if (bItalic) FT_GlyphSlot_Oblique(face->glyph);
  return true;
}

bool GlyphFont::Extent(char c, int* width, int* height) {
  if (!Load(c)) return false;
  // FreeType measures in 1/64 pixel, and adding 32 before the shift rounds to the nearest: 7.5
  // pixels is 480, and (480 + 32) >> 6 gives 8.
  const FT_Size_Metrics& metrics = pLibrary->face->size->metrics;
  *width = static_cast<int>((pLibrary->face->glyph->advance.x + 32) >> 6);
  *height = static_cast<int>((metrics.ascender - metrics.descender + 32) >> 6);
  return true;
}

bool GlyphFont::Paint(char c, int x, int y, uint8_t* coverage, int width, int height, int clipLeft,
                      int clipRight) {
  if (!Load(c)) return false;
  FT_GlyphSlot slot = pLibrary->face->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const int baseline = y + static_cast<int>((pLibrary->face->size->metrics.ascender + 32) >> 6);
  const FT_Bitmap& bitmap = slot->bitmap;
  const int left = std::max(clipLeft, 0);
  const int right = std::min(clipRight, width);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int py = baseline - slot->bitmap_top + static_cast<int>(row);
    if (py < 0 || py >= height) continue;
    const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int px = x + slot->bitmap_left + static_cast<int>(column);
      if (px < left || px >= right) continue;
      uint8_t& pixel = coverage[static_cast<size_t>(py) * width + px];
      pixel = std::max(pixel, source[column]);
    }
  }
  return true;
}

}  // namespace host
