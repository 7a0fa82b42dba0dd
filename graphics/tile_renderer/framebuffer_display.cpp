// Two pictures drawn without polygon lists: the background plane under
// every render, and the framebuffer the guest drew itself, shown once its
// renders have stopped. Both read registers and video memory the guest
// sets freely: every read is kept inside the 8 MB.
#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/tile_renderer/framebuffer_display.h"

#include "graphics/render_device.h"
#include "graphics/tile_renderer/pvr_registers.h"
#include "graphics/tile_renderer/tile_renderer.h"
#include "host/sse_control.h"
#include "machine/memory/memory_map.h"

namespace {

constexpr uint32_t kDisplayFrames = 8;  // frames without a render before the framebuffer shows
constexpr uint32_t kScreenWidth = 640;
constexpr uint32_t kScreenHeight = 480;
constexpr uint32_t kBytesPerPixel[4] = {2, 2, 3, 4};  // 555, 565, packed 888, 0888
constexpr uint32_t kDepth555 = 0, kDepth565 = 1, kDepth888 = 2;

struct QuadVertex {
  float x, y, z, rhw;
  uint32_t uDiffuse;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 28, "format 0x144 is 28 bytes");

uint32_t VramWord(uint32_t offset) {
  uint32_t word;
  std::memcpy(&word, g_pVram32 + offset, sizeof word);
  return word;
}

float VramFloat(uint32_t offset) { return std::bit_cast<float>(VramWord(offset)); }

// A 5-bit channel widened as the display does: its top bits repeated below.
uint32_t Widen5(uint32_t v) { return v << 3 | v >> 2; }

// A 555 line into 8888 texels, in place from the right: the 16-bit
// pixels are read before the 32-bit texels overwrite them.
void Expand555(uint8_t* line, uint32_t pixels) {
  for (uint32_t x = pixels; x-- > 0;) {
    uint16_t p;
    std::memcpy(&p, line + 2 * x, 2);
    const uint32_t texel = 0xFF000000u | Widen5((p >> 10) & 0x1F) << 16 | Widen5((p >> 5) & 0x1F) << 8 |
                           Widen5(p & 0x1F);
    std::memcpy(line + 4 * x, &texel, 4);
  }
}

// The quads draw with nothing of a pass left in force: no blending, no
// culling, no depth test, no alpha test.
void QuadStates(gfx::GfxDevice* device, gfx::Texture* texture) {
  device->SetVertexShader(nullptr);
  device->SetFVF(gfx::kFvfQuadVertex);
  device->SetTexture(0, texture);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 0);
  device->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
  device->SetRenderState(gfx::kRsZEnable, 0);
  device->SetRenderState(gfx::kRsAlphaTestEnable, 0);
}

}  // namespace

namespace framebuffer_display {

bool FramebufferDue(const Renderer& r, uint32_t vertices, uint32_t frame, uint32_t lastRender,
                    uint32_t lastListEnd) {
  const auto Reg = r.ReadRegister;
  if (vertices != 0) return false;
  if (frame - lastRender < kDisplayFrames) return false;
  if (lastListEnd > lastRender) return false;
  if (g_pVram32 == nullptr) return false;
  const uint32_t start = Reg(pvr::kFbReadStart);
  if (start >= kVramSize) return false;
  // A marker only counts when all four bytes are inside.
  if (start <= kVramSize - 4 && VramWord(start) == pvr::kFramebufferMarker) return false;
  return (Reg(pvr::kFbReadCtrl) & 1) != 0;
}

void DrawFramebuffer(const Renderer& r) {
  const auto Reg = r.ReadRegister;
  RenderDevice* renderDevice = g_pRenderDevice;
  gfx::GfxDevice* device = renderDevice != nullptr ? renderDevice->pD3DDevice : nullptr;
  const uint32_t start = Reg(pvr::kFbReadStart);
  if (device == nullptr || g_pVram32 == nullptr || start >= kVramSize) return;
  const uint32_t size = Reg(pvr::kFbReadSize);
  const uint32_t depth = (Reg(pvr::kFbReadCtrl) >> 2) & 3;
  const uint32_t words = (size & 0x3FF) + 1;
  uint32_t lines = ((size >> 10) & 0x3FF) + 1;
  const uint32_t modulus = (size >> 20) & 0x3FF;
  const uint32_t b = kBytesPerPixel[depth];
  if ((Reg(pvr::kSpgControl) >> 4) & 1) lines *= 2;
  lines = std::min(lines, kScreenHeight);
  // 640 for a 640-pixel line at every depth; never past the texture.
  const uint32_t width = std::min(words / b * 4, kScreenWidth);

  // A 565 texture cannot hold 555 without tinting green: 555 is widened
  // into the 32-bit one.
  gfx::Texture* texture = depth == kDepth565 ? r.pFbTexture565 : r.pFbTexture8888;
  if (depth != kDepth888 && texture != nullptr && width > 0) {
    gfx::LockedRect locked{};
    const gfx::Rect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(lines)};
    if (texture->LockRect(&locked, &rect)) {
      const uint32_t lineBytes = width * b;
      const int64_t step = static_cast<int64_t>(lineBytes) + (static_cast<int64_t>(modulus) - 1) * b;
      int64_t source = start;
      for (uint32_t y = 0; y < lines; ++y, source += step) {
        uint8_t* target = locked.pBits + static_cast<size_t>(y) * static_cast<uint32_t>(locked.iPitch);
        // Only the bytes of the line inside video memory; the rest reads 0.
        std::memset(target, 0, lineBytes);
        const int64_t from = std::max<int64_t>(source, 0);
        const int64_t to = std::min<int64_t>(source + lineBytes, kVramSize);
        if (from < to)
          std::memcpy(target + (from - source), g_pVram32 + from, static_cast<size_t>(to - from));
        if (depth == kDepth555) Expand555(target, width);
      }
      texture->UnlockRect();
    }
  }

  renderDevice->BeginFrame(1.0f);
  const float u = static_cast<float>(width) / kScreenWidth;
  const float v = static_cast<float>(lines) / kScreenHeight;
  const QuadVertex quad[4] = {
      {639.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFF, u, 0.0f},
      {639.5f, 479.5f, 0.0f, 1.0f, 0xFFFFFFFF, u, v},
      {-0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f},
      {-0.5f, 479.5f, 0.0f, 1.0f, 0xFFFFFFFF, 0.0f, v},
  };
  QuadStates(device, texture);
  device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
  device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
  device->DrawPrimitiveUP(gfx::Primitive::kTriangleStrip, 2, quad, sizeof(QuadVertex));
  renderDevice->EndFrame();
  renderDevice->Present();
}

void DrawBackground(const Renderer& r) {
  const auto Reg = r.ReadRegister;
  gfx::GfxDevice* device = g_pRenderDevice != nullptr ? g_pRenderDevice->pD3DDevice : nullptr;
  if (device == nullptr || g_pVram32 == nullptr) return;
  const uint32_t tag = Reg(pvr::kBackgroundTag);
  const uint32_t skip = (tag >> 24) & 7;
  if (skip != 1 && skip != 3 && skip != 4) return;
  // Offsets in the 32-bit view; the record and the word before it (read
  // by the textured forms) must lie wholly inside.
  const uint64_t record = (Reg(pvr::kParamBase) & 0xF00000) + ((tag >> 3) & 0x1FFFFF) * 4ull;
  const uint32_t vertexWords = 3 + skip;
  const uint64_t first = skip == 1 ? record : record - 4;
  const uint64_t end = record + (3 + 3 * vertexWords) * 4ull;
  if (record < 4 && skip != 1) return;
  if (first >= kVramSize || end > kVramSize) return;
  const uint32_t at = static_cast<uint32_t>(record);

  struct Corner {
    float x, y, z, u, v;
    uint32_t color;
  } corner[3];
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t vertex = at + 12 + i * vertexWords * 4;
    corner[i] = {VramFloat(vertex), VramFloat(vertex + 4), VramFloat(vertex + 8), 0.0f, 0.0f, 0};
    if (skip == 1) {
      corner[i].color = VramWord(vertex + 12);
    } else {
      corner[i].u = VramFloat(vertex + 12);
      corner[i].v = VramFloat(vertex + 16);
      corner[i].color = VramWord(vertex + 20);
    }
  }
  float x0, y0, x1, y1, u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  gfx::Texture* texture = nullptr;
  if (skip == 1) {
    // The untextured plane is the whole picture's, wherever its vertices
    // lie: guests give vertices that span as little as one tile.
    x0 = -0.5f;
    y0 = -0.5f;
    x1 = kScreenWidth - 0.5f;
    y1 = kScreenHeight - 0.5f;
  } else {
    x0 = corner[0].x - 0.5f;
    y0 = corner[0].y - 0.5f;
    x1 = corner[2].x - 0.5f;
    y1 = corner[2].y - 0.5f;
    u0 = corner[0].u;
    v0 = corner[0].v;
    u1 = corner[2].u;
    v1 = corner[2].v;
    // The textured bit is in the word before the record.
    texture = r.GetTexture({VramWord(at - 4), VramWord(at), VramWord(at + 4), VramWord(at + 8)});
  }
  const float z = corner[0].z;
  const uint32_t color = corner[0].color;
  const QuadVertex quad[4] = {
      {x1, y0, z, 1.0f, color, u1, v0},
      {x1, y1, z, 1.0f, color, u1, v1},
      {x0, y0, z, 1.0f, color, u0, v0},
      {x0, y1, z, 1.0f, color, u0, v1},
  };
  QuadStates(device, texture);
  device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
  device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
  device->DrawPrimitiveUP(gfx::Primitive::kTriangleStrip, 2, quad, sizeof(QuadVertex));
}

// Large enough for any framebuffer the display shows.
constexpr uint32_t kTextureWidth = 640;
constexpr uint32_t kTextureHeight = 480;

void CreateTextures(gfx::GfxDevice* device, gfx::Texture*& texture565, gfx::Texture*& texture8888) {
  if (device == nullptr) return;
  texture565 = device->CreateTexture(kTextureWidth, kTextureHeight, 1, gfx::kUsageDynamic, gfx::Format::kR5G6B5);
  texture8888 = device->CreateTexture(kTextureWidth, kTextureHeight, 1, gfx::kUsageDynamic, gfx::Format::kA8R8G8B8);
}

// The device may be gone, which leaves them only memory to free.
void ReleaseTextures(gfx::Texture*& texture565, gfx::Texture*& texture8888) {
  for (gfx::Texture** texture : {&texture565, &texture8888}) {
    if (*texture != nullptr) (*texture)->Release();
    *texture = nullptr;
  }
}

}  // namespace framebuffer_display

namespace {

framebuffer_display::Renderer TileView() {
  return {g_TileRendererLinks.ReadRegister, TileRenderer::GetTexture, TileRenderer::pFbTexture565,
          TileRenderer::pFbTexture8888};
}

}  // namespace

void TileRenderer::VBlank() {
  if (!framebuffer_display::FramebufferDue(TileView(), uVerticesSinceRender, g_TileRendererLinks.FrameCount(),
                                           uLastRenderFrame, uLastListEndFrame))
    return;
  // Called from the video timing under the guest's SSE word.
  host::HostSseScope hostRounding;
  DrawFramebuffer();
}

void TileRenderer::DrawFramebuffer() { framebuffer_display::DrawFramebuffer(TileView()); }

void TileRenderer::DrawBackground() { framebuffer_display::DrawBackground(TileView()); }
