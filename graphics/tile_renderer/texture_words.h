// A polygon's texture from its words: the descriptor, the palette and the
// cache look-up, the same for both renderers on each one's own cache.
#pragma once

#include <cstdint>

#include "graphics/tile_renderer/polygon_lists.h"

namespace gfx {
class Texture;
}
class TextureCache;
struct TextureDesc;

namespace texture_words {

// Fills `desc` from the TSP and TCW; a strided linear texture sets the
// cache's stride from TEXT_CONTROL.
void DecodeTextureWords(const PolygonKey& key, TextureDesc& desc, TextureCache& cache,
                        uint32_t (*readRegister)(uint32_t));
// The texture of a textured key from `cache`; null for an untextured one
// or when none can be had.
gfx::Texture* GetTexture(const PolygonKey& key, TextureCache& cache, uint32_t (*readRegister)(uint32_t));

}  // namespace texture_words
