// The OpenGL device on Mesa's llvmpipe through EGL, with helpers that draw
// screen-space quads and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/gfx/gfx_device.h"

// A pre-transformed vertex with diffuse, specular and one UV pair.
struct TestVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

struct Rgba {
  int r, g, b, a;
};

inline Rgba Unpack(uint32_t argb) {
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
          static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
}

// Each channel within `tolerance`.
inline ::testing::AssertionResult Near(uint32_t actual, Rgba expected, int tolerance = 1) {
  const Rgba a = Unpack(actual);
  if (std::abs(a.r - expected.r) <= tolerance && std::abs(a.g - expected.g) <= tolerance &&
      std::abs(a.b - expected.b) <= tolerance && std::abs(a.a - expected.a) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") want (" << expected.r
         << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

class GlDeviceTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSize = 64;

  void SetUp() override {
    device_ = gfx::CreateGlDevice(gfx::CreateOffscreenContext(), kSize, kSize);
    ASSERT_NE(device_, nullptr) << "no OpenGL 3.3 core device through EGL";
    device_->SetFVF(gfx::kFvfScreenVertex);
    device_->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
    device_->SetRenderState(gfx::kRsZEnable, 0);
    device_->SetRenderState(gfx::kRsLighting, 0);
  }

  // The axis-aligned quad from (x0, y0) to (x1, y1), as a strip, UVs from
  // (u0, v0) to (u1, v1).
  static std::vector<TestVertex> Quad(float x0, float y0, float x1, float y1, float z,
                                      uint32_t diffuse, uint32_t specular = 0, float u0 = 0,
                                      float v0 = 0, float u1 = 1, float v1 = 1) {
    return {{x0, y0, z, 1, diffuse, specular, u0, v0},
            {x1, y0, z, 1, diffuse, specular, u1, v0},
            {x0, y1, z, 1, diffuse, specular, u0, v1},
            {x1, y1, z, 1, diffuse, specular, u1, v1}};
  }
  // A quad whose edges lie on pixel edges: pixels [x0, x1) x [y0, y1).
  static std::vector<TestVertex> Pixels(int x0, int y0, int x1, int y1, float z, uint32_t diffuse,
                                        uint32_t specular = 0) {
    return Quad(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, z, diffuse, specular);
  }

  void Draw(const std::vector<TestVertex>& strip) {
    device_->DrawPrimitiveUP(gfx::Primitive::kTriangleStrip,
                             static_cast<uint32_t>(strip.size() - 2), strip.data(),
                             sizeof(TestVertex));
  }

  uint32_t Pixel(int x, int y) { return device_->ReadPixels()[static_cast<size_t>(y) * kSize + x]; }

  // A texture of 32-bit texels, rows top-down.
  gfx::Texture* MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
                            uint32_t usage = 0) {
    gfx::Texture* texture = device_->CreateTexture(width, height, 1, usage, gfx::Format::kA8R8G8B8);
    EXPECT_NE(texture, nullptr);
    gfx::LockedRect locked{};
    EXPECT_TRUE(texture->LockRect(&locked, nullptr));
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(locked.pBits + y * locked.iPitch, &texels[y * width], width * 4);
    texture->UnlockRect();
    return texture;
  }

  std::unique_ptr<gfx::GfxDevice> device_;
};
