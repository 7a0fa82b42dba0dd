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

  std::unique_ptr<gfx::GfxDevice> device_;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(kVram64GuestSize, 0);
  TextureCache cache_;
};

TextureDesc Rgb565(uint32_t offset, bool mipmapped) {
  const uint32_t tcw = (mipmapped ? 1u << 31 : 0) | kTexRgb565 << 27 | offset / 8;
  return {kSide, kSide, mipmapped ? 1u : 0u, kTexRgb565, E_TEX_TWIDDLED, uint64_t{tcw} << 32 | 0x1B};
}

// The device's copy of every level, at four bytes a texel, beside the
// cache's own copy of level 0.
TEST_F(TextureCacheGlTest, AnEntryCountsTheDevicesLevelsAndTheCopy) {
  const uint64_t copy = kSide * kSide * 2;
  uint64_t chain = 0;
  for (uint32_t side = kSide; side >= 1; side /= 2) chain += side * side * 4;
  ASSERT_NE(cache_.Get(Rgb565(0, false), memory_.data()), nullptr);
  EXPECT_EQ(cache_.uHostBytes, kTextureEntryOverhead + copy + kSide * kSide * 4);
  ASSERT_NE(cache_.Get(Rgb565(0x10000, true), memory_.data() + 0x10000), nullptr);
  EXPECT_EQ(cache_.uHostBytes, 2 * kTextureEntryOverhead + 2 * copy + kSide * kSide * 4 + chain);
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

}  // namespace
