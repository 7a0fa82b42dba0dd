// Glyphs of a TrueType font rasterised with FreeType: 8-bit coverage, as
// antialiased white text on black.
#pragma once

#include <cstdint>
#include <memory>

namespace host {

class GlyphFont {
 public:
  // A face by family name at a character height in pixels; null when no
  // font file can be found or opened.
  static std::unique_ptr<GlyphFont> Open(const char* family, int pixelHeight, bool bold,
                                         bool italic);
  ~GlyphFont();
  GlyphFont(const GlyphFont&) = delete;
  GlyphFont& operator=(const GlyphFont&) = delete;

  // A character's cell: its advance and the line's ascent + descent.
  bool Extent(char c, int* width, int* height);
  // Paints a character with its cell's top-left corner at (x, y) into an
  // 8-bit coverage picture of `width` x `height`, keeping the brighter of
  // two values; pixels outside [clipLeft, clipRight) are left alone.
  bool Paint(char c, int x, int y, uint8_t* coverage, int width, int height, int clipLeft,
             int clipRight);

 private:
  struct Library;
  GlyphFont() = default;
  bool Load(char c);

  std::unique_ptr<Library> pLibrary;
  bool bBold = false;
  bool bItalic = false;
};

}  // namespace host
