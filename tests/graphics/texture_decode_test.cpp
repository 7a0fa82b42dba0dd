// The texture decoders against facts of the formats, with textures built
// here by encoders of our own: Morton order written as a bit loop, vector
// quantisation from chosen blocks, nibble packing, BT.601 in double
// precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/texture_cache.h"

namespace {

// Morton order: y in the even bits, x in the odd ones.
uint32_t Interleave(uint32_t x, uint32_t y) {
  uint32_t index = 0;
  // Sixteen bits of each coordinate fill the 32-bit index exactly. For (3, 5), y = 101 gives 1 +
  // 16 and x = 011 gives 2 + 8, so the index is 27.
  for (uint32_t bit = 0; bit < 16; ++bit) {
    index |= ((y >> bit) & 1) << (2 * bit);
    index |= ((x >> bit) & 1) << (2 * bit + 1);
  }
  return index;
}

// Element of (x, y) in a w x h twiddled texture: square tiles of the shorter
// side, one after another.
uint32_t Twiddled(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  // Both sides must be powers of two. The longer one is then a whole number of tiles, and at most
  // one of x / m and y / m is nonzero. In a 16 x 8 texture, (8, 0) opens tile 1 at element 64.
  const uint32_t m = std::min(w, h);
  return Interleave(x % m, y % m) + (x / m + y / m) * m * m;
}

// Sum of 4^k over the mipmap levels below a side of `w`.
uint32_t PowersOfFour(uint32_t w) {
  // A side of 8 gives 1 + 4 + 16 = 21 and a side of 1 gives 0. The level of side w itself is left
  // out, so the sum counts the texels of the smaller levels.
  uint32_t sum = 0;
  for (uint32_t k = 0; (1u << k) < w; ++k) sum += 1u << (2 * k);
  return sum;
}

TextureDesc Desc(uint32_t w, uint32_t h, uint32_t format, uint32_t flags, bool mipmapped = false) {
  return {w, h, mipmapped ? 1u : 0u, format, flags, 0};
}

template <typename T>
std::vector<T> Decode(TextureCache& cache, void (TextureCache::*decoder)(const TextureDesc&, const uint8_t*, gfx::LockedRect),
                      const TextureDesc& desc, const std::vector<uint8_t>& source) {
  // Texels a decoder leaves alone stay 0, which LinearStrideWidth relies on. The decoder is given
  // no source size, so the caller must supply all the bytes it reads. The pitch is in bytes,
  // without padding between rows.
  std::vector<T> out(desc.uWidth * desc.uHeight, 0);
  (cache.*decoder)(desc, source.data(), {reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(desc.uWidth * sizeof(T))});
  return out;
}

// The element counts 16-bit words, so a byte offset has to be halved first. There is no bounds
// check.
void Put16(std::vector<uint8_t>& bytes, size_t element, uint16_t value) {
  std::memcpy(bytes.data() + element * 2, &value, 2);
}

class TextureDecodeTest : public ::testing::Test {
 protected:
  TextureCache cache_;
};

TEST_F(TextureDecodeTest, TwiddleOrderAgainstABitInterleave) {
  struct Vector {
    uint32_t w, h, x, y, element;
  };
  for (const Vector& v : {Vector{8, 8, 3, 5, 27}, Vector{8, 8, 7, 7, 63}, Vector{8, 8, 1, 0, 2},
                          Vector{8, 8, 0, 1, 1}, Vector{16, 8, 8, 0, 64}, Vector{1024, 8, 1023, 7, 8191}}) {
    // The third argument is the shorter side, which is the tile size. In 1024 x 8, (1023, 7) is 63
    // within its tile plus 127 * 64, or 8191.
    EXPECT_EQ(cache_.TwiddleIndex(v.x, v.y, std::min(v.w, v.h)), v.element) << v.w << "x" << v.h;
    EXPECT_EQ(Twiddled(v.x, v.y, v.w, v.h), v.element);
  }
  // Whole textures of every shape class: each texel holds its element number.
  for (auto [w, h] : {std::pair{8u, 8u}, std::pair{64u, 16u}, std::pair{16u, 128u}, std::pair{1024u, 8u}}) {
    std::vector<uint8_t> source(w * h * 2);
    for (uint32_t e = 0; e < w * h; ++e) Put16(source, e, static_cast<uint16_t>(e));
    const auto texels = Decode<uint16_t>(cache_, &TextureCache::Decode16, Desc(w, h, kTexRgb565, E_TEX_TWIDDLED), source);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        ASSERT_EQ(texels[y * w + x], static_cast<uint16_t>(Twiddled(x, y, w, h))) << w << "x" << h << " at " << x << "," << y;
  }
}

TEST_F(TextureDecodeTest, MipmapOffsetsAreSumsOfPowersOfFour) {
  for (uint32_t w = 8; w <= 1024; w *= 2) {
    const uint32_t s = PowersOfFour(w);
    EXPECT_EQ(MipmapOffset16(w), (3 + s) * 2) << w;
    EXPECT_EQ(MipmapOffset8(w), 3 + s) << w;
    // s is 1 plus multiples of four, hence odd, so halving 1 + s loses nothing. For w = 64, s =
    // 1365 and the offset is 683 + 1 = 684.
    EXPECT_EQ(MipmapOffset4(w), (1 + s) / 2 + 1) << w;
    EXPECT_EQ(VqIndexOffset(w), 1 + PowersOfFour(w / 2)) << w;
  }
  EXPECT_EQ(MipmapOffset16(64), 2736u);
  EXPECT_EQ(MipmapOffset16(1024), 699056u);
  EXPECT_EQ(MipmapOffset8(1024), 349528u);
  EXPECT_EQ(MipmapOffset4(64), 684u);
  EXPECT_EQ(VqIndexOffset(1024), 87382u);
  // The decoder starts the top level there; the chain before it is skipped.
  const uint32_t w = 16;
  // For w = 16 the top level starts at byte 176, element 88. The filler reads as 0xEEEE, far above
  // the largest element number 255, so a decoder that starts too early fails the comparison.
  std::vector<uint8_t> source(MipmapOffset16(w) + w * w * 2, 0xEE);
  for (uint32_t e = 0; e < w * w; ++e) Put16(source, MipmapOffset16(w) / 2 + e, static_cast<uint16_t>(e));
  const auto texels = Decode<uint16_t>(cache_, &TextureCache::Decode16, Desc(w, w, kTexArgb1555, E_TEX_TWIDDLED, true), source);
  for (uint32_t y = 0; y < w; ++y)
    for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(texels[y * w + x], Interleave(x, y));
}

// A VQ texture made here from a picture of chosen 2 x 2 blocks.
struct VqTexture {
  std::vector<uint8_t> source;
  std::vector<uint16_t> picture;
};

VqTexture EncodeVq(uint32_t w, uint32_t h, bool twiddled, bool mipmapped, uint32_t seed) {
  std::mt19937 random(seed);
  VqTexture t;
  // The mipmap offset depends on w alone, so a mipmapped texture must be square, as the mipmapped
  // cases below are. At w = 32 the indices start 1 + 85 = 86 bytes after the codebook.
  const uint32_t indexStart = kVqCodebookBytes + (mipmapped ? 1 + PowersOfFour(w / 2) : 0);
  t.source.assign(indexStart + w * h / 4, 0);
  // Codebook: entry k's four texels, each a distinct word.
  for (uint32_t k = 0; k < 256; ++k)
    for (uint32_t i = 0; i < 4; ++i) Put16(t.source, k * 4 + i, static_cast<uint16_t>(k << 8 | i << 4 | 0xA));
  t.picture.assign(w * h, 0);
  for (uint32_t by = 0; by < h / 2; ++by)
    for (uint32_t bx = 0; bx < w / 2; ++bx) {
      const uint8_t k = static_cast<uint8_t>(random());
      // Blocks, not texels, are twiddled, so the order is taken on the half-size grid: 64 x 16
      // texels make 32 x 8 blocks in tiles of 8.
      const uint32_t slot = twiddled ? Twiddled(bx, by, w / 2, h / 2) : by * (w / 2) + bx;
      t.source[indexStart + slot] = k;
      // Texels 0 to 3 of the entry: top-left, bottom-left, top-right, bottom-right.
      t.picture[(2 * by) * w + 2 * bx] = static_cast<uint16_t>(k << 8 | 0 << 4 | 0xA);
      // The word carries both entry and position, so a swapped corner or a wrong entry shows:
      // texel 1 of entry 0x12 is 0x121A.
      t.picture[(2 * by + 1) * w + 2 * bx] = static_cast<uint16_t>(k << 8 | 1 << 4 | 0xA);
      t.picture[(2 * by) * w + 2 * bx + 1] = static_cast<uint16_t>(k << 8 | 2 << 4 | 0xA);
      t.picture[(2 * by + 1) * w + 2 * bx + 1] = static_cast<uint16_t>(k << 8 | 3 << 4 | 0xA);
    }
  return t;
}

TEST_F(TextureDecodeTest, VectorQuantisedTexturesRoundTrip) {
  struct Case {
    uint32_t w, h;
    bool twiddled, mipmapped;
  };
  for (const Case& c : {Case{8, 8, true, false}, Case{64, 16, true, false}, Case{32, 32, true, true},
                        Case{16, 64, false, false}, Case{256, 256, true, true}}) {
    const VqTexture t = EncodeVq(c.w, c.h, c.twiddled, c.mipmapped, c.w * 7 + c.h);
    const auto texels = Decode<uint16_t>(cache_, &TextureCache::DecodeVq,
                                         Desc(c.w, c.h, kTexArgb4444, E_TEX_VQ | (c.twiddled ? E_TEX_TWIDDLED : 0), c.mipmapped),
                                         t.source);
    EXPECT_EQ(texels, t.picture) << c.w << "x" << c.h << (c.twiddled ? " twiddled" : " linear")
                                 << (c.mipmapped ? " mipmapped" : "");
  }
}

TEST_F(TextureDecodeTest, PaletteIndicesFourAndEightBits) {
  std::vector<uint8_t> words(1024 * 4);
  for (uint32_t i = 0; i < 256; ++i) {
    // Entry i is an opaque grey with i in all three channels, such as 0xFF121212 for 0x12, so a
    // decoded texel reveals which entry it came from.
    const uint32_t word = 0xFF000000 | i * 0x010101u;
    std::memcpy(words.data() + i * 4, &word, 4);
  }
  cache_.ConvertPalette(3, 256, words.data());
  // Within a 2 x 2 block the values are v, v + 5, v + 3 and v + 8 modulo 16, all different, so
  // exchanged nibbles cannot go unnoticed.
  auto index = [](uint32_t x, uint32_t y) { return (x * 5 + y * 3) & 15; };
  for (bool mipmapped : {false, true}) {
    const uint32_t w = 16, h = 16;
    // 4-bit: one word per 2 x 2 texels at the half grid's Morton position;
    // nibbles (x, y), (x, y + 1), (x + 1, y), (x + 1, y + 1).
    const uint32_t start4 = mipmapped ? (1 + PowersOfFour(w)) / 2 + 1 : 0;
    std::vector<uint8_t> source4(start4 + w * h / 2, 0);
    for (uint32_t y = 0; y < h; y += 2)
      for (uint32_t x = 0; x < w; x += 2) {
        const uint16_t word = static_cast<uint16_t>(index(x, y) | index(x, y + 1) << 4 | index(x + 1, y) << 8 |
                                                    index(x + 1, y + 1) << 12);
        std::memcpy(source4.data() + start4 + Twiddled(x / 2, y / 2, w / 2, h / 2) * 2, &word, 2);
      }
    const auto p4 = Decode<uint32_t>(cache_, &TextureCache::DecodePalette4, Desc(w, h, kTexPalette4, E_TEX_TWIDDLED, mipmapped), source4);
    // 8-bit: one byte per texel at its Morton position.
    const uint32_t start8 = mipmapped ? 3 + PowersOfFour(w) : 0;
    std::vector<uint8_t> source8(start8 + w * h, 0);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) source8[start8 + Twiddled(x, y, w, h)] = static_cast<uint8_t>(index(x, y) * 16 + 1);
    // The source indices run from 1 to 241 in steps of 16. The high nibble selects the texel's
    // value and the low one is 1, so a lookup by either nibble alone would fail.
    const auto p8 = Decode<uint32_t>(cache_, &TextureCache::DecodePalette8, Desc(w, h, kTexPalette8, E_TEX_TWIDDLED, mipmapped), source8);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        ASSERT_EQ(p4[y * w + x], 0xFF000000 | index(x, y) * 0x010101u) << x << "," << y;
        ASSERT_EQ(p8[y * w + x], 0xFF000000 | (index(x, y) * 16 + 1) * 0x010101u) << x << "," << y;
      }
  }
}

TEST_F(TextureDecodeTest, PaletteConversions) {
  struct Case {
    uint32_t format, word, argb;
  };
  // Components are scaled to 255 and truncated: in format 0, 16 of 31 gives 131 (0x83), where
  // repeating the bits would give 0x84. In format 1, green 1 of 63 gives 4. In format 2 a nibble
  // is doubled, 9 becoming 0x99.
  const Case cases[] = {
      {0, 0x8000, 0xFF000000}, {0, 0x7FFF, 0x00FFFFFF}, {0, 0x8000 | 16 << 10 | 1 << 5 | 30, 0xFF8308F6},
      {1, 0xFFFF, 0xFFFFFFFF}, {1, 0x0000, 0xFF000000}, {1, 1 << 11 | 1 << 5 | 1, 0xFF080408},
      {2, 0x9F3C, 0x99FF33CC}, {3, 0x12345678, 0x12345678},
  };
  for (const Case& c : cases) {
    cache_.ConvertPalette(c.format, 1, reinterpret_cast<const uint8_t*>(&c.word));
    EXPECT_EQ(cache_.aPalette[0], c.argb) << "format " << c.format << " word " << std::hex << c.word;
  }
}

// BT.601 studio range in double precision.
void Bt601(int y, int u, int v, double rgb[3]) {
  // Luma 16 maps to 0 and 235 to 255, and chroma 16 to 240 maps to -127.5 to 127.5. Inputs outside
  // those ranges overshoot until the clamp at the end.
  const double luma = 255.0 / 219.0 * (y - 16);
  const double cb = (u - 128) * 255.0 / 224.0, cr = (v - 128) * 255.0 / 224.0;
  rgb[0] = luma + 1.402 * cr;
  rgb[1] = luma - 0.344136 * cb - 0.714136 * cr;
  rgb[2] = luma + 1.772 * cb;
  for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(rgb[i], 0.0, 255.0);
}

TEST_F(TextureDecodeTest, YuvToRgbVectorsAndBt601) {
  struct Vector {
    int y, u, v, r, g, b;
  };
  // White at 235 gives 254, one below the exact 255, which the tolerance of 1 below admits. The
  // last vector passes both limits: red of about 333 is clamped to 255 and blue of about -128 to
  // 0, while green stays at 77.
  for (const Vector& v : {Vector{16, 128, 128, 0, 0, 0}, Vector{235, 128, 128, 254, 254, 254},
                          Vector{255, 128, 128, 255, 255, 255}, Vector{128, 0, 255, 255, 77, 0}}) {
    uint8_t r, g, b;
    YuvToRgb(v.y, v.u, v.v, &r, &g, &b);
    EXPECT_EQ(r, v.r);
    EXPECT_EQ(g, v.g);
    EXPECT_EQ(b, v.b);
  }
  for (int y = 0; y < 256; y += 5)
    for (int u = 0; u < 256; u += 17)
      for (int v = 0; v < 256; v += 17) {
        uint8_t rgb[3];
        double want[3];
        YuvToRgb(y, u, v, &rgb[0], &rgb[1], &rgb[2]);
        Bt601(y, u, v, want);
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(rgb[i], std::lround(want[i]), 1) << y << "," << u << "," << v << " channel " << i;
      }
}

TEST_F(TextureDecodeTest, LinearStrideWidth) {
  const uint32_t w = 1024, h = 8;
  std::vector<uint8_t> source(w * h * 2);
  for (uint32_t e = 0; e < w * h; ++e) Put16(source, e, static_cast<uint16_t>(e));
  for (uint32_t stride : {640u, 1024u, 2048u, 0u}) {
    cache_.SetStride(stride);
    const auto texels = Decode<uint16_t>(cache_, &TextureCache::Decode16, Desc(w, h, kTexRgb565, 0), source);
    const uint32_t r = stride == 640 ? 640 : w;  // a stride at or above the width is ignored
    // With stride 640 the source rows lie 640 elements apart, so (5, 2) is element 1285. Columns
    // from 640 on are not written and keep the zero from Decode.
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        ASSERT_EQ(texels[y * w + x], x < r ? static_cast<uint16_t>(y * r + x) : 0) << stride << " at " << x << "," << y;
  }
}

}  // namespace
