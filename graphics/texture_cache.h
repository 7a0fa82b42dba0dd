// Textures decoded from the 64-bit video memory view (texture_decode.cpp)
// and kept (texture_cache.cpp) until the guest writes the bytes they came
// from, which the write watch on video memory reports, or until the cache is
// full and they are the ones to go (TextureCache::Trim), within a frame too.
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "host/gfx/gfx_device.h"

class WatchedMemory;

// TextureDesc::uTexFlags
constexpr uint32_t E_TEX_VQ = 1;
constexpr uint32_t E_TEX_TWIDDLED = 2;

// Pixel formats of the texture control word (bits 29-27).
constexpr uint32_t kTexArgb1555 = 0;
constexpr uint32_t kTexRgb565 = 1;
constexpr uint32_t kTexArgb4444 = 2;
constexpr uint32_t kTexYuv422 = 3;
constexpr uint32_t kTexBumpMap = 4;
constexpr uint32_t kTexPalette4 = 5;
constexpr uint32_t kTexPalette8 = 6;

constexpr uint32_t kVqCodebookBytes = 2048;  // 256 entries of four 16-bit texels
constexpr uint32_t kPaletteEntries = 1024;

// Host memory a cache keeps textures in, however many textures one frame
// names. The 8 MB of video memory, filled with the textures that expand most
// (VQ) and counted with the device's copy, decodes to about 190 MB.
constexpr uint64_t kTextureCacheBudget = uint64_t{256} << 20;
// What an entry costs beside its pixels: the entry, the device's texture
// object, its watch.
constexpr uint64_t kTextureEntryOverhead = 4096;

// A texture as a renderer describes it from the polygon words.
struct TextureDesc {
  uint32_t uWidth, uHeight;  // texels, powers of two from 8 to 1024
  uint32_t bMipmapped;       // the source holds a mipmap chain, smallest first
  uint32_t uPixelFormat;
  uint32_t uTexFlags;
  uint64_t uKey;  // texture control word << 32 | the size bits
};

class TextureCache;

struct TextureCacheEntry {
  uint32_t bInvalidated = 0;  // first, so the watch's context value names the entry
  uint64_t uKey = 0;
  const uint8_t* pTexSource = nullptr;
  uint32_t uFrame = 0;
  uint32_t uD3DFormat = 0;
  gfx::Texture* pTexture = nullptr;
  TextureCacheEntry* pNextInvalidated = nullptr;  // link of the cache's queue
  uint64_t uHostBytes = 0;  // counted in the cache's total
  uint32_t uLastUse = 0;    // the cache's frame number at the last Get
  // Links of the cache's use order, least recent first.
  TextureCacheEntry* pOlder = nullptr;
  TextureCacheEntry* pNewer = nullptr;
};

// Source offsets of a mipmapped texture's top level, by format family.
uint32_t MipmapSum(uint32_t width);  // 1 + 4 + 16 + ... over the sides below `width`
uint32_t MipmapOffset16(uint32_t width);
uint32_t MipmapOffset8(uint32_t width);
uint32_t MipmapOffset4(uint32_t width);
uint32_t VqIndexOffset(uint32_t width);  // after the codebook

// BT.601 studio-range YCbCr to RGB, each channel 0..255.
void YuvToRgb(int y, int u, int v, uint8_t* r, uint8_t* g, uint8_t* b);

class TextureCache {
 public:
  TextureCache();
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // --- texture_cache.cpp
  // Empties the cache and builds the tables; textures are made on `device`
  // (without one, on the render device's).
  void Reset();
  void Reset(gfx::GfxDevice* device);
  void ReleaseAll();
  void SetStride(uint32_t width) { uStrideWidth = width; }
  // The texture of `desc` whose data starts at `source` in video memory;
  // null when none can be had. It stays until the next Get or Flush: a
  // renderer hands its draws with a texture to the device before it asks
  // for another, so that any other texture, even of this frame, may go for
  // room (the device keeps what a queued draw needs).
  gfx::Texture* Get(const TextureDesc& desc, const uint8_t* source);
  // The write watch's callback: runs inside the fault handler.
  static void OnVramWrite(uintptr_t invalidated, uintptr_t cache);
  // After each frame: drops the textures whose memory was written, trims the
  // cache to its budget and arms the watches requested since the last flush.
  void Flush();

  // The bytes a texture's decoder reads from its source.
  static uint32_t SourceBytes(const TextureDesc& desc, uint32_t strideWidth);

  // --- texture_decode.cpp
  void BuildTables();
  // Each Upload locks level 0 of the texture, decodes into it and unlocks.
  void Upload16(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source);
  void UploadVq(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source);
  void UploadYuv422(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source);
  void UploadPalette4(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source);
  void UploadPalette8(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source);
  // The decoders themselves, into any {pointer, pitch}.
  void Decode16(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target);
  void DecodeVq(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target);
  void DecodeYuv422(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target);
  void DecodePalette4(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target);
  void DecodePalette8(const TextureDesc& desc, const uint8_t* source, gfx::LockedRect target);
  void DetwiddleBytes(uint32_t width, uint32_t height, const uint8_t* source, uint8_t* target);
  // Fills aPalette from `count` 32-bit palette words of format 0..3.
  void ConvertPalette(uint32_t format, uint32_t count, const uint8_t* source);
  // Element of texel (x, y) in a twiddled texture whose shorter side is m
  // (a power of two): square tiles of side m follow one another.
  uint32_t TwiddleIndex(uint32_t x, uint32_t y, uint32_t m) const {
    const uint32_t shift = static_cast<uint32_t>(std::countr_zero(m));
    return (aTwiddle[y & (m - 1)] | aTwiddle[x & (m - 1)] << 1) + (((x >> shift) + (y >> shift)) << (2 * shift));
  }
  // The row length of a linear texture: the stride width when one applies.
  uint32_t LinearRow(uint32_t width) const {
    return uStrideWidth != 0 && uStrideWidth < width ? uStrideWidth : width;
  }

  uint8_t bValid = 0;
  uint32_t uStrideWidth = 0;
  uint32_t aTwiddle[1024];
  uint8_t aExpand4[16];
  uint8_t aExpand5[32];
  uint8_t aExpand6[64];
  uint16_t aExpand44[256];
  uint32_t aPalette[kPaletteEntries] = {};
  std::map<uint64_t, TextureCacheEntry> aEntries;
  // Entries whose memory was written since the last flush, oldest first.
  TextureCacheEntry* aInvalidated = nullptr;
  TextureCacheEntry* pInvalidatedTail = nullptr;

  // Where textures are made, read from and watched. By default the render
  // device, the guest's 8 MB of video memory and its write-watched block;
  // tests point them elsewhere.
  gfx::GfxDevice* pDevice = nullptr;
  std::span<const uint8_t> vram;
  WatchedMemory* pWatchBlock = nullptr;
  uint32_t uDecodes = 0;  // textures decoded, refills included

  // Entries go once they hold more than uBudget bytes (see Trim). The frame
  // being drawn is uFrameNumber, which each flush advances.
  uint64_t uBudget = kTextureCacheBudget;
  uint64_t uHostBytes = 0;
  uint32_t uFrameNumber = 0;
  uint32_t uDropped = 0;  // entries dropped for room
  TextureCacheEntry* pLeastRecent = nullptr;
  TextureCacheEntry* pMostRecent = nullptr;
  // The entry whose texture the last Get returned: its draws may not have
  // been handed over yet.
  TextureCacheEntry* pInUse = nullptr;
  // Bytes of the textures drawn in the frame being built and released since
  // the cache last waited for the device.
  uint64_t uUnfinishedBytes = 0;

 private:
  void Unqueue(TextureCacheEntry* entry);
  void MarkUsed(TextureCacheEntry* entry);
  void Unlink(TextureCacheEntry* entry);
  void Trim();
  void Release(TextureCacheEntry* entry);
  void WaitForReleased();
  void Drop(TextureCacheEntry* entry, std::vector<uintptr_t>& watches, std::vector<uint64_t>& keys);
  WatchedMemory* WatchBlock() const;
  bool Decode(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source);
  void Watch(TextureCacheEntry* entry, const uint8_t* source, uint32_t bytes);
  std::span<const uint8_t> Vram() const;
};

extern TextureCache g_TileTextureCache;
extern TextureCache g_OldGfxTextureCache;
