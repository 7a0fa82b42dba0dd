// Palette conversion against OpenGL's own reading of the same 16-bit words:
// each word uploaded as a 1555, 565 or 4444 texture, drawn point-sampled
// one texel to a pixel on llvmpipe and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/texture_cache.h"

namespace {

// The layout has to agree with kFvfQuadVertex: position, rhw, colour and one pair of texture
// coordinates, 28 bytes, passed as the stride of the draw.
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

TEST(PaletteAgainstGl, ConvertedEntriesMatchTheDevicesFormats) {
  // All 65,536 words of a format take 16 textures of 64 x 64.
  constexpr uint32_t kSide = 64;  // 4,096 words a format
  auto device = gfx::CreateGlDevice(gfx::CreateOffscreenContext(), kSide, kSide);
  ASSERT_NE(device, nullptr);
  device->SetFVF(gfx::kFvfQuadVertex);
  device->SetRenderState(gfx::kRsZEnable, 0);
  device->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
  // Taking a single argument for colour and alpha avoids any multiplication, so the pixel read
  // back is the texel as OpenGL expanded it.
  device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
  device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopSelectArg1);
  // Pixel centres lie at whole coordinates, so edges at -0.5 and 63.5 cover exactly 64 pixels and
  // each centre falls on the centre of one texel.
  const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                          {kSide - 0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                          {-0.5f, kSide - 0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                          {kSide - 0.5f, kSide - 0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  TextureCache cache;
  const struct {
    uint32_t paletteFormat;
    gfx::Format format;
  } formats[] = {{0, gfx::Format::kA1R5G5B5}, {1, gfx::Format::kR5G6B5}, {2, gfx::Format::kA4R4G4B4}};
  for (const auto& f : formats) {
    for (uint32_t block = 0; block < 65536 / (kSide * kSide); ++block) {
      std::vector<uint32_t> words(kSide * kSide);
      // Block 1 starts at word 4096, block 15 ends at 65,535.
      for (uint32_t i = 0; i < words.size(); ++i) words[i] = block * kSide * kSide + i;
      gfx::Texture* texture = device->CreateTexture(kSide, kSide, 1, 0, f.format);
      ASSERT_NE(texture, nullptr);
      gfx::LockedRect locked{};
      ASSERT_TRUE(texture->LockRect(&locked, nullptr));
      for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
          const auto word = static_cast<uint16_t>(words[y * kSide + x]);
          // Rows are placed by the pitch that the lock returned, which need not be 128 bytes.
          std::memcpy(locked.pBits + y * locked.iPitch + x * 2, &word, 2);
        }
      texture->UnlockRect();
      device->SetTexture(0, texture);
      device->Clear(0, 1.0f);
      device->DrawPrimitiveUP(gfx::Primitive::kTriangleStrip, 2, quad, sizeof(Vertex));
      const std::vector<uint32_t> pixels = device->ReadPixels();
      texture->Release();
      for (uint32_t start = 0; start < words.size(); start += kPaletteEntries) {
        // Each palette entry takes up 32 bits with its word in the low half, which is why words
        // holds uint32_t although the texture takes 16-bit values. The 4,096 words must divide
        // evenly by kPaletteEntries, or the last group would run past the end.
        cache.ConvertPalette(f.paletteFormat, kPaletteEntries, reinterpret_cast<const uint8_t*>(&words[start]));
        for (uint32_t i = 0; i < kPaletteEntries; ++i)
          for (int shift = 0; shift < 32; shift += 8) {
            const int ours = (cache.aPalette[i] >> shift) & 0xFF, gl = (pixels[start + i] >> shift) & 0xFF;
            // One step of difference is allowed for rounding: a 5-bit 16 is 131.6 on the scale to
            // 255, so 131 and 132 are both fair readings.
            ASSERT_NEAR(ours, gl, 1) << "format " << f.paletteFormat << " word " << std::hex << words[start + i];
          }
      }
    }
  }
}

}  // namespace
