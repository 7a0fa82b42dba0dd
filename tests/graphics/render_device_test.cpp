// The render device: its start on a context, the frame's clear, and the
// statistics line, as texts through a spy and as pixels on llvmpipe.
#include "graphics/render_device.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "graphics/ta/ta_param.h"
#include "graphics/texture_font.h"
#include "machine/sh4/sh4.h"

namespace {

// A context that exists but cannot be made current, which is a different failure from a maker that
// returns no context.
class FailingContext : public gfx::GlContext {
 public:
  bool MakeCurrent() override { return false; }
  bool PictureSize(int* width, int* height) override {
    *width = *height = 0;
    return false;
  }
  bool IsWindow() const override { return false; }
};

// Restores what a test replaces.
class RenderDeviceTest : public ::testing::Test {
 protected:
  // The maker, the clock and the two globals outlive the test, so a replaced one would reach the
  // tests that follow.
  void TearDown() override {
    RenderDevice::pfnMakeContext = savedMaker_;
    RenderDevice::pfnClock = savedClock_;
    g_bShowStats = savedStats_;
    g_uFramesSincePresent = 0;
  }

  // These initialisers run when the fixture is built, before the test body can replace anything,
  // so they hold the original values.
  RenderDevice::ContextMaker savedMaker_ = RenderDevice::pfnMakeContext;
  double (*savedClock_)() = RenderDevice::pfnClock;
  uint8_t savedStats_ = g_bShowStats;
};

TEST_F(RenderDeviceTest, InitFailsWithoutAUsableContext) {
  RenderDevice::pfnMakeContext = [](host::Window*) -> std::unique_ptr<gfx::GlContext> {
    return std::make_unique<FailingContext>();
  };
  RenderDevice device;
  // Init reports failure as 1 and must leave no half-built device behind.
  EXPECT_EQ(device.Init(640, 480, nullptr), 1u);
  EXPECT_EQ(device.bInitialized, 0);
  EXPECT_EQ(device.pD3DDevice, nullptr);
  RenderDevice::pfnMakeContext = [](host::Window*) -> std::unique_ptr<gfx::GlContext> { return nullptr; };
  EXPECT_EQ(device.Init(640, 480, nullptr), 1u);
}

TEST_F(RenderDeviceTest, InitSetsUpTheDeviceAndASecondInitStartsAfresh) {
  RenderDevice device;
  ASSERT_EQ(device.Init(320, 240, nullptr), 0u);
  ASSERT_NE(device.pD3DDevice, nullptr);
  EXPECT_EQ(device.uWidth, 320u);
  EXPECT_EQ(device.uHeight, 240u);
  EXPECT_EQ(device.pD3DDevice->GetRenderState(gfx::kRsLighting), 0u);
  for (uint32_t sampler = 0; sampler < 7; ++sampler) {
    EXPECT_EQ(device.pD3DDevice->GetSamplerState(sampler, gfx::kSampMinFilter), gfx::kFilterLinear);
    EXPECT_EQ(device.pD3DDevice->GetSamplerState(sampler, gfx::kSampMagFilter), gfx::kFilterLinear);
    EXPECT_EQ(device.pD3DDevice->GetSamplerState(sampler, gfx::kSampMipFilter), gfx::kFilterLinear);
  }
  ASSERT_NE(device.pScreenTexture, nullptr);
  // The screen texture keeps its width of 640 although the device was opened at 320 x 240.
  EXPECT_EQ(device.pScreenTexture->Width(), 640u);
  EXPECT_EQ(device.pScreenTexture->GetFormat(), gfx::Format::kR5G6B5);
  ASSERT_NE(device.pFont, nullptr);
  EXPECT_NE(device.pFont->pAtlas, nullptr);
  EXPECT_EQ(g_fMaxVertexW, 1.0f);

  // No Release comes between the two calls: Init itself has to replace the device it finds.
  ASSERT_EQ(device.Init(640, 480, nullptr), 0u);
  EXPECT_EQ(device.uWidth, 640u);
  EXPECT_EQ(device.pD3DDevice->BackBufferHeight(), 480u);
  device.Release();
  EXPECT_EQ(device.bInitialized, 0);
  EXPECT_EQ(device.pD3DDevice, nullptr);
}

TEST_F(RenderDeviceTest, BeginFrameClearsToOpaqueBlackAndTheDepth) {
  RenderDevice device;
  ASSERT_EQ(device.Init(64, 64, nullptr), 0u);
  gfx::GfxDevice* d = device.pD3DDevice;
  // White with depth 0.0 differs from what BeginFrame should leave, so the checks below cannot
  // pass on old contents.
  d->Clear(0xFFFFFFFF, 0.0f);
  device.BeginFrame(0.5f);
  for (uint32_t pixel : d->ReadPixels()) ASSERT_EQ(pixel, 0xFF000000u);
  // Nearer than the cleared depth shows, farther does not.
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
  };
  d->SetFVF(gfx::kFvfScreenVertex);
  d->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
  // With less-than, the quad at 0.45 passes against the cleared 0.5 and the one at 0.55 fails,
  // which brackets the depth that BeginFrame wrote.
  d->SetRenderState(gfx::kRsZFunc, gfx::kCmpLess);
  for (auto [x, z] : {std::pair{0.0f, 0.45f}, std::pair{32.0f, 0.55f}}) {
    const Vertex quad[4] = {{x, 0, z, 1, 0xFFFFFFFF, 0, 0, 0}, {x + 16, 0, z, 1, 0xFFFFFFFF, 0, 0, 0},
                            {x, 16, z, 1, 0xFFFFFFFF, 0, 0, 0}, {x + 16, 16, z, 1, 0xFFFFFFFF, 0, 0, 0}};
    d->DrawPrimitiveUP(gfx::Primitive::kTriangleStrip, 2, quad, sizeof(Vertex));
  }
  const std::vector<uint32_t> pixels = d->ReadPixels();
  // Row 8, column 8 lies inside the near quad; column 40 is the same spot in the far quad, which
  // starts at x = 32.
  EXPECT_EQ(pixels[8 * 64 + 8], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[8 * 64 + 40], 0xFF000000u);
}

// Keeps what the statistics line prints.
class SpyDevice : public RenderDevice {
 public:
  void PrintText(float x, float y, uint32_t argb, const char* format, ...) override {
    char text[3000];
    va_list arguments;
    va_start(arguments, format);
    // Formats the text as the caller's arguments ask; anything beyond 2,999 characters is cut off
    // and the result is still terminated.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    printed.push_back({x, y, argb, text});
  }
  struct Line {
    float x, y;
    uint32_t argb;
    std::string text;
  };
  std::vector<Line> printed;
};

double g_dNow = 0.0;
// pfnClock is a plain function pointer and cannot carry state, so the time has to sit in a global
// that the tests set.
double TestClock() { return g_dNow; }

TEST_F(RenderDeviceTest, StatisticsLineTexts) {
  g_bShowStats = 1;
  g_dNow = 1000.0;
  RenderDevice::pfnClock = TestClock;
  SpyDevice spy;
  spy.EndFrame();  // starts a measurement at 1000 s
  struct Case {
    uint32_t frames;
    const char* rate;
  };
  // The figure after the slash is 60 divided by the frames since the last present, rounded down: 3
  // gives 20 and 7 gives 8 (8.57). A count of 0 is shown as 60 and must not be divided by.
  for (const Case& c : {Case{3, "/20"}, Case{0, "/60"}, Case{7, "/8"}}) {
    spy.printed.clear();
    g_uFramesSincePresent = c.frames;
    spy.EndFrame();
    ASSERT_EQ(spy.printed.size(), 2u);
    // Compares from the slash on, because the measured rate before it is not what this test sets.
    // A line without a slash would make substr throw.
    EXPECT_EQ(spy.printed[0].text.substr(spy.printed[0].text.find('/')), c.rate) << c.frames;
    EXPECT_EQ(spy.printed[0].x, 0.0f);
    EXPECT_EQ(spy.printed[0].y, 400.0f);
    EXPECT_EQ(spy.printed[0].argb, 0xFF00FF00u);
    char speed[32];
    std::snprintf(speed, sizeof speed, "CPU: %3u", g_uSpeedPercent);
    EXPECT_EQ(spy.printed[1].text, speed);
    EXPECT_EQ(spy.printed[1].y, 410.0f);
    // EndFrame uses up the count, so each case has to set it anew.
    EXPECT_EQ(g_uFramesSincePresent, 0u);
  }
  g_bShowStats = 0;
  spy.printed.clear();
  spy.EndFrame();
  EXPECT_TRUE(spy.printed.empty());
}

TEST_F(RenderDeviceTest, TheRateMovesOnlyAfterMoreThanASecond) {
  g_bShowStats = 0;
  RenderDevice::pfnClock = TestClock;
  SpyDevice spy;
  g_dNow = 5000.0;
  spy.EndFrame();  // the measurement starts here
  // The rate is static and may hold a value from an earlier test, so it is compared with itself
  // and not with zero.
  const float before = RenderDevice::s_fFramesPerSecond;
  g_dNow = 5000.5;
  for (int i = 0; i < 9; ++i) spy.EndFrame();
  g_dNow = 5001.0;  // exactly one second: not yet
  spy.EndFrame();
  EXPECT_EQ(RenderDevice::s_fFramesPerSecond, before);
  g_dNow = 5001.25;
  spy.EndFrame();  // 11 frames in 1.25 s
  // The 11 frames are nine at 5000.5, one at 5001.0 and this one; the frame that started the
  // measurement is not counted. 11 / 1.25 is 8.8.
  EXPECT_FLOAT_EQ(RenderDevice::s_fFramesPerSecond, 11 / 1.25f);
  g_bShowStats = 1;
  // The clock has not moved, so this frame prints the rate just measured. No frames were counted
  // since the last present, hence the 60.
  spy.EndFrame();
  EXPECT_EQ(spy.printed.at(0).text, "Velorund: 8.80/60");
}

// Rows that hold a green pixel.
std::vector<int> GreenRows(const std::vector<uint32_t>& pixels, uint32_t width) {
  std::vector<int> rows;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const int row = static_cast<int>(i / width);
    if (((pixels[i] >> 8) & 0xFF) != 0 && (rows.empty() || rows.back() != row)) rows.push_back(row);
  }
  return rows;
}

TEST_F(RenderDeviceTest, StatisticsLinePixels) {
  RenderDevice device;
  ASSERT_EQ(device.Init(640, 480, nullptr), 0u);
  // The hidden pass comes second on the same device, so it also fails if text from the first frame
  // survives the clear.
  for (bool shown : {true, false}) {
    g_bShowStats = shown;
    device.BeginFrame(1.0f);
    device.EndFrame();
    device.Present();
    const std::vector<int> rows = GreenRows(device.pD3DDevice->ReadPixels(), 640);
    if (shown) {
      ASSERT_FALSE(rows.empty());
      // The two lines start at y 400 and 410, so their glyphs must stay within rows 400 to 424.
      EXPECT_GE(rows.front(), 400);
      EXPECT_LT(rows.back(), 425);
    } else {
      EXPECT_TRUE(rows.empty());
    }
  }
}

// A strip longer than a piece, drawn by the strip drawer, leaves the pixels
// that one draw of it leaves, under either culling: the pieces keep the
// strip's winding and miss no triangle.
TEST(StripDrawerTest, ALongStripInPiecesDrawsWhatOneDrawDoes) {
  constexpr uint32_t kSize = 64;
  // A strip of n triangles needs n + 2 vertices, here 1,003. Three pieces of 256 leave 233 for the
  // last.
  constexpr uint32_t kTriangles = 1001;  // pieces of 256 and a short last one
  std::unique_ptr<gfx::GfxDevice> device = gfx::CreateGlDevice(gfx::CreateOffscreenContext(), kSize, kSize);
  ASSERT_NE(device, nullptr) << "no OpenGL 3.3 core device through EGL";
  device->SetFVF(gfx::kFvfScreenVertex);
  device->SetRenderState(gfx::kRsZEnable, 0);
  device->SetRenderState(gfx::kRsLighting, 0);
  // A zigzag between the top and bottom rows: thin triangles side by side
  // across the target, each a colour of its own.
  std::vector<ScreenVertex> strip(kTriangles + 2);
  for (uint32_t i = 0; i < strip.size(); ++i) {
    // The integer halving gives both vertices of a pair the same x. There are 501 steps, so x runs
    // from -0.5 to 501 * 64 / 501 - 0.5 = 63.5, the full width of the target.
    const float x = static_cast<float>(i / 2) * kSize / ((kTriangles + 2) / 2) - 0.5f;
    // From i = 254 on the product needs more than 24 bits, but the spill lands in the alpha byte,
    // where the bits are already set, so each vertex stays opaque.
    strip[i] = {x, i % 2 == 0 ? -0.5f : kSize - 0.5f, 0.5f, 1.0f, 0xFF000000u | (i * 0x010305u), 0, 0, 0};
  }
  gfx::VertexBuffer* buffer = device->CreateVertexBuffer(static_cast<uint32_t>(strip.size() * sizeof(ScreenVertex)));
  ASSERT_NE(buffer, nullptr);
  std::memcpy(buffer->Lock(0, 0, 0), strip.data(), strip.size() * sizeof(ScreenVertex));
  buffer->Unlock();
  device->SetStreamSource(buffer, 0, sizeof(ScreenVertex));
  bool anyDrawn = false;
  // The triangles of a strip share one facing, so one culling mode should hide them and the other
  // show them. A piece started with the wrong winding would differ from the whole draw under
  // either mode.
  for (uint32_t cull : {gfx::kCullCw, gfx::kCullCcw}) {
    SCOPED_TRACE(cull);
    device->SetRenderState(gfx::kRsCullMode, cull);
    device->Clear(0xFF000000, 1.0f);
    device->DrawPrimitive(gfx::Primitive::kTriangleStrip, 0, kTriangles);
    const std::vector<uint32_t> whole = device->ReadPixels();
    // Without this clear the pieces would be drawn over the finished picture, and a missing
    // triangle would go unnoticed.
    device->Clear(0xFF000000, 1.0f);
    StripDrawer drawer(device.get());
    EXPECT_TRUE(drawer.Draw(0, kTriangles));
    EXPECT_EQ(device->ReadPixels(), whole);
    // Two black pictures are equal as well, so the comparison proves something only if at least
    // one mode has drawn a pixel.
    for (uint32_t pixel : whole) anyDrawn = anyDrawn || pixel != 0xFF000000;
  }
  EXPECT_TRUE(anyDrawn) << "the strip was culled under both windings";
  buffer->Release();
}

}  // namespace
