// The texture cache on the recording device: hits, refills and drops
// through real write-watch faults on the video-memory block, the bytes each
// format watches, YUV through the cache, and sources at the end of video
// memory; the budget that bounds the cache's host memory.
#include "graphics/texture_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "host/fault_handler.h"
#include "host/gfx/recording_device.h"
#include "machine/memory/vram64.h"
#include "machine/memory/watched_memory.h"

namespace {

constexpr uint32_t kPage = 4096;

bool ResolveFault(void* address) { return g_pWatchRegistry != nullptr && g_pWatchRegistry->HandleFault(address); }

TextureDesc Desc(uint32_t w, uint32_t h, uint32_t format, uint32_t flags, bool mipmapped, uint32_t tcw,
                 uint32_t sizeBits = 0) {
  return {w, h, mipmapped ? 1u : 0u, format, flags, uint64_t{tcw} << 32 | sizeBits};
}

void Store(uint32_t offset, uint8_t value) { *static_cast<volatile uint8_t*>(g_pVram64 + offset) = value; }

class TextureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallFaultHandler(ResolveFault);
    savedRegistry_ = std::exchange(g_pWatchRegistry, &registry_);
    registry_.Open();
    CreateVram64();
    cache_.Reset(&device_);
  }
  void TearDown() override {
    // No request may outlive the entries it names.
    cache_.ReleaseAll();
    g_Vram64Block.pending.clear();
    g_Vram64Block.Reset();
    FreeVram64();
    g_pWatchRegistry = savedRegistry_;
  }

  gfx::Texture* Get(const TextureDesc& desc, uint32_t offset) { return cache_.Get(desc, g_pVram64 + offset); }
  bool Marked(const TextureDesc& desc) {
    auto found = cache_.aEntries.find(desc.uKey);
    return found != cache_.aEntries.end() && found->second.bInvalidated != 0;
  }
  bool Cached(const TextureDesc& desc) { return cache_.aEntries.count(desc.uKey) != 0; }

  WatchRegistry registry_;
  WatchRegistry* savedRegistry_ = nullptr;
  gfx::RecordingDevice device_;
  TextureCache cache_;
};

TEST_F(TextureCacheTest, HitsMissesAndWhatAGetClears) {
  const TextureDesc small = Desc(8, 8, kTexRgb565, E_TEX_TWIDDLED, false, 0x08000010, 0);
  const TextureDesc large = Desc(16, 16, kTexRgb565, E_TEX_TWIDDLED, false, 0x08000010, 9);
  gfx::Texture* first = Get(small, 0x80);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache_.uDecodes, 1u);
  EXPECT_EQ(Get(small, 0x80), first);
  EXPECT_EQ(cache_.uDecodes, 1u);
  // The same control word with other size bits is another texture.
  gfx::Texture* second = Get(large, 0x80);
  EXPECT_NE(second, first);
  EXPECT_EQ(cache_.uDecodes, 2u);
  // A stride applies to one Get, hit or miss.
  cache_.SetStride(640);
  Get(small, 0x80);
  EXPECT_EQ(cache_.uStrideWidth, 0u);
  // Bump maps and the reserved format give nothing.
  for (uint32_t format : {kTexBumpMap, 7u}) {
    const TextureDesc none = Desc(8, 8, format, E_TEX_TWIDDLED, false, 0x20000000 | format << 27);
    EXPECT_EQ(Get(none, 0), nullptr);
    EXPECT_FALSE(Cached(none) && cache_.aEntries[none.uKey].pTexture != nullptr);
  }
}

TEST_F(TextureCacheTest, APaletteChangeAloneDoesNotDecodeAgain) {
  const TextureDesc desc = Desc(8, 8, kTexPalette8, E_TEX_TWIDDLED, false, 0x30000000);
  uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
  cache_.ConvertPalette(3, 1, reinterpret_cast<const uint8_t*>(&red));
  gfx::Texture* texture = Get(desc, 0x1000);
  ASSERT_NE(texture, nullptr);
  cache_.ConvertPalette(3, 1, reinterpret_cast<const uint8_t*>(&blue));
  EXPECT_EQ(Get(desc, 0x1000), texture);
  EXPECT_EQ(cache_.uDecodes, 1u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(texture->Pixels())[0], red);
}

TEST_F(TextureCacheTest, AStoreMarksTheEntryTheNextGetRefillsIt) {
  const TextureDesc desc = Desc(8, 8, kTexArgb1555, E_TEX_TWIDDLED, false, 0x00000200);
  gfx::Texture* texture = Get(desc, 0x1000);
  ASSERT_NE(texture, nullptr);
  Store(0x1000, 0x55);  // before the flush: not watched yet
  EXPECT_FALSE(Marked(desc));
  cache_.Flush();
  Store(0x1000, 0x66);
  EXPECT_TRUE(Marked(desc));
  EXPECT_EQ(cache_.aInvalidated, &cache_.aEntries[desc.uKey]);
  // Refilled into the same texture, with the new data, and watched again.
  EXPECT_EQ(Get(desc, 0x1000), texture);
  EXPECT_EQ(cache_.uDecodes, 2u);
  EXPECT_EQ(texture->Pixels()[0], 0x66);
  EXPECT_FALSE(Marked(desc));
  EXPECT_EQ(cache_.aInvalidated, nullptr);
  cache_.Flush();
  EXPECT_TRUE(Cached(desc));
  Store(0x1001, 0x77);
  EXPECT_TRUE(Marked(desc));
  // Without a Get, the next flush drops it.
  cache_.Flush();
  EXPECT_FALSE(Cached(desc));
  EXPECT_NE(Get(desc, 0x1000), nullptr);
  EXPECT_EQ(cache_.uDecodes, 3u);
}

TEST_F(TextureCacheTest, TexturesSharingAPageAreDroppedTogether) {
  // Both on one page.
  const TextureDesc a = Desc(8, 8, kTexRgb565, E_TEX_TWIDDLED, false, 0x08000400);
  const TextureDesc b = Desc(8, 8, kTexRgb565, E_TEX_TWIDDLED, false, 0x08000500);
  Get(a, 0x2000);
  Get(b, 0x2800);
  cache_.Flush();
  Store(0x2000, 1);
  EXPECT_TRUE(Marked(a));
  EXPECT_TRUE(Marked(b));
  cache_.Flush();
  EXPECT_FALSE(Cached(a));
  EXPECT_FALSE(Cached(b));
  // c spans two pages, d only the second: a store into the page only c
  // covers unprotects d's page too, so d goes as well.
  const TextureDesc c = Desc(32, 32, kTexRgb565, E_TEX_TWIDDLED, false, 0x08000600);  // 2 KB
  const TextureDesc d = Desc(8, 8, kTexRgb565, E_TEX_TWIDDLED, false, 0x08000700);
  Get(c, 0x4000 - 0x400);
  Get(d, 0x4800);
  cache_.Flush();
  Store(0x4000 - 0x400, 1);
  EXPECT_TRUE(Marked(c));
  EXPECT_TRUE(Marked(d));
}

TEST_F(TextureCacheTest, TheWatchCoversAMipmappedTopLevelAndASmallVqCodebook) {
  // 8 x 8 mipmapped 16-bit: 48 bytes of chain, then 128 of top level that
  // end 48 bytes into the next page.
  const TextureDesc mipmapped = Desc(8, 8, kTexRgb565, E_TEX_TWIDDLED, true, 0x88000800);
  const uint32_t source = 0x10000 - 128;
  Get(mipmapped, source);
  // 16 x 16 VQ: 2 KB of codebook and 64 index bytes from 512 before a page end.
  const TextureDesc vq = Desc(16, 16, kTexArgb1555, E_TEX_TWIDDLED | E_TEX_VQ, false, 0x40000900);
  const uint32_t vqSource = 0x20000 - 512;
  Get(vq, vqSource);
  cache_.Flush();
  Store(source + MipmapOffset16(8) + 127, 1);  // the top level's last byte
  EXPECT_TRUE(Marked(mipmapped));
  EXPECT_FALSE(Marked(vq));
  Store(vqSource + 1000, 1);  // inside the codebook, past 16 x 16 x 2 bytes
  EXPECT_TRUE(Marked(vq));
}

TEST_F(TextureCacheTest, AFailedCreationLeavesAnEntryWithoutATextureRetriedLater) {
  const TextureDesc desc = Desc(8, 8, kTexRgb565, E_TEX_TWIDDLED, false, 0x08000A00);
  device_.bFailTextures = true;
  EXPECT_EQ(Get(desc, 0), nullptr);
  EXPECT_TRUE(Cached(desc));
  EXPECT_EQ(g_Vram64Block.PendingCount(), 0u);  // nothing to watch
  device_.bFailTextures = false;
  EXPECT_NE(Get(desc, 0), nullptr);
  EXPECT_EQ(g_Vram64Block.PendingCount(), 1u);
}

TEST_F(TextureCacheTest, AStridedLinearTextureFillsOnlyItsColumns) {
  const uint32_t w = 1024, h = 8, stride = 640;
  for (uint32_t e = 0; e < stride * h; ++e) {
    const auto word = static_cast<uint16_t>(e);
    std::memcpy(g_pVram64 + 0x40000 + e * 2, &word, 2);
  }
  const TextureDesc desc = Desc(w, h, kTexRgb565, 0, false, 0x0E000000 | 0x40000 / 8);
  cache_.SetStride(stride);
  gfx::Texture* texture = Get(desc, 0x40000);
  ASSERT_NE(texture, nullptr);
  const auto* texels = reinterpret_cast<const uint16_t*>(texture->Pixels());
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      ASSERT_EQ(texels[y * w + x], x < stride ? static_cast<uint16_t>(y * stride + x) : 0) << x << "," << y;
  // Watched: the rows it read, no more.
  ASSERT_EQ(g_Vram64Block.pending.size(), 1u);
  EXPECT_EQ(g_Vram64Block.pending[0].uSize, stride * h * 2);
}

// --- the budget --------------------------------------------------------------

// An 8 x 8 RGB565 texture at the start of page n, with texels of its own.
TextureDesc Small(uint32_t n) { return Desc(8, 8, kTexRgb565, E_TEX_TWIDDLED, false, 0x08000000 | n * kPage / 8); }
// What it counts for on the recording device: the entry and its pixels.
constexpr uint64_t kSmallEntry = kTextureEntryOverhead + 8 * 8 * 2;

std::vector<uint8_t> PixelsOf(const gfx::Texture* texture) {
  return {texture->Pixels(), texture->Pixels() + size_t{texture->Pitch()} * texture->Height()};
}

TEST_F(TextureCacheTest, AFullCacheDropsTheLeastRecentlyUsedWithTheirWatches) {
  cache_.uBudget = 4 * kSmallEntry;
  std::vector<uint8_t> firstPixels[6];
  for (uint32_t n = 1; n <= 4; ++n) {
    for (uint32_t b = 0; b < 128; ++b) Store(n * kPage + b, static_cast<uint8_t>(n * 31 + b));
    gfx::Texture* texture = Get(Small(n), n * kPage);
    ASSERT_NE(texture, nullptr);
    firstPixels[n] = PixelsOf(texture);
  }
  EXPECT_EQ(cache_.uHostBytes, 4 * kSmallEntry);
  cache_.Flush();
  EXPECT_EQ(cache_.uDropped, 0u) << "full, not over";
  EXPECT_EQ(g_Vram64Block.LiveCount(), 4u);

  // Next frame: 1 is used again, then a fifth is named. 2 and 3, the least
  // recently used, go (down to a little under the budget); 4 stays.
  ASSERT_NE(Get(Small(1), kPage), nullptr);
  ASSERT_NE(Get(Small(5), 5 * kPage), nullptr);
  for (uint32_t n : {1u, 4u, 5u}) EXPECT_TRUE(Cached(Small(n))) << n;
  for (uint32_t n : {2u, 3u}) EXPECT_FALSE(Cached(Small(n))) << n;
  EXPECT_EQ(cache_.uDropped, 2u);
  EXPECT_EQ(cache_.uHostBytes, 3 * kSmallEntry);
  EXPECT_LE(cache_.uHostBytes, cache_.uBudget);

  // Their watches went with them: their pages take stores and nothing is marked.
  EXPECT_EQ(g_Vram64Block.LiveCount(), 2u);
  EXPECT_EQ(g_Vram64Block.pPages[3].uFlags & kWatchPageProtected, 0u);
  Store(3 * kPage, 0xEE);
  EXPECT_EQ(cache_.aInvalidated, nullptr);

  // Named again, 2 is decoded again into the same pixels.
  const uint32_t decodes = cache_.uDecodes;
  gfx::Texture* again = Get(Small(2), 2 * kPage);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(cache_.uDecodes, decodes + 1);
  EXPECT_EQ(PixelsOf(again), firstPixels[2]);
  cache_.Flush();
  // And watched again like any other.
  Store(2 * kPage + 1, 0x11);
  EXPECT_TRUE(Marked(Small(2)));
}

// A frame that names more than the budget holds stays within it: each Get
// may drop the textures drawn before it in the frame, the most recent first,
// but never the one it returned last. Named again, a dropped one is decoded
// again; the textures of the frame's start stay for the next frame.
TEST_F(TextureCacheTest, AFrameOverTheBudgetDropsItsDrawnTexturesTheMostRecentFirst) {
  cache_.uBudget = 3 * kSmallEntry;
  for (uint32_t n = 1; n <= 6; ++n) {
    for (uint32_t b = 0; b < 128; ++b) Store(n * kPage + b, static_cast<uint8_t>(n * 17 + b));
    gfx::Texture* texture = Get(Small(n), n * kPage);
    ASSERT_NE(texture, nullptr) << n;
    device_.SetTexture(0, texture);
    EXPECT_LE(cache_.uHostBytes, cache_.uBudget) << n;
    EXPECT_TRUE(Cached(Small(n))) << n;
  }
  // 1 and 2 stayed; 3, 4 and 5 went as 4, 5 and 6 were named.
  for (uint32_t n : {1u, 2u, 6u}) EXPECT_TRUE(Cached(Small(n))) << n;
  for (uint32_t n : {3u, 4u, 5u}) EXPECT_FALSE(Cached(Small(n))) << n;
  EXPECT_EQ(cache_.uDropped, 3u);
  EXPECT_EQ(cache_.uDecodes, 6u);
  // The texture bound for the next draw is the one in use, still alive.
  EXPECT_EQ(device_.GetTexture(), Get(Small(6), 6 * kPage));
  // Named again in the same frame, 4 is decoded again from its memory.
  gfx::Texture* again = Get(Small(4), 4 * kPage);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(cache_.uDecodes, 7u);
  EXPECT_EQ(again->Pixels()[0], 4 * 17 % 256);
  EXPECT_LE(cache_.uHostBytes, cache_.uBudget);
  // No watch of a dropped entry was armed.
  cache_.Flush();
  EXPECT_EQ(g_Vram64Block.LiveCount(), cache_.aEntries.size());
  EXPECT_EQ(g_Vram64Block.PendingCount(), 0u);
  // The next frame finds the frame's first textures.
  const uint32_t decodes = cache_.uDecodes;
  ASSERT_NE(Get(Small(1), kPage), nullptr);
  ASSERT_NE(Get(Small(2), 2 * kPage), nullptr);
  EXPECT_EQ(cache_.uDecodes, decodes);
}

// The cache waits for the device only for textures released while draws of
// the frame being built may still hold them: dropping earlier frames'
// entries, however many, never waits; dropping this frame's own does, once
// a sixteenth of the budget has gone. A reset forgets what was released.
TEST_F(TextureCacheTest, OnlyTexturesOfTheFrameBeingBuiltMakeItWaitForTheDevice) {
  constexpr uint32_t kFit = 32;
  cache_.uBudget = kFit * kSmallEntry;
  uint32_t n = 1;
  for (uint32_t frame = 0; frame < 3; ++frame) {
    for (uint32_t i = 0; i < kFit; ++i, ++n) ASSERT_NE(Get(Small(n), n * kPage), nullptr) << n;
    cache_.Flush();
  }
  EXPECT_EQ(cache_.uDropped, 2 * kFit);
  EXPECT_EQ(device_.uFinishes, 0u) << "only entries of earlier frames went";

  // A frame of new textures over the budget: once the earlier frame's are
  // gone, its own go, and every three of them (over 1/16) cost one wait.
  for (uint32_t i = 0; i < kFit + 9; ++i, ++n) ASSERT_NE(Get(Small(n), n * kPage), nullptr) << n;
  EXPECT_EQ(cache_.uDropped, 3 * kFit + 9);
  EXPECT_EQ(device_.uFinishes, 3u);

  ASSERT_NE(Get(Small(n), n * kPage), nullptr);
  EXPECT_GT(cache_.uUnfinishedBytes, 0u);
  cache_.Reset(&device_);
  EXPECT_EQ(cache_.uUnfinishedBytes, 0u);
}

TEST_F(TextureCacheTest, AMarkedEntryOrOneWithoutATextureIsCountedOnce) {
  cache_.uBudget = 64 * kSmallEntry;
  // A failed creation counts the entry alone, and a retry replaces it.
  device_.bFailTextures = true;
  EXPECT_EQ(Get(Small(1), kPage), nullptr);
  EXPECT_EQ(cache_.uHostBytes, kTextureEntryOverhead);
  device_.bFailTextures = false;
  ASSERT_NE(Get(Small(1), kPage), nullptr);
  EXPECT_EQ(cache_.uHostBytes, kSmallEntry);
  // A refill keeps its count; a marked entry dropped by the flush gives it back.
  ASSERT_NE(Get(Small(2), 2 * kPage), nullptr);
  cache_.Flush();
  Store(kPage, 1);
  Store(2 * kPage, 1);
  ASSERT_NE(Get(Small(1), kPage), nullptr);
  EXPECT_EQ(cache_.uHostBytes, 2 * kSmallEntry);
  cache_.Flush();
  EXPECT_FALSE(Cached(Small(2)));
  EXPECT_EQ(cache_.uHostBytes, kSmallEntry);
  cache_.ReleaseAll();
  EXPECT_EQ(cache_.uHostBytes, 0u);
}

// Frames of random gets and stores: the count, the use order and the
// watches stay in step with the entries.
TEST_F(TextureCacheTest, ARandomRunKeepsTheCountsAndTheWatchesInStep) {
  cache_.uBudget = 5 * kSmallEntry;
  std::mt19937 random(50);
  for (int frame = 0; frame < 300; ++frame) {
    const int gets = static_cast<int>(random() % 5);
    for (int k = 0; k < gets; ++k) {
      const uint32_t n = 1 + random() % 12;
      ASSERT_NE(Get(Small(n), n * kPage), nullptr);
    }
    if (random() % 2 != 0) Store((1 + random() % 12) * kPage + 8, static_cast<uint8_t>(frame));
    uint64_t counted = 0;
    size_t linked = 0;
    for (const TextureCacheEntry* e = cache_.pLeastRecent; e != nullptr; e = e->pNewer, ++linked) {
      ASSERT_EQ(e->pNewer != nullptr ? e->pNewer->pOlder : cache_.pMostRecent, e) << "frame " << frame;
      counted += e->uHostBytes;
    }
    ASSERT_EQ(linked, cache_.aEntries.size()) << "frame " << frame;
    ASSERT_EQ(counted, cache_.uHostBytes) << "frame " << frame;
    cache_.Flush();
    ASSERT_LE(cache_.uHostBytes, cache_.uBudget) << "frame " << frame;
    // One live watch per entry, none left over from a dropped one.
    ASSERT_EQ(g_Vram64Block.LiveCount(), cache_.aEntries.size()) << "frame " << frame;
  }
  EXPECT_GT(cache_.uDropped, 0u);
}

// --- YUV through the cache ---------------------------------------------------

uint16_t First(int u, int y0) { return static_cast<uint16_t>(u | y0 << 8); }
uint16_t Second(int v, int y1) { return static_cast<uint16_t>(v | y1 << 8); }

uint32_t Bt601(int y, int u, int v) {
  const double luma = 255.0 / 219.0 * (y - 16), cb = (u - 128) * 255.0 / 224.0, cr = (v - 128) * 255.0 / 224.0;
  auto byte = [](double c) { return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 255.0))); };
  return 0xFF000000 | byte(luma + 1.402 * cr) << 16 | byte(luma - 0.344136 * cb - 0.714136 * cr) << 8 |
         byte(luma + 1.772 * cb);
}

::testing::AssertionResult NearArgb(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > 1)
      return ::testing::AssertionFailure() << std::hex << actual << " against " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(TextureCacheTest, YuvTexturesLinearTwiddledAndVectorQuantised) {
  const uint32_t w = 8, h = 8;
  // Pixel pairs (x even): Y0 = 16 + 8x + 20y, Y1 = Y0 + 4, U = 60 + 10y, V = 200 - 10x.
  auto y0 = [](uint32_t x, uint32_t y) { return static_cast<int>(16 + 8 * x + 20 * y); };
  auto u = [](uint32_t, uint32_t y) { return static_cast<int>(60 + 10 * y); };
  auto v = [](uint32_t x, uint32_t) { return static_cast<int>(200 - 10 * x); };
  std::vector<uint16_t> picture(w * h);  // the 16-bit texels in rows
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; x += 2) {
      picture[y * w + x] = First(u(x, y), y0(x, y));
      picture[y * w + x + 1] = Second(v(x, y), y0(x, y) + 4);
    }
  auto put = [](uint32_t offset, uint32_t element, uint16_t word) { std::memcpy(g_pVram64 + offset + element * 2, &word, 2); };
  // Linear at 0x10000, twiddled at 0x11000, VQ at 0x12000 (one codebook
  // entry per 2 x 2 block, indices twiddled).
  const TextureCache& c = cache_;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      put(0x10000, y * w + x, picture[y * w + x]);
      put(0x11000, c.TwiddleIndex(x, y, 8), picture[y * w + x]);
    }
  for (uint32_t by = 0; by < h / 2; ++by)
    for (uint32_t bx = 0; bx < w / 2; ++bx) {
      const uint32_t k = by * (w / 2) + bx;
      put(0x12000, k * 4 + 0, picture[(2 * by) * w + 2 * bx]);
      put(0x12000, k * 4 + 1, picture[(2 * by + 1) * w + 2 * bx]);
      put(0x12000, k * 4 + 2, picture[(2 * by) * w + 2 * bx + 1]);
      put(0x12000, k * 4 + 3, picture[(2 * by + 1) * w + 2 * bx + 1]);
      g_pVram64[0x12000 + kVqCodebookBytes + c.TwiddleIndex(bx, by, 4)] = static_cast<uint8_t>(k);
    }
  const TextureDesc descs[] = {Desc(w, h, kTexYuv422, 0, false, 0x18000001),
                               Desc(w, h, kTexYuv422, E_TEX_TWIDDLED, false, 0x18000002),
                               Desc(w, h, kTexYuv422, E_TEX_TWIDDLED | E_TEX_VQ, false, 0x58000003)};
  const uint32_t offsets[] = {0x10000, 0x11000, 0x12000};
  for (int i = 0; i < 3; ++i) {
    gfx::Texture* texture = Get(descs[i], offsets[i]);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFormat(), gfx::Format::kA8R8G8B8);
    EXPECT_EQ(cache_.aEntries[descs[i].uKey].uD3DFormat, static_cast<uint32_t>(gfx::Format::kA8R8G8B8));
    const auto* pixels = reinterpret_cast<const uint32_t*>(texture->Pixels());
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; x += 2) {
        ASSERT_TRUE(NearArgb(pixels[y * w + x], Bt601(y0(x, y), u(x, y), v(x, y)))) << i << " at " << x << "," << y;
        ASSERT_TRUE(NearArgb(pixels[y * w + x + 1], Bt601(y0(x, y) + 4, u(x, y), v(x, y)))) << i << " at " << x + 1 << "," << y;
      }
  }
}

// --- sources at the end of video memory --------------------------------------

TEST(TextureCacheBounds, SourcesAtTheLastEightBytesReadZerosPastTheEnd) {
  // Exactly the guest's 8 MB on the heap, so the sanitizer sees any overrun.
  std::vector<uint8_t> memory(kVram64GuestSize, 0);
  const uint8_t last[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  std::memcpy(memory.data() + kVram64GuestSize - 8, last, 8);
  gfx::RecordingDevice device;
  TextureCache cache;
  cache.Reset(&device);
  cache.vram = memory;
  const uint8_t* source = memory.data() + kVram64GuestSize - 8;
  uint32_t palette[2] = {0xFF102030, 0xFF405060};
  cache.ConvertPalette(3, 2, reinterpret_cast<const uint8_t*>(palette));

  // 16-bit, mipmapped: the top level lies wholly past the end.
  gfx::Texture* plain = cache.Get(Desc(1024, 1024, kTexRgb565, E_TEX_TWIDDLED, true, 1), source);
  ASSERT_NE(plain, nullptr);
  const auto* texels = reinterpret_cast<const uint16_t*>(plain->Pixels());
  for (uint32_t i = 0; i < 1024 * 1024; i += 4099) ASSERT_EQ(texels[i], 0) << i;
  // VQ: the codebook's first entry is the last 8 bytes, every index past them 0.
  gfx::Texture* vq = cache.Get(Desc(1024, 1024, kTexArgb4444, E_TEX_TWIDDLED | E_TEX_VQ, true, 2), source);
  ASSERT_NE(vq, nullptr);
  texels = reinterpret_cast<const uint16_t*>(vq->Pixels());
  EXPECT_EQ(texels[0], 0x2211);
  EXPECT_EQ(texels[1024], 0x4433);
  EXPECT_EQ(texels[1], 0x6655);
  EXPECT_EQ(texels[1024 * 1023 + 1023], 0x8877);
  // Palettes: 8 indices from memory for the 8-bit one, then zeros.
  gfx::Texture* p8 = cache.Get(Desc(1024, 1024, kTexPalette8, E_TEX_TWIDDLED, false, 3), source);
  ASSERT_NE(p8, nullptr);
  const auto* argb = reinterpret_cast<const uint32_t*>(p8->Pixels());
  EXPECT_EQ(argb[1024 * 1023 + 1023], palette[0]);
  gfx::Texture* p4 = cache.Get(Desc(1024, 1024, kTexPalette4, E_TEX_TWIDDLED, true, 4), source);
  ASSERT_NE(p4, nullptr);
  argb = reinterpret_cast<const uint32_t*>(p4->Pixels());
  EXPECT_EQ(argb[0], palette[0]);
  // A linear texture too.
  cache.SetStride(0);
  EXPECT_NE(cache.Get(Desc(1024, 1024, kTexArgb1555, 0, false, 5), source), nullptr);
  cache.ReleaseAll();
}

TEST_F(TextureCacheTest, NoPageFromEightMegabytesOnIsProtected) {
  const uint32_t last = kVram64GuestSize - 8;
  Get(Desc(1024, 1024, kTexRgb565, E_TEX_TWIDDLED, true, 0x08000001), last);
  Get(Desc(1024, 1024, kTexArgb1555, E_TEX_TWIDDLED | E_TEX_VQ, true, 0x40000002), last);
  Get(Desc(1024, 1024, kTexPalette8, E_TEX_TWIDDLED, true, 0x30000003), last);
  Get(Desc(1024, 1024, kTexPalette4, E_TEX_TWIDDLED, true, 0x28000004), last);
  cache_.Flush();
  EXPECT_TRUE(g_Vram64Block.pPages[last / kPage].uFlags & kWatchPageProtected);
  for (uint32_t page = kVram64GuestSize / kPage; page < kVram64BlockSize / kPage; ++page)
    ASSERT_EQ(g_Vram64Block.pPages[page].uFlags & kWatchPageProtected, 0u) << "page " << page;
  // The spare megabyte takes stores without a fault.
  Store(kVram64GuestSize + 100, 1);
  EXPECT_FALSE(Marked(Desc(1024, 1024, kTexRgb565, E_TEX_TWIDDLED, true, 0x08000001)));
}

}  // namespace
