// The texture cache's budget on the OpenGL device (llvmpipe through EGL):
// what an entry counts, and a texture dropped for room and named again
// draws the very pixels it drew before.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/texture_cache.h"
#include "machine/memory/vram64.h"

namespace {

constexpr uint32_t kSide = 64;

struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

class TextureCacheGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = gfx::CreateGlDevice(gfx::CreateOffscreenContext(), kSide, kSide);
    ASSERT_NE(device_, nullptr);
    device_->SetFVF(gfx::kFvfQuadVertex);
    device_->SetRenderState(gfx::kRsZEnable, 0);
    device_->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
    device_->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
    device_->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopSelectArg1);
    cache_.Reset(device_.get());
    cache_.vram = memory_;
  }
  void TearDown() override { cache_.ReleaseAll(); }

  // The texture drawn over the whole target, one texel to a pixel.
  std::vector<uint32_t> Draw(gfx::Texture* texture) {
    const float far = kSide - 0.5f;
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {far, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                            {-0.5f, far, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                            {far, far, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    device_->SetTexture(0, texture);
    device_->Clear(0, 1.0f);
    device_->DrawPrimitiveUP(gfx::Primitive::kTriangleStrip, 2, quad, sizeof(Vertex));
    return device_->ReadPixels();
  }

  // The texture over pixels [x0, x1) x [y0, y1), its texels scaled to fit.
  void DrawAt(gfx::Texture* texture, float x0, float y0, float x1, float y1) {
    const Vertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                            {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                            {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    device_->SetTexture(0, texture);
    device_->DrawPrimitiveUP(gfx::Primitive::kTriangleStrip, 2, quad, sizeof(Vertex));
  }

  std::unique_ptr<gfx::GfxDevice> device_;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(kVram64GuestSize, 0);
  TextureCache cache_;
};

TextureDesc Rgb565(uint32_t offset, bool mipmapped) {
  const uint32_t tcw = (mipmapped ? 1u << 31 : 0) | kTexRgb565 << 27 | offset / 8;
  return {kSide, kSide, mipmapped ? 1u : 0u, kTexRgb565, E_TEX_TWIDDLED, uint64_t{tcw} << 32 | 0x1B};
}

// The device's copy of every level, at four bytes a texel: the decoded
// level 0 is not kept beside it once sent.
TEST_F(TextureCacheGlTest, AnEntryCountsTheDevicesLevelsAlone) {
  uint64_t chain = 0;
  for (uint32_t side = kSide; side >= 1; side /= 2) chain += side * side * 4;
  gfx::Texture* texture = cache_.Get(Rgb565(0, false), memory_.data());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Pixels(), nullptr);
  EXPECT_EQ(cache_.uHostBytes, kTextureEntryOverhead + kSide * kSide * 4);
  ASSERT_NE(cache_.Get(Rgb565(0x10000, true), memory_.data() + 0x10000), nullptr);
  EXPECT_EQ(cache_.uHostBytes, 2 * kTextureEntryOverhead + kSide * kSide * 4 + chain);
}

TEST_F(TextureCacheGlTest, ATextureDroppedAndNamedAgainDrawsTheSamePixels) {
  for (uint32_t k = 0; k < kSide * kSide * 2; ++k) memory_[k] = static_cast<uint8_t>(k * 7 + (k >> 9));
  const TextureDesc first = Rgb565(0, false), second = Rgb565(0x10000, false);
  gfx::Texture* texture = cache_.Get(first, memory_.data());
  ASSERT_NE(texture, nullptr);
  const std::vector<uint32_t> before = Draw(texture);
  cache_.Flush();
  // Room for one: the second drops the first.
  cache_.uBudget = cache_.uHostBytes;
  ASSERT_NE(cache_.Get(second, memory_.data() + 0x10000), nullptr);
  EXPECT_EQ(cache_.uDropped, 1u);
  EXPECT_EQ(cache_.aEntries.count(first.uKey), 0u);
  cache_.Flush();
  const uint32_t decodes = cache_.uDecodes;
  texture = cache_.Get(first, memory_.data());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(cache_.uDecodes, decodes + 1);
  EXPECT_EQ(Draw(texture), before);
}

// A frame that names more textures than the budget holds: each Get drops
// the texture drawn before it while its draw may still be queued, and the
// first, named again, is decoded again. Every quadrant shows its texture.
TEST_F(TextureCacheGlTest, TexturesDroppedWithinAFrameDrawAsIfKept) {
  const uint16_t colours[3] = {0xF800, 0x07E0, 0x001F};  // red, green, blue in 5:6:5
  for (uint32_t k = 0; k < 3; ++k)
    for (uint32_t t = 0; t < kSide * kSide; ++t) {
      memory_[k * 0x10000 + 2 * t] = static_cast<uint8_t>(colours[k]);
      memory_[k * 0x10000 + 2 * t + 1] = static_cast<uint8_t>(colours[k] >> 8);
    }
  cache_.uBudget = kTextureEntryOverhead + kSide * kSide * 4;  // room for one
  device_->Clear(0xFF000000, 1.0f);
  constexpr float kHalf = kSide / 2.0f;
  const float corners[4][2] = {{0, 0}, {kHalf, 0}, {0, kHalf}, {kHalf, kHalf}};
  const uint32_t names[4] = {0, 1, 2, 0};
  for (uint32_t q = 0; q < 4; ++q) {
    const uint32_t offset = names[q] * 0x10000;
    gfx::Texture* texture = cache_.Get(Rgb565(offset, false), memory_.data() + offset);
    ASSERT_NE(texture, nullptr) << q;
    EXPECT_LE(cache_.uHostBytes, cache_.uBudget) << q;
    DrawAt(texture, corners[q][0], corners[q][1], corners[q][0] + kHalf, corners[q][1] + kHalf);
  }
  EXPECT_EQ(cache_.uDecodes, 4u);
  EXPECT_EQ(cache_.uDropped, 3u);
  const std::vector<uint32_t> pixels = device_->ReadPixels();
  cache_.Flush();
  const uint32_t expected[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000};
  for (uint32_t q = 0; q < 4; ++q)
    for (uint32_t y = 0; y < kSide / 2; ++y)
      for (uint32_t x = 0; x < kSide / 2; ++x) {
        const size_t at = (static_cast<size_t>(corners[q][1]) + y) * kSide + static_cast<size_t>(corners[q][0]) + x;
        ASSERT_EQ(pixels[at], expected[q]) << "quadrant " << q << " at " << x << "," << y;
      }
}

}  // namespace
