// The framebuffer display and the background plane, written once for both
// renderers: each hands in its register reader, its texture look-up and its
// two framebuffer textures.
#pragma once

#include <cstdint>

#include "graphics/tile_renderer/polygon_lists.h"

namespace gfx {
class GfxDevice;
class Texture;
}

namespace framebuffer_display {

struct Renderer {
  uint32_t (*ReadRegister)(uint32_t address);
  gfx::Texture* (*GetTexture)(const PolygonKey& key);
  gfx::Texture* pFbTexture565;   // 16-bit framebuffers
  gfx::Texture* pFbTexture8888;  // 24- and 32-bit ones
};

// Whether the VBlank hook shows the guest's own framebuffer: no vertex
// since the list set began or the last render, 8 frames without a render,
// no list ended since, the render's marker overwritten, display enabled.
bool FramebufferDue(const Renderer& r, uint32_t vertices, uint32_t frame, uint32_t lastRender,
                    uint32_t lastListEnd);
// Copies the displayed framebuffer into a texture and presents it.
void DrawFramebuffer(const Renderer& r);
// The background plane as a screen quad.
void DrawBackground(const Renderer& r);

// A renderer's two framebuffer textures, made on `device` at Init (left
// null without one) and released with their renderer's other resources.
void CreateTextures(gfx::GfxDevice* device, gfx::Texture*& texture565, gfx::Texture*& texture8888);
void ReleaseTextures(gfx::Texture*& texture565, gfx::Texture*& texture8888);

}  // namespace framebuffer_display
