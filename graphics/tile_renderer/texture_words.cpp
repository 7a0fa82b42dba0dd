/*
 * Decodes a polygon's words into a texture descriptor, then fetches the texture from the caller's
 * cache. A stride or palette is handed to the cache before the look-up, so keep that order.
 */
#include "graphics/tile_renderer/texture_words.h"

#include "graphics/texture_cache.h"
#include "graphics/tile_renderer/pvr_registers.h"
#include "machine/asic/hw_registers.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"

namespace texture_words {

void DecodeTextureWords(const PolygonKey& key, TextureDesc& desc, TextureCache& cache,
                        uint32_t (*readRegister)(uint32_t)) {
  const uint32_t tcw = key.uTcw;
  // Size codes 0 to 7 give 8 to 1024 texels.
  desc.uWidth = 1u << (((key.uTsp >> 3) & 7) + 3);
  desc.uHeight = 1u << ((key.uTsp & 7) + 3);
  desc.uPixelFormat = (tcw >> 27) & 7;
  desc.uTexFlags = 0;
  desc.bMipmapped = 0;
  // The low six TSP bits are the two size codes, so one TCW at two sizes makes two keys.
  desc.uKey = static_cast<uint64_t>(tcw) << 32 | (key.uTsp & 0x3F);
  // In palette formats bits 26 and 25 belong to the palette number, so they must not count as
  // linear and stride flags.
  const bool palette = desc.uPixelFormat == kTexPalette4 || desc.uPixelFormat == kTexPalette8;
  const bool linear = (tcw >> 26) & 1;
  const bool strideSelect = (tcw >> 25) & 1;
  const bool vq = (tcw >> 30) & 1;
  // The whole register, as the guests were written against it.
  if (!palette && strideSelect && linear && !vq)
    cache.SetStride(readRegister(pvr::kTextControl) * 32);
  if (vq) desc.uTexFlags |= E_TEX_VQ;
  if (linear && !palette) {
    desc.bMipmapped = 0;
  } else {
    desc.uTexFlags |= E_TEX_TWIDDLED;
    desc.bMipmapped = tcw >> 31;
    if (desc.bMipmapped) desc.uHeight = desc.uWidth;
  }
}

gfx::Texture* GetTexture(const PolygonKey& key, TextureCache& cache, uint32_t (*readRegister)(uint32_t)) {
  if ((key.uPcw & 8) == 0) return nullptr;
  TextureDesc desc{};
  DecodeTextureWords(key, desc, cache, readRegister);
  const uint32_t paletteFormat = readRegister(pvr::kPaletteCtrl) & 3;
  const uint8_t* paletteRam = HWRegisters::GetPaletteRam();
  if (desc.uPixelFormat == kTexPalette4) {
    // Bank 63 starts at entry 1008, byte 4032.
    const uint32_t first = ((key.uTcw >> 21) & 0x3F) * 16;
    cache.ConvertPalette(paletteFormat, 16, paletteRam + first * 4);
  } else if (desc.uPixelFormat == kTexPalette8) {
    const uint32_t first = ((key.uTcw >> 25) & 3) * 256;
    cache.ConvertPalette(paletteFormat, 256, paletteRam + first * 4);
  }
  if (g_pVram64 == nullptr) return nullptr;
  // The address field counts 8-byte units, which spans 8 MB.
  return cache.Get(desc, g_pVram64 + (key.uTcw & 0xFFFFF) * 8);
}

}  // namespace texture_words
