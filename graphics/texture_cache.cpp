#include "graphics/texture_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "graphics/render_device.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/sh4.h"

TextureCache g_TileTextureCache;
TextureCache g_OldGfxTextureCache;

namespace {

constexpr uint32_t kMinSide = 8;
constexpr uint32_t kMaxSide = 1024;
// A full cache drops down to this part of its budget below it, so that a
// cache kept full drops entries, and walks the watches, in batches rather
// than at every decode.
constexpr uint64_t kTrimFraction = 16;
// The device frees a released texture only once the draws queued with it
// are done; the cache waits for them once it has released this part of its
// budget, of textures drawn in the frame being built, since the last wait,
// so that released textures never pile up in a frame that names many.
constexpr uint64_t kUnfinishedFraction = 16;

bool ValidSide(uint32_t side) { return side >= kMinSide && side <= kMaxSide && std::has_single_bit(side); }

}  // namespace

TextureCache::TextureCache() { BuildTables(); }

TextureCache::~TextureCache() { ReleaseAll(); }

void TextureCache::Reset() { Reset(g_pRenderDevice != nullptr ? g_pRenderDevice->pD3DDevice : nullptr); }

void TextureCache::Reset(gfx::GfxDevice* device) {
  ReleaseAll();
  uStrideWidth = 0;
  aEntries.clear();
  aInvalidated = pInvalidatedTail = nullptr;
  pLeastRecent = pMostRecent = pInUse = nullptr;
  uHostBytes = 0;
  uUnfinishedBytes = 0;
  BuildTables();
  pDevice = device;
  bValid = 1;
}

void TextureCache::ReleaseAll() {
  if (!bValid) return;
  for (auto& [key, entry] : aEntries)
    if (entry.pTexture != nullptr) entry.pTexture->Release();
  aEntries.clear();
  aInvalidated = pInvalidatedTail = nullptr;
  pLeastRecent = pMostRecent = pInUse = nullptr;
  uHostBytes = 0;
  uUnfinishedBytes = 0;
  bValid = 0;
}

WatchedMemory* TextureCache::WatchBlock() const { return pWatchBlock != nullptr ? pWatchBlock : &g_Vram64Block; }

void TextureCache::Unlink(TextureCacheEntry* entry) {
  (entry->pOlder != nullptr ? entry->pOlder->pNewer : pLeastRecent) = entry->pNewer;
  (entry->pNewer != nullptr ? entry->pNewer->pOlder : pMostRecent) = entry->pOlder;
  entry->pOlder = entry->pNewer = nullptr;
}

void TextureCache::MarkUsed(TextureCacheEntry* entry) {
  entry->uLastUse = uFrameNumber;
  if (entry == pMostRecent) return;
  if (entry->pNewer != nullptr) Unlink(entry);
  entry->pOlder = pMostRecent;
  (pMostRecent != nullptr ? pMostRecent->pNewer : pLeastRecent) = entry;
  pMostRecent = entry;
}

void TextureCache::Release(TextureCacheEntry* entry) {
  if (entry->pTexture != nullptr) entry->pTexture->Release();
  uHostBytes -= entry->uHostBytes;
  // Only a texture drawn in the frame being built can still be held by
  // queued draws; those of earlier frames were long done.
  if (entry->uLastUse == uFrameNumber) uUnfinishedBytes += entry->uHostBytes;
  Unlink(entry);
}

void TextureCache::WaitForReleased() {
  if (uUnfinishedBytes <= uBudget / kUnfinishedFraction) return;
  if (pDevice != nullptr) pDevice->Finish();
  uUnfinishedBytes = 0;
}

void TextureCache::Drop(TextureCacheEntry* entry, std::vector<uintptr_t>& watches, std::vector<uint64_t>& keys) {
  Release(entry);
  watches.push_back(reinterpret_cast<uintptr_t>(&entry->bInvalidated));
  keys.push_back(entry->uKey);
}

// Brings the cache back under its budget. First the entries not named in
// the frame being drawn, least recent first, down to 15/16 of the budget.
// Then, when this frame's alone are over it, those but the one in use, most
// recent first, down to the budget: a guest names much the same textures in
// the same order every frame, so the one named last is needed again last.
// A marked entry is left to the flush, which drops it anyway.
void TextureCache::Trim() {
  if (uHostBytes <= uBudget) return;
  std::vector<uintptr_t> watches;
  std::vector<uint64_t> keys;
  const uint64_t batchTarget = uBudget - uBudget / kTrimFraction;
  for (TextureCacheEntry* entry = pLeastRecent;
       entry != nullptr && uHostBytes > batchTarget && entry->uLastUse != uFrameNumber;) {
    TextureCacheEntry* newer = entry->pNewer;
    if (!entry->bInvalidated) Drop(entry, watches, keys);
    entry = newer;
  }
  for (TextureCacheEntry* entry = pMostRecent; entry != nullptr && uHostBytes > uBudget;) {
    TextureCacheEntry* older = entry->pOlder;
    if (!entry->bInvalidated && entry != pInUse) Drop(entry, watches, keys);
    entry = older;
  }
  if (keys.empty()) return;
  // The watches go before the entries their callbacks would write.
  std::sort(watches.begin(), watches.end());
  WatchBlock()->RemoveWatches(watches);
  for (uint64_t key : keys) aEntries.erase(key);
  uDropped += static_cast<uint32_t>(keys.size());
  WaitForReleased();
}

std::span<const uint8_t> TextureCache::Vram() const {
  if (!vram.empty()) return vram;
  if (g_pVram64 == nullptr) return {};
  return {g_pVram64, kVram64GuestSize};
}

uint32_t TextureCache::SourceBytes(const TextureDesc& desc, uint32_t strideWidth) {
  const uint32_t w = desc.uWidth, h = desc.uHeight;
  const bool mipmapped = desc.bMipmapped != 0;
  switch (desc.uPixelFormat) {
    case kTexArgb1555:
    case kTexRgb565:
    case kTexArgb4444:
    case kTexYuv422:
      if ((desc.uTexFlags & E_TEX_VQ) != 0)
        return kVqCodebookBytes + (mipmapped ? VqIndexOffset(w) : 0) + w * h / 4;
      if ((desc.uTexFlags & E_TEX_TWIDDLED) == 0) {
        const uint32_t r = strideWidth != 0 && strideWidth < w ? strideWidth : w;
        return r * h * 2;
      }
      return (mipmapped ? MipmapOffset16(w) : 0) + w * h * 2;
    case kTexPalette4:
      return (mipmapped ? MipmapOffset4(w) : 0) + w * h / 2;
    case kTexPalette8:
      return (mipmapped ? MipmapOffset8(w) : 0) + w * h;
    default:
      return 0;
  }
}

void TextureCache::Unqueue(TextureCacheEntry* entry) {
  TextureCacheEntry* previous = nullptr;
  for (TextureCacheEntry* e = aInvalidated; e != nullptr; previous = e, e = e->pNextInvalidated) {
    if (e != entry) continue;
    (previous != nullptr ? previous->pNextInvalidated : aInvalidated) = e->pNextInvalidated;
    if (pInvalidatedTail == e) pInvalidatedTail = previous;
    e->pNextInvalidated = nullptr;
    return;
  }
}

bool TextureCache::Decode(gfx::Texture* texture, const TextureDesc& desc, const uint8_t* source) {
  ++uDecodes;
  switch (desc.uPixelFormat) {
    case kTexArgb1555:
    case kTexRgb565:
    case kTexArgb4444:
      if ((desc.uTexFlags & E_TEX_VQ) != 0)
        UploadVq(texture, desc, source);
      else
        Upload16(texture, desc, source);
      return true;
    case kTexYuv422:
      UploadYuv422(texture, desc, source);
      return true;
    case kTexPalette4:
      UploadPalette4(texture, desc, source);
      return true;
    case kTexPalette8:
      UploadPalette8(texture, desc, source);
      return true;
    default:
      return false;
  }
}

void TextureCache::Watch(TextureCacheEntry* entry, const uint8_t* source, uint32_t bytes) {
  // Only the guest's 8 MB is ever protected.
  const std::span<const uint8_t> memory = Vram();
  WatchedMemory* block = WatchBlock();
  if (memory.empty() || !block->bAllocated || !block->Contains(source) || !block->Contains(memory.data()))
    return;
  const uintptr_t end = reinterpret_cast<uintptr_t>(memory.data()) + memory.size();
  const uintptr_t start = reinterpret_cast<uintptr_t>(source);
  if (start >= end) return;
  WatchRequest request{};
  request.pAddress = const_cast<uint8_t*>(source);
  request.uSize = static_cast<uint32_t>(std::min<uintptr_t>(bytes, end - start));
  request.pfnCallback = OnVramWrite;
  request.uUser1 = reinterpret_cast<uintptr_t>(&entry->bInvalidated);
  request.uUser2 = reinterpret_cast<uintptr_t>(this);
  request.bDeferred = 1;
  block->AddWatch(request);
}

gfx::Texture* TextureCache::Get(const TextureDesc& desc, const uint8_t* source) {
  const uint32_t stride = uStrideWidth;
  uStrideWidth = 0;
  if (!bValid || !ValidSide(desc.uWidth) || !ValidSide(desc.uHeight)) return nullptr;

  TextureCacheEntry* entry = nullptr;
  bool refill = false;
  if (auto found = aEntries.find(desc.uKey); found != aEntries.end()) {
    entry = &found->second;
    if (entry->bInvalidated) {
      Unqueue(entry);
      entry->bInvalidated = 0;
      refill = entry->pTexture != nullptr;
    } else if (entry->pTexture != nullptr) {
      MarkUsed(entry);
      pInUse = entry;
      return entry->pTexture;
    }
  }

  gfx::Format format = gfx::Format::kUnknown;
  switch (desc.uPixelFormat) {
    case kTexArgb1555: format = gfx::Format::kA1R5G5B5; break;
    case kTexRgb565: format = gfx::Format::kR5G6B5; break;
    case kTexArgb4444: format = gfx::Format::kA4R4G4B4; break;
    case kTexYuv422: format = gfx::Format::kUyvy; break;
    case kTexPalette4:
    case kTexPalette8: format = gfx::Format::kA8R8G8B8; break;
    default: return nullptr;  // bump maps and the reserved format have no decoder
  }

  gfx::Texture* texture = refill ? entry->pTexture : nullptr;
  if (!refill && pDevice != nullptr) {
    const uint32_t usage = desc.bMipmapped ? gfx::kUsageAutoGenMipmap : 0;
    texture = pDevice->CreateTexture(desc.uWidth, desc.uHeight, 1, usage, format);
    // No device of ours has UYVY: YUV is converted to 32-bit ARGB.
    if (texture == nullptr && format == gfx::Format::kUyvy) {
      format = gfx::Format::kA8R8G8B8;
      texture = pDevice->CreateTexture(desc.uWidth, desc.uHeight, 1, usage, format);
    }
  }

  if (texture != nullptr) {
    // The decoders read exactly the source's bytes; what lies past the end
    // of video memory reads as zeros.
    const uint32_t bytes = SourceBytes(desc, stride);
    const std::span<const uint8_t> memory = Vram();
    const auto first = reinterpret_cast<uintptr_t>(memory.data());
    const uintptr_t end = first + memory.size();
    const auto start = reinterpret_cast<uintptr_t>(source);
    const bool inside = !memory.empty() && start >= first && start < end;
    std::vector<uint8_t> copy;
    const uint8_t* from = source;
    if (!inside || bytes > end - start) {
      copy.assign(bytes, 0);
      if (inside) std::memcpy(copy.data(), source, end - start);
      from = copy.data();
    }
    uStrideWidth = stride;
    Decode(texture, desc, from);
    uStrideWidth = 0;
  }

  if (!refill) {
    auto [place, added] = aEntries.try_emplace(desc.uKey);
    TextureCacheEntry& stored = place->second;
    if (!added) {  // one without a texture
      uHostBytes -= stored.uHostBytes;
      Unlink(&stored);
    }
    stored = TextureCacheEntry{};
    stored.uKey = desc.uKey;
    stored.uD3DFormat = static_cast<uint32_t>(format);
    stored.pTexture = texture;
    stored.uHostBytes = kTextureEntryOverhead + (texture != nullptr ? texture->HostBytes() : 0);
    uHostBytes += stored.uHostBytes;
    entry = &stored;
  }
  entry->pTexSource = source;
  entry->uFrame = g_pSh4Cpu != nullptr ? g_pSh4Cpu->uFrameCount : 0;
  MarkUsed(entry);
  pInUse = entry;
  if (texture != nullptr) Watch(entry, source, SourceBytes(desc, stride));
  Trim();
  return texture;
}

void TextureCache::OnVramWrite(uintptr_t invalidated, uintptr_t cache) {
  auto* entry = reinterpret_cast<TextureCacheEntry*>(invalidated);
  auto* self = reinterpret_cast<TextureCache*>(cache);
  if (entry->bInvalidated) return;
  entry->bInvalidated = 1;
  entry->pNextInvalidated = nullptr;
  if (self->pInvalidatedTail != nullptr)
    self->pInvalidatedTail->pNextInvalidated = entry;
  else
    self->aInvalidated = entry;
  self->pInvalidatedTail = entry;
}

void TextureCache::Flush() {
  pInUse = nullptr;
  while (TextureCacheEntry* entry = aInvalidated) {
    aInvalidated = entry->pNextInvalidated;
    Release(entry);
    aEntries.erase(entry->uKey);
  }
  pInvalidatedTail = nullptr;
  // The frame is drawn: its textures are the most recent of earlier ones now.
  ++uFrameNumber;
  Trim();
  WaitForReleased();
  WatchedMemory* block = WatchBlock();
  if (block->bAllocated) block->ApplyPendingWatches();
}
