// The tile accelerator's texture formats turned into the device's: twiddled
// (the recursive Z order) or linear 16-bit texels, vector-quantised blocks,
// YUV422 pairs, and 4- and 8-bit palette indices. Sources are read in place
// from video memory; only the top level of a mipmapped texture is decoded.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/texture_cache.h"

namespace {

// `element` counts 16-bit units, so element 3 is read from byte 6. The memcpy puts no alignment
// demand on the source pointer.
uint16_t Read16(const uint8_t* source, uint32_t element) {
  uint16_t value;
  std::memcpy(&value, source + size_t{element} * 2, 2);
  return value;
}

// The pitch is in bytes, so the row is found on the byte pointer before the cast to texels.
uint16_t* Row16(gfx::LockedRect target, uint32_t y) {
  return reinterpret_cast<uint16_t*>(target.pBits + static_cast<ptrdiff_t>(y) * target.iPitch);
}

uint32_t* Row32(gfx::LockedRect target, uint32_t y) {
  return reinterpret_cast<uint32_t*>(target.pBits + static_cast<ptrdiff_t>(y) * target.iPitch);
}

uint32_t Argb(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// Two pixels from a UYVY-ordered pair: U and Y0, then V and Y1.
void YuvPair(uint16_t first, uint16_t second, uint32_t* out) {
  const int u = first & 0xFF, y0 = first >> 8, v = second & 0xFF, y1 = second >> 8;
  uint8_t r, g, b;
  YuvToRgb(y0, u, v, &r, &g, &b);
  out[0] = Argb(r, g, b);
  YuvToRgb(y1, u, v, &r, &g, &b);
  out[1] = Argb(r, g, b);
}

// Each decoder writes every texel it locks.
bool Locked(gfx::Texture* texture, gfx::LockedRect* locked, const gfx::Rect* rect = nullptr) {
  // A null texture counts as a failed lock, so the Upload methods return before they decode or
  // unlock. The discard flag gives up the old contents, which is why a decoder has to fill the
  // locked area.
  return texture != nullptr && texture->LockRect(locked, rect, gfx::kLockNoSysLock | gfx::kLockDiscard);
}

}  // namespace

uint32_t MipmapSum(uint32_t width) {
  uint32_t sum = 0;
  for (uint32_t c = 1; c < width; c *= 2) sum += c * c;
  return sum;
}

// These are byte offsets, added to the source before any element index. At width 8 MipmapSum gives
// 21, so 16-bit data starts at (3 + 21) * 2 = 48, 8-bit data at 24 and 4-bit data at 22 / 2 + 1 =
// 12. VQ sums block sides instead of texel sides: 1 + 5 = 6.
uint32_t MipmapOffset16(uint32_t width) { return (3 + MipmapSum(width)) * 2; }
uint32_t MipmapOffset8(uint32_t width) { return 3 + MipmapSum(width); }
uint32_t MipmapOffset4(uint32_t width) { return (1 + MipmapSum(width)) / 2 + 1; }
uint32_t VqIndexOffset(uint32_t width) { return 1 + MipmapSum(width / 2); }

// 16.16 fixed point, where the constant in each line also takes out the offsets of 16 in y and 128
// in u and v. For y = 16, v = 128 red is 1220528 + 13388160 - 14608688 = 0. The clamp comes before
// the narrowing, so sums out of range saturate instead of wrapping.
void YuvToRgb(int y, int u, int v, uint8_t* r, uint8_t* g, uint8_t* b) {
  auto clamp = [](int value) { return static_cast<uint8_t>(std::clamp(value >> 16, 0, 255)); };
  *r = clamp(76283 * y + 104595 * v - 14608688);
  *g = clamp(76283 * y - 53281 * v - 25624 * u + 8879312);
  *b = clamp(76283 * y + 132252 * u - 18148784);
}

void TextureCache::BuildTables() {
  // Moves bit n of a coordinate to bit 2n: 5 (101) becomes 17 (10001). TwiddleIndex then puts y in
  // the even bits and x in the odd ones.
  for (uint32_t i = 0; i < 1024; ++i) {
    uint32_t spread = 0;
    for (uint32_t bit = 0; bit < 10; ++bit) spread |= ((i >> bit) & 1) << (2 * bit);
    aTwiddle[i] = spread;
  }
  for (uint32_t k = 0; k < 16; ++k) aExpand4[k] = static_cast<uint8_t>(k * 17);
  for (uint32_t k = 0; k < 32; ++k) aExpand5[k] = static_cast<uint8_t>(k * 255 / 31);
  for (uint32_t k = 0; k < 64; ++k) aExpand6[k] = static_cast<uint8_t>(k * 255 / 63);
  // Needs aExpand4 filled first. Two 4-bit channels in a byte become two 8-bit ones: 0x4F gives
  // 0x44FF.
  for (uint32_t b = 0; b < 256; ++b)
    aExpand44[b] = static_cast<uint16_t>(aExpand4[b & 15] | aExpand4[b >> 4] << 8);
}

// The target is packed, with no pitch. For 16 x 8 elements m is 8, and (8, 0) comes from element
// 64, the start of the second tile.
void TextureCache::DetwiddleBytes(uint32_t width, uint32_t height, const uint8_t* source,
                                  uint8_t* target) {
  const uint32_t m = std::min(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) target[y * width + x] = source[TwiddleIndex(x, y, m)];
}

void TextureCache::Decode16(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target) {
  const uint32_t w = desc.uWidth, h = desc.uHeight;
  if ((desc.uTexFlags & E_TEX_TWIDDLED) != 0) {
    if (desc.bMipmapped) source += MipmapOffset16(w);
    const uint32_t m = std::min(w, h);
    for (uint32_t y = 0; y < h; ++y) {
      uint16_t* row = Row16(target, y);
      for (uint32_t x = 0; x < w; ++x) row[x] = Read16(source, TwiddleIndex(x, y, m));
    }
  } else {
    // `r` is both the source's row step and the length copied: with a stride of 640 and a width of
    // 1024, row y starts at byte y * 1280 and columns from 640 on are left alone. Upload16 locks
    // just those `r` columns.
    const uint32_t r = LinearRow(w);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(Row16(target, y), source + size_t{y} * r * 2, size_t{r} * 2);
  }
}

void TextureCache::DecodeVq(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target) {
  const uint32_t w = desc.uWidth / 2, h = desc.uHeight / 2;  // the grid of 2 x 2 blocks
  // The indices follow the codebook, one byte per block. A mipmapped texture 8 wide has its top
  // level's indices at 2048 + 6 = 2054.
  const uint8_t* indices = source + kVqCodebookBytes + (desc.bMipmapped ? VqIndexOffset(desc.uWidth) : 0);
  // Holds the reordered indices; `indices` may point into it, so it has to live until the loops
  // end.
  std::vector<uint8_t> rows;
  if ((desc.uTexFlags & E_TEX_TWIDDLED) != 0) {
    rows.resize(size_t{w} * h);
    DetwiddleBytes(w, h, indices, rows.data());
    indices = rows.data();
  }
  for (uint32_t by = 0; by < h; ++by) {
    uint16_t* top = Row16(target, 2 * by);
    uint16_t* bottom = Row16(target, 2 * by + 1);
    for (uint32_t bx = 0; bx < w; ++bx) {
      // An entry is four texels stored column by column: index 5 names elements 20 to 23, which go
      // top left, bottom left, top right, bottom right.
      const uint32_t entry = indices[by * w + bx] * 4u;
      top[2 * bx] = Read16(source, entry);
      bottom[2 * bx] = Read16(source, entry + 1);
      top[2 * bx + 1] = Read16(source, entry + 2);
      bottom[2 * bx + 1] = Read16(source, entry + 3);
    }
  }
}

void TextureCache::DecodeYuv422(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target) {
  const uint32_t w = desc.uWidth, h = desc.uHeight;
  // Tested before the twiddled flag because a VQ texture may carry both; DecodeVq then undoes the
  // twiddling of the indices itself.
  if ((desc.uTexFlags & E_TEX_VQ) != 0) {
    // The codebook holds YUV texels: unpack the blocks first, then convert.
    std::vector<uint16_t> texels(size_t{w} * h);
    DecodeVq(desc, source, {reinterpret_cast<uint8_t*>(texels.data()), static_cast<int32_t>(w * 2)});
    for (uint32_t y = 0; y < h; ++y) {
      uint32_t* row = Row32(target, y);
      for (uint32_t x = 0; x < w; x += 2) YuvPair(texels[y * w + x], texels[y * w + x + 1], row + x);
    }
  } else if ((desc.uTexFlags & E_TEX_TWIDDLED) != 0) {
    if (desc.bMipmapped) source += MipmapOffset16(w);
    const uint32_t m = std::min(w, h);
    for (uint32_t y = 0; y < h; ++y) {
      uint32_t* row = Row32(target, y);
      // Both texels of a pair share u and v, hence the step of two. They are not neighbours in the
      // source, (0, 0) being element 0 and (1, 0) element 2, so each is looked up separately.
      for (uint32_t x = 0; x < w; x += 2)
        YuvPair(Read16(source, TwiddleIndex(x, y, m)), Read16(source, TwiddleIndex(x + 1, y, m)), row + x);
    }
  } else {
    const uint32_t r = LinearRow(w);
    for (uint32_t y = 0; y < h; ++y) {
      uint32_t* row = Row32(target, y);
      for (uint32_t x = 0; x + 1 < r; x += 2)
        YuvPair(Read16(source, y * r + x), Read16(source, y * r + x + 1), row + x);
    }
  }
}

// The source is read as twiddled whatever uTexFlags says. Colours come from the first 256 entries
// of aPalette, so ConvertPalette has to have filled them before the decode.
void TextureCache::DecodePalette8(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target) {
  const uint32_t w = desc.uWidth, h = desc.uHeight, m = std::min(w, h);
  if (desc.bMipmapped) source += MipmapOffset8(w);
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* row = Row32(target, y);
    for (uint32_t x = 0; x < w; ++x) row[x] = aPalette[source[TwiddleIndex(x, y, m)]];
  }
}

void TextureCache::DecodePalette4(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target) {
  // `m` is halved because TwiddleIndex is asked for blocks here, not texels: in an 8 x 8 texture
  // texel (2, 0) lies in block (1, 0), which is word 2.
  const uint32_t w = desc.uWidth, h = desc.uHeight, m = std::min(w, h) / 2;
  if (desc.bMipmapped) source += MipmapOffset4(w);
  // One 16-bit word per 2 x 2 texels, its nibbles in Z order.
  for (uint32_t y = 0; y < h; y += 2) {
    uint32_t* top = Row32(target, y);
    uint32_t* bottom = Row32(target, y + 1);
    for (uint32_t x = 0; x < w; x += 2) {
      // The word 0x4321 puts palette entries 1 and 3 in the top row and 2 and 4 in the bottom row.
      const uint16_t word = Read16(source, TwiddleIndex(x / 2, y / 2, m));
      top[x] = aPalette[word & 15];
      bottom[x] = aPalette[(word >> 4) & 15];
      top[x + 1] = aPalette[(word >> 8) & 15];
      bottom[x + 1] = aPalette[word >> 12];
    }
  }
}

// Entries are four bytes apart in every format, though formats 0 to 2 use only the low 16 bits.
// Entries from `count` on keep their old colours.
void TextureCache::ConvertPalette(uint32_t format, uint32_t count, const uint8_t* source) {
  count = std::min(count, kPaletteEntries);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word;
    std::memcpy(&word, source + size_t{i} * 4, 4);
    switch (format & 3) {
      case 0:
        aPalette[i] = (word & 0x8000 ? 0xFF000000u : 0) | uint32_t{aExpand5[(word >> 10) & 31]} << 16 |
                      uint32_t{aExpand5[(word >> 5) & 31]} << 8 | aExpand5[word & 31];
        break;
      case 1:
        aPalette[i] = 0xFF000000u | uint32_t{aExpand5[(word >> 11) & 31]} << 16 |
                      uint32_t{aExpand6[(word >> 5) & 63]} << 8 | aExpand5[word & 31];
        break;
      case 2:
        // 0xF48C becomes 0xFF4488CC: the low byte gives 0x88CC, the high byte 0xFF44.
        aPalette[i] = aExpand44[word & 0xFF] | uint32_t{aExpand44[(word >> 8) & 0xFF]} << 16;
        break;
      default:
        aPalette[i] = word;
        break;
    }
  }
}

void TextureCache::Upload16(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source) {
  gfx::LockedRect locked{};
  const bool linear = (desc.uTexFlags & E_TEX_TWIDDLED) == 0;
  // A strided texture sends only the columns it has.
  const gfx::Rect rect{0, 0, static_cast<int32_t>(LinearRow(desc.uWidth)), static_cast<int32_t>(desc.uHeight)};
  // Twiddled data ignores the stride, so the whole level is locked for it.
  if (!Locked(texture, &locked, linear ? &rect : nullptr)) return;
  Decode16(desc, source, locked);
  texture->UnlockRect();
}

void TextureCache::UploadVq(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source) {
  gfx::LockedRect locked{};
  if (!Locked(texture, &locked)) return;
  DecodeVq(desc, source, locked);
  texture->UnlockRect();
}

void TextureCache::UploadYuv422(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source) {
  gfx::LockedRect locked{};
  // VQ data counts as non-linear here even without the twiddled flag, since its branch of
  // DecodeYuv422 writes the full width and a strided rectangle would be too narrow.
  const bool linear = (desc.uTexFlags & (E_TEX_TWIDDLED | E_TEX_VQ)) == 0;
  const gfx::Rect rect{0, 0, static_cast<int32_t>(LinearRow(desc.uWidth)), static_cast<int32_t>(desc.uHeight)};
  if (!Locked(texture, &locked, linear ? &rect : nullptr)) return;
  DecodeYuv422(desc, source, locked);
  texture->UnlockRect();
}

void TextureCache::UploadPalette4(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source) {
  gfx::LockedRect locked{};
  if (!Locked(texture, &locked)) return;
  DecodePalette4(desc, source, locked);
  texture->UnlockRect();
}

void TextureCache::UploadPalette8(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source) {
  gfx::LockedRect locked{};
  if (!Locked(texture, &locked)) return;
  DecodePalette8(desc, source, locked);
  texture->UnlockRect();
}
