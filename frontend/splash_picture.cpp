/*
 * Computes the splash image pixel by pixel, without an image file or font library.
 * MakeSplashPicture fills a Canvas of float colours, each pixel being Disc laid over its row's
 * Background; Canvas::Text then stamps two lines from the kGlyphs bitmaps on top, so the fill has
 * to come first. Canvas::Rgba turns the result into bytes at the end. Positions and sizes are
 * fixed in pixels: another picture size crops or extends the scene, and only the gradient follows
 * the height.
 */
#include "frontend/splash_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The part of the picture the window shows: it is drawn 60 pixels right and
// 100 down in a 640 x 480 area, so the art is centred in its top-left
// 580 x 380 pixels.
constexpr float kCentreX = 290.0f;
// Above the middle of those 380 rows: the rim ends at row 281, which leaves room for the title at
// 296.
constexpr float kCentreY = 160.0f;
constexpr float kDiscRadius = 120.0f;
constexpr float kHoleRadius = 18.0f;
constexpr float kHubRadius = 42.0f;

struct Colour {
  float r, g, b;
};

Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A rainbow sheen that turns with the angle, as light on a disc's surface.
Colour Sheen(float angle, float radius) {
  // The factor 2 makes the colours repeat every half turn, so the jump of atan2 between pi and -pi
  // shifts the phase by two whole periods and leaves no seam.
  const float phase = 2.0f * angle + radius * 0.015f;
  // Offsets of 2.1, about a third of a period, spread the channels; red and green swing between
  // 0.1 and 1, blue between 0.2 and 1.
  return {0.55f + 0.45f * std::cos(phase), 0.55f + 0.45f * std::cos(phase - 2.1f),
          0.6f + 0.4f * std::cos(phase + 2.1f)};
}

Colour Background(int y, int height) {
  const Colour top{0.04f, 0.06f, 0.19f};
  const Colour bottom{0.23f, 0.10f, 0.37f};
  return Mix(top, bottom, static_cast<float>(y) / static_cast<float>(height));
}

Colour Disc(Colour behind, float x, float y) {
  const float dx = x - kCentreX;
  const float dy = y - kCentreY;
  const float radius = std::sqrt(dx * dx + dy * dy);
  // The extra pixel past the radius is the rim's blending band: at 120.5 `edge` is 0.5, at 121 it
  // is 0. The hole is cut without blending.
  if (radius > kDiscRadius + 1.0f || radius < kHoleRadius) return behind;
  const float edge = std::clamp(kDiscRadius + 1.0f - radius, 0.0f, 1.0f);  // smooth rim
  Colour surface;
  if (radius < kHubRadius) {
    surface = {0.78f, 0.80f, 0.85f};  // the clear hub
  } else {
    const Colour sheen = Sheen(std::atan2(dy, dx), radius);
    const float grooves = 0.9f + 0.1f * std::sin(radius * 1.7f);
    surface = Mix(Colour{0.62f, 0.64f, 0.70f}, sheen, 0.55f);
    surface = {surface.r * grooves, surface.g * grooves, surface.b * grooves};
  }
  return Mix(behind, surface, edge);
}

// A 5 x 7 pixel font for the letters the picture needs; each row is five
// bits, the leftmost the highest.
struct Glyph {
  char c;
  uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04}},
};

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;

// Characters without an entry, lower case included, give null and Text leaves a gap for them, so
// new wording may need new glyphs.
const Glyph* FindGlyph(char c) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.c == c) return &glyph;
  }
  return nullptr;  // a blank
}

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height) {}

  void Set(int x, int y, Colour colour) {
    // Writes outside the picture are dropped, so text may overhang an edge.
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[y * width_ + x] = colour;
  }
  Colour Get(int x, int y) const { return pixels_[y * width_ + x]; }

  // Text centred on `centreX`, each font pixel a `scale` x `scale` square,
  // with a dark shadow one font pixel down and right.
  void Text(const char* text, float centreX, int top, int scale, Colour colour) {
    // The last letter's spacing column is taken off: 8 letters at scale 5 give 8 * 30 - 5 = 235,
    // so `left` is 290 - 117 = 173.
    const int width = static_cast<int>(std::strlen(text)) * kGlyphAdvance * scale - scale;
    const int left = static_cast<int>(centreX) - width / 2;
    const Colour shadow{0.0f, 0.0f, 0.05f};
    // The whole shadow goes down first, so it can't darken a neighbouring letter; its offset is 3
    // pixels at scale 5 and 2 at scale 2.
    for (int pass = 0; pass < 2; ++pass) {
      const int offset = pass == 0 ? scale / 2 + 1 : 0;
      for (int index = 0; text[index] != '\0'; ++index) {
        const Glyph* glyph = FindGlyph(text[index]);
        if (glyph == nullptr) continue;
        const int x0 = left + index * kGlyphAdvance * scale + offset;
        for (int row = 0; row < kGlyphHeight; ++row) {
          for (int column = 0; column < kGlyphWidth; ++column) {
            if (!(glyph->rows[row] & (0x10 >> column))) continue;
            Square(x0 + column * scale, top + offset + row * scale, scale,
                   pass == 0 ? shadow : colour);
          }
        }
      }
    }
  }

  std::vector<uint8_t> Rgba() const {
    std::vector<uint8_t> rgba(pixels_.size() * 4);
    for (size_t index = 0; index < pixels_.size(); ++index) {
      const Colour& c = pixels_[index];
      rgba[index * 4 + 0] = Byte(c.r);
      rgba[index * 4 + 1] = Byte(c.g);
      rgba[index * 4 + 2] = Byte(c.b);
      rgba[index * 4 + 3] = 255;
    }
    return rgba;
  }

 private:
  static uint8_t Byte(float value) {
    // Clamping first keeps the rounded value within 0 to 255, so the cast can't wrap.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  }
  void Square(int x, int y, int size, Colour colour) {
    for (int dy = 0; dy < size; ++dy) {
      for (int dx = 0; dx < size; ++dx) Set(x + dx, y + dy, colour);
    }
  }

  int width_;
  int height_;
  std::vector<Colour> pixels_;
};

}  // namespace

std::vector<uint8_t> MakeSplashPicture(int width, int height) {
  Canvas canvas(width, height);
  for (int y = 0; y < height; ++y) {
    const Colour behind = Background(y, height);
    // The added 0.5 measures the disc from pixel centres.
    for (int x = 0; x < width; ++x)
      canvas.Set(x, y, Disc(behind, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
  }
  canvas.Text("VELORUND", kCentreX, 296, 5, Colour{0.95f, 0.93f, 1.0f});
  canvas.Text("ALPHA V0.2A", kCentreX, 346, 2, Colour{0.75f, 0.78f, 0.95f});
  return canvas.Rgba();
}
