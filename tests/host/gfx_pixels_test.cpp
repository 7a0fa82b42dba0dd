// The OpenGL device against the fixed-function pipeline's documented
// formulas, computed here, with pixels read back from llvmpipe.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx_fixture.h"

namespace {

using namespace gfx;

// Opaque black, so a white quad is told from the cleared target by its red channel alone: 255 if
// drawn, 0 if not.
constexpr uint32_t kBlack = 0xFF000000;

// --- blending ----------------------------------------------------------------

struct Colour {
  // Channels from 0 to 1 as doubles, so the expected values are rounded once, at the end, and not
  // at each step.
  double r, g, b, a;
};

Colour ToColour(uint32_t argb) {
  const Rgba c = Unpack(argb);
  return {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
}

// Gives the factor per channel, the alpha channel included: a colour factor uses s.a or d.a there,
// while an alpha factor repeats one alpha in all four places. A value outside the list yields
// zeros.
Colour Factor(uint32_t factor, const Colour& s, const Colour& d) {
  switch (factor) {
    case kBlendZero: return {0, 0, 0, 0};
    case kBlendOne: return {1, 1, 1, 1};
    case kBlendSrcColor: return s;
    case kBlendInvSrcColor: return {1 - s.r, 1 - s.g, 1 - s.b, 1 - s.a};
    case kBlendSrcAlpha: return {s.a, s.a, s.a, s.a};
    case kBlendInvSrcAlpha: return {1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
    case kBlendDestAlpha: return {d.a, d.a, d.a, d.a};
    case kBlendInvDestAlpha: return {1 - d.a, 1 - d.a, 1 - d.a, 1 - d.a};
    case kBlendDestColor: return d;
    case kBlendInvDestColor: return {1 - d.r, 1 - d.g, 1 - d.b, 1 - d.a};
  }
  return {0, 0, 0, 0};
}

// Computes source * factor + dest * factor per channel, clamped to 1 before rounding. With source
// 0xA06030F0 over 0x5040C020 and the source alpha pair, alpha is 160/255 = 0.627, so red is 96 *
// 0.627 + 64 * 0.373 = 84 and alpha is 160 * 0.627 + 80 * 0.373 = 130.
Rgba Blend(uint32_t source, uint32_t dest, uint32_t sourceFactor, uint32_t destFactor) {
  const Colour s = ToColour(source), d = ToColour(dest);
  const Colour fs = Factor(sourceFactor, s, d), fd = Factor(destFactor, s, d);
  auto channel = [](double a, double fa, double b, double fb) {
    return static_cast<int>(std::lround(std::clamp(a * fa + b * fb, 0.0, 1.0) * 255.0));
  };
  return {channel(s.r, fs.r, d.r, fd.r), channel(s.g, fs.g, d.g, fd.g),
          channel(s.b, fs.b, d.b, fd.b), channel(s.a, fs.a, d.a, fd.a)};
}

// The side not under test gets the zero factor, so the pixel shows one product by itself and a
// wrong factor can't be hidden by the other term. The channels of both colours differ from one
// another, which makes a swapped channel or a mix-up of colour and alpha visible.
TEST_F(GlDeviceTest, EachBlendFactorAsSourceAndAsDestination) {
  constexpr uint32_t kSource = 0xA06030F0;
  constexpr uint32_t kDest = 0x5040C020;  // destination alpha 0x50
  const uint32_t factors[] = {kBlendZero,        kBlendOne,      kBlendSrcColor, kBlendInvSrcColor,
                              kBlendSrcAlpha,    kBlendInvSrcAlpha, kBlendDestAlpha,
                              kBlendInvDestAlpha, kBlendDestColor, kBlendInvDestColor};
  device_->SetRenderState(kRsAlphaBlendEnable, 1);
  for (uint32_t factor : factors) {
    for (bool asSource : {true, false}) {
      const uint32_t source = asSource ? factor : kBlendZero;
      const uint32_t dest = asSource ? kBlendZero : factor;
      // The destination has to be restored before each draw, because the quad before it replaced
      // these pixels with its blended result.
      device_->Clear(kDest, 1.0f);
      device_->SetRenderState(kRsSrcBlend, source);
      device_->SetRenderState(kRsDestBlend, dest);
      Draw(Pixels(0, 0, 8, 8, 0.5f, kSource));
      EXPECT_TRUE(Near(Pixel(3, 3), Blend(kSource, kDest, source, dest)))
          << "factor " << factor << (asSource ? " as source" : " as destination");
    }
  }
  // The pair that translucent polygons use most.
  device_->Clear(kDest, 1.0f);
  device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  Draw(Pixels(0, 0, 8, 8, 0.5f, kSource));
  EXPECT_TRUE(Near(Pixel(3, 3), Blend(kSource, kDest, kBlendSrcAlpha, kBlendInvSrcAlpha)));
}

// --- depth -------------------------------------------------------------------

TEST_F(GlDeviceTest, EachDepthFunctionAgainstTheClearedDepth) {
  // The expected outcome is a function of the quad's depth and the stored depth, in that order;
  // swapping the arguments would exchange less and greater.
  struct Case {
    uint32_t function;
    bool (*passes)(float, float);
  };
  const Case cases[] = {
      {kCmpNever, [](float, float) { return false; }},
      {kCmpLess, [](float z, float d) { return z < d; }},
      {kCmpEqual, [](float z, float d) { return z == d; }},
      {kCmpLessEqual, [](float z, float d) { return z <= d; }},
      {kCmpGreater, [](float z, float d) { return z > d; }},
      {kCmpNotEqual, [](float z, float d) { return z != d; }},
      {kCmpGreaterEqual, [](float z, float d) { return z >= d; }},
      {kCmpAlways, [](float, float) { return true; }},
  };
  // The fixture's SetUp turns depth testing off, so the depth tests have to turn it on themselves.
  device_->SetRenderState(kRsZEnable, 1);
  for (const Case& c : cases) {
    // One depth below, one at and one above the cleared 0.5. The three outcomes together tell the
    // eight functions apart: less passes only the first, not-equal the first and last,
    // greater-equal the last two.
    for (float z : {0.25f, 0.5f, 0.75f}) {
      // Clearing before each draw puts the depth back to 0.5, as a quad that passed may have
      // stored its own depth.
      device_->Clear(kBlack, 0.5f);
      device_->SetRenderState(kRsZFunc, c.function);
      Draw(Pixels(0, 0, 8, 8, z, 0xFFFFFFFF));
      const bool drawn = Unpack(Pixel(4, 4)).r == 255;
      EXPECT_EQ(drawn, c.passes(z, 0.5f)) << "function " << c.function << " z " << z;
    }
  }
}

TEST_F(GlDeviceTest, DepthWriteOffAndDepthTestOff) {
  device_->SetRenderState(kRsZEnable, 1);
  device_->SetRenderState(kRsZFunc, kCmpLess);
  // Z write off: a near quad leaves the depth alone, so a far one still passes.
  device_->Clear(kBlack, 1.0f);
  // Had the red quad at 0.2 stored its depth, the green one at 0.6 would fail the less test and
  // the pixel would stay red.
  device_->SetRenderState(kRsZWriteEnable, 0);
  Draw(Pixels(0, 0, 8, 8, 0.2f, 0xFFFF0000));
  device_->SetRenderState(kRsZWriteEnable, 1);
  Draw(Pixels(0, 0, 8, 8, 0.6f, 0xFF00FF00));
  EXPECT_TRUE(Near(Pixel(4, 4), {0, 255, 0, 255}));
  // Z enable off: no test and no write.
  device_->Clear(kBlack, 1.0f);
  // Green is drawn second and farther away, yet must cover red, which shows that no test takes
  // place. That nothing was stored either takes the third quad below: at 0.9 it would fail against
  // a stored 0.2 or 0.6.
  device_->SetRenderState(kRsZEnable, 0);
  Draw(Pixels(0, 0, 8, 8, 0.2f, 0xFFFF0000));
  Draw(Pixels(0, 0, 8, 8, 0.6f, 0xFF00FF00));
  EXPECT_TRUE(Near(Pixel(4, 4), {0, 255, 0, 255}));
  device_->SetRenderState(kRsZEnable, 1);
  Draw(Pixels(0, 0, 8, 8, 0.9f, 0xFF0000FF));  // the depth is still the clear's 1.0
  EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 255, 255}));
}

// Depth testing is still off from SetUp, so it is clipping to the depth range, not a failed
// comparison, that has to keep these quads off the target.
TEST_F(GlDeviceTest, DepthOutsideZeroToOneIsClipped) {
  for (float z : {-0.1f, 1.1f}) {
    device_->Clear(kBlack, 1.0f);
    Draw(Pixels(0, 0, 8, 8, z, 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 0, 255})) << "z " << z;
  }
}

// --- culling -----------------------------------------------------------------

TEST_F(GlDeviceTest, CullModesOnBothWindings) {
  // On a screen whose y grows downwards, positive area means clockwise.
  const std::vector<TestVertex> clockwise = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                             {16, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                             {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
  // Twice the signed area of the triangle, from the cross product of two of its sides. For the
  // clockwise corners it is 16 * 16 - 0 * 0 = 256. The assertion below pins the sign, since the
  // expected results rest on that winding.
  const auto area = [](const std::vector<TestVertex>& t) {
    return (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
  };
  ASSERT_GT(area(clockwise), 0.0f);
  // Exchanging two corners reverses the winding and leaves the covered pixels as they were, so the
  // culling mode alone decides whether (3, 3) is drawn.
  const std::vector<TestVertex> counterClockwise = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    uint32_t cull;
    bool clockwiseShown, counterClockwiseShown;
  };
  for (const Case& c : {Case{kCullNone, true, true}, Case{kCullCw, false, true},
                        Case{kCullCcw, true, false}}) {
    // The mode names the winding that is hidden, not the one that is kept: kCullCw drops the
    // clockwise triangle.
    device_->SetRenderState(kRsCullMode, c.cull);
    for (bool cw : {true, false}) {
      device_->Clear(kBlack, 1.0f);
      device_->DrawPrimitiveUP(Primitive::kTriangleList, 1,
                               (cw ? clockwise : counterClockwise).data(), sizeof(TestVertex));
      EXPECT_EQ(Unpack(Pixel(3, 3)).r == 255, cw ? c.clockwiseShown : c.counterClockwiseShown)
          << "cull " << c.cull << (cw ? " clockwise" : " counter-clockwise");
    }
  }
}

// --- alpha test --------------------------------------------------------------

TEST_F(GlDeviceTest, AlphaTestGreaterEqualAndGreater) {
  struct Case {
    uint32_t function, reference, alpha;
    bool drawn;
  };
  // Each pair of rows sits on both sides of a boundary: 0x7F and 0x80 for greater-or-equal, 0x80
  // and 0x81 for greater. With a reference of 0, greater drops a fully transparent pixel and keeps
  // alpha 1.
  const Case cases[] = {{kCmpGreaterEqual, 0x80, 0x7F, false}, {kCmpGreaterEqual, 0x80, 0x80, true},
                        {kCmpGreater, 0x80, 0x80, false},      {kCmpGreater, 0x80, 0x81, true},
                        {kCmpGreater, 0, 0, false},            {kCmpGreater, 0, 1, true}};
  device_->SetRenderState(kRsAlphaTestEnable, 1);
  for (const Case& c : cases) {
    device_->Clear(kBlack, 1.0f);
    device_->SetRenderState(kRsAlphaFunc, c.function);
    device_->SetRenderState(kRsAlphaRef, c.reference);
    // The case's alpha goes into the top byte over white. Blending is not turned on, so a pixel
    // that passes is written with red 255 even at alpha 1.
    Draw(Pixels(0, 0, 8, 8, 0.5f, c.alpha << 24 | 0xFFFFFF));
    EXPECT_EQ(Unpack(Pixel(4, 4)).r == 255, c.drawn)
        << "function " << c.function << " ref " << c.reference << " alpha " << c.alpha;
  }
}

// --- the texture stage -------------------------------------------------------

TEST_F(GlDeviceTest, StageZeroOperationsWithAndWithoutATexture) {
  constexpr uint32_t kTexel = 0x80C04020;
  constexpr uint32_t kDiffuse = 0x6080FF40;
  const Colour t = ToColour(kTexel), d = ToColour(kDiffuse);
  // Turns a channel from 0..1 into its 8-bit value, clamped and rounded to nearest.
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  struct Case {
    uint32_t colorOp, alphaOp;
    Colour expected;
  };
  // Colour and alpha operations are paired differently in the last two rows, so using one for both
  // would show. For red, modulate gives 192 * 128 / 255 = 96, and blending by the diffuse alpha of
  // 96/255 gives 192 * 0.376 + 128 * 0.624 = 152. The last row's alpha is 128 * 96 / 255 = 48.
  const Case cases[] = {
      {kTopSelectArg1, kTopSelectArg1, {t.r, t.g, t.b, t.a}},
      {kTopModulate, kTopSelectArg2, {t.r * d.r, t.g * d.g, t.b * d.b, d.a}},
      {kTopBlendDiffuseAlpha, kTopModulate,
       {t.r * d.a + d.r * (1 - d.a), t.g * d.a + d.g * (1 - d.a), t.b * d.a + d.b * (1 - d.a),
        t.a * d.a}},
  };
  // Four equal texels make the sampled colour independent of filtering and of the coordinates, so
  // the operation alone is measured.
  gfx::Texture* texture = MakeTexture(2, 2, std::vector<uint32_t>(4, kTexel));
  device_->SetTextureStageState(0, kTssColorArg1, kTaTexture);
  device_->SetTextureStageState(0, kTssColorArg2, kTaDiffuse);
  device_->SetTextureStageState(0, kTssAlphaArg1, kTaTexture);
  device_->SetTextureStageState(0, kTssAlphaArg2, kTaDiffuse);
  for (const Case& c : cases) {
    device_->SetTextureStageState(0, kTssColorOp, c.colorOp);
    device_->SetTextureStageState(0, kTssAlphaOp, c.alphaOp);
    for (bool textured : {true, false}) {
      // The stage operations stay set while the texture is taken away, so the untextured half
      // checks that a missing texture overrides them, even when the operation selects the texture
      // argument.
      device_->SetTexture(0, textured ? texture : nullptr);
      device_->Clear(kBlack, 1.0f);
      Draw(Pixels(0, 0, 8, 8, 0.5f, kDiffuse));
      // Without a texture the stage gives the diffuse colour and alpha.
      const Colour e = textured ? c.expected : d;
      EXPECT_TRUE(Near(Pixel(4, 4), {byte(e.r), byte(e.g), byte(e.b), byte(e.a)}))
          << "ops " << c.colorOp << "/" << c.alphaOp << (textured ? " textured" : " untextured");
    }
  }
  texture->Release();
}

// Red is 0x80 + 0xA0 = 288 and must stop at 255 instead of wrapping to 32; green is 0x80 + 0x10 =
// 0x90; blue gets nothing added. The output alpha stays 255.
TEST_F(GlDeviceTest, SpecularIsAddedAfterTheStageAndClamped) {
  for (bool enabled : {true, false}) {
    device_->SetRenderState(kRsSpecularEnable, enabled);
    device_->Clear(kBlack, 1.0f);
    Draw(Pixels(0, 0, 8, 8, 0.5f, 0xFF808080, 0x00A01000));
    EXPECT_TRUE(Near(Pixel(4, 4), enabled ? Rgba{255, 0x90, 0x80, 255} : Rgba{0x80, 0x80, 0x80, 255}));
  }
}

// Texture and diffuse have different colours, so the pixel tells which one was used: red while the
// texture is bound, green afterwards. The test never unbinds it by hand, so Release itself has to
// clear the device's binding, or the next draw would use a texture that is gone.
TEST_F(GlDeviceTest, AReleasedTextureIsUnbound) {
  gfx::Texture* texture = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFF0000));
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
  Draw(Pixels(0, 0, 8, 8, 0.5f, 0xFF00FF00));
  EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0, 255}));
  texture->Release();
  EXPECT_EQ(device_->GetTexture(), nullptr);
  Draw(Pixels(0, 0, 8, 8, 0.5f, 0xFF00FF00));
  EXPECT_TRUE(Near(Pixel(4, 4), {0, 255, 0, 255}));
}

// --- sampling ----------------------------------------------------------------

TEST_F(GlDeviceTest, AddressModesAcrossTwoRepeats) {
  // Four columns 0, 1, 2, 3 as red 0, 60, 120, 180; u runs -1 to 3 over 16 pixels.
  std::vector<uint32_t> texels(16);
  // The product is shifted into the red byte before the OR. Texel 6 lies in column 2 and gets red
  // 120. Rows are alike, so v does not affect the result.
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000 | (i % 4) * 60 << 16;
  gfx::Texture* texture = MakeTexture(4, 4, texels);
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
  struct Case {
    uint32_t mode;
    double (*fold)(double);
  };
  // Each fold brings u into 0..1 as its mode should. At the first pixel u is -0.875: wrap gives
  // 0.125, column 0; mirror first reduces it to 1.125 within its period of 2, then reflects it to
  // 0.875, column 3; clamp gives 0, column 0.
  const Case cases[] = {
      {kAddressWrap, [](double u) { return u - std::floor(u); }},
      {kAddressMirror,
       [](double u) {
         const double m = u - 2 * std::floor(u / 2);
         return m > 1 ? 2 - m : m;
       }},
      {kAddressClamp, [](double u) { return std::clamp(u, 0.0, 1.0); }},
  };
  for (const Case& c : cases) {
    device_->SetSamplerState(0, kSampAddressU, c.mode);
    device_->SetSamplerState(0, kSampAddressV, c.mode);
    device_->Clear(kBlack, 1.0f);
    // Sixteen pixels span four units of u, so one pixel steps by exactly one texel and its centre
    // falls on a texel centre. The red values can therefore be compared without a tolerance.
    Draw(Quad(-0.5f, -0.5f, 15.5f, 3.5f, 0.5f, 0xFFFFFFFF, 0, -1, 0, 3, 1));
    const std::vector<uint32_t> pixels = device_->ReadPixels();
    for (int x = 0; x < 16; ++x) {
      const double u = -1 + (x + 0.5) / 4;
      // A clamped u of 1.0 would give column 4, one past the last, so the index is held at 3. This
      // happens from x = 8 on, where u is 1.125 or more.
      const int column = std::min(3, static_cast<int>(c.fold(u) * 4));
      EXPECT_EQ(Unpack(pixels[2 * kSize + x]).r, column * 60) << "mode " << c.mode << " x " << x;
    }
  }
  texture->Release();
}

TEST_F(GlDeviceTest, PointAndLinearFiltering) {
  gfx::Texture* texture = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
  // Clamping keeps the outer pixels pure. With wrapping, the linear filter would mix the first
  // texel with the last one at the left edge, where the sample point lies before the first texel's
  // centre.
  device_->SetSamplerState(0, kSampAddressU, kAddressClamp);
  for (uint32_t filter : {kFilterPoint, kFilterLinear}) {
    device_->SetSamplerState(0, kSampMagFilter, filter);
    device_->SetSamplerState(0, kSampMinFilter, filter);
    device_->Clear(kBlack, 1.0f);
    Draw(Quad(-0.5f, -0.5f, 15.5f, 0.5f, 0.5f, 0xFFFFFFFF));
    const std::vector<uint32_t> pixels = device_->ReadPixels();
    for (int x = 0; x < 16; ++x) {
      // The two texels are eight pixels wide each. At x = 0 the position is -0.4375, clamped to
      // black; at x = 7 it is 0.4375, giving 112; at x = 8 it is 0.5625, giving 143. Point
      // filtering instead jumps from 0 to 255 between x = 7 and x = 8.
      const double s = (x + 0.5) / 16 * 2 - 0.5;  // in texels, centres at integers
      const int expected = filter == kFilterPoint ? (x < 8 ? 0 : 255)
                                                  : static_cast<int>(std::lround(std::clamp(s, 0.0, 1.0) * 255));
      EXPECT_NEAR(Unpack(pixels[x]).r, expected, 1) << "filter " << filter << " x " << x;
    }
  }
  texture->Release();
}

TEST_F(GlDeviceTest, MipFilterOnMipmappedAndOneLevelTextures) {
  // A 4 x 4 checker of black and white: its smallest level is mid grey.
  std::vector<uint32_t> checker(16);
  // Column plus row, odd or even, picks the colour: eight texels of each, whose mean is 127.5.
  // That is why the first check below expects 128 within 2.
  for (uint32_t i = 0; i < 16; ++i) checker[i] = ((i % 4) + (i / 4)) % 2 != 0 ? 0xFFFFFFFF : 0xFF000000;
  device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
  device_->SetSamplerState(0, kSampMinFilter, kFilterLinear);
  device_->SetSamplerState(0, kSampMagFilter, kFilterLinear);
  device_->SetSamplerState(0, kSampMipFilter, kFilterLinear);

  // The texture has one level of its own; the usage flag asks the device to make the smaller ones.
  gfx::Texture* mipmapped = MakeTexture(4, 4, checker, kUsageAutoGenMipmap);
  device_->SetTexture(0, mipmapped);
  Draw(Pixels(0, 0, 1, 1, 0.5f, 0xFFFFFFFF));  // 16 texels into one pixel
  EXPECT_NEAR(Unpack(Pixel(0, 0)).r, 128, 2);
  // The chain follows every unlock.
  gfx::LockedRect locked{};
  // A lock of the whole texture turns it white. If the smaller levels were not rebuilt on unlock,
  // the next draw would still read the old grey of about 128 in place of 255.
  ASSERT_TRUE(mipmapped->LockRect(&locked, nullptr));
  for (int y = 0; y < 4; ++y) std::fill_n(reinterpret_cast<uint32_t*>(locked.pBits + y * locked.iPitch), 4, 0xFFFFFFFF);
  mipmapped->UnlockRect();
  Draw(Pixels(0, 0, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Unpack(Pixel(0, 0)).r, 255);
  mipmapped->Release();

  // One level stays complete: a mip filter samples it, not black.
  gfx::Texture* single = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
  // The mip filter set above is still on. OpenGL samples a texture with missing levels as black
  // when its filter needs them, and the target is cleared to black, so white proves that the
  // single level was used.
  device_->SetTexture(0, single);
  device_->Clear(kBlack, 1.0f);
  Draw(Pixels(0, 0, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Unpack(Pixel(0, 0)).r, 255);
  single->Release();
}

TEST_F(GlDeviceTest, TheFourTextureFormats) {
  // Texel words and their channels by the formats' bit layouts, 8-bit
  // values by replicating the top bits (within one of k * 255 / max).
  struct Case {
    Format format;
    uint16_t word;
    Rgba expected;
  };
  // Expected values come from exact scaling, while hardware may replicate bits: a 5-bit 7 scales
  // to 57.6, rounded to 58, and replicates to 57. The tolerance of 1 in Near takes in both.
  auto scale = [](int value, int max) { return static_cast<int>(std::lround(value * 255.0 / max)); };
  // The fields differ within each word, so a swapped or shifted channel shows. The two A1R5G5B5
  // rows cover the alpha bit set and clear, giving 255 and 0. The A4R4G4B4 word is 0x9F3C, whose
  // digits double to alpha 0x99, red 0xFF, green 0x33 and blue 0xCC.
  const Case cases[] = {
      {Format::kA1R5G5B5, 0x8000 | 31 << 10 | 16 << 5 | 3, {255, scale(16, 31), scale(3, 31), 255}},
      {Format::kA1R5G5B5, 0x0000 | 1 << 10 | 30 << 5 | 31, {scale(1, 31), scale(30, 31), 255, 0}},
      {Format::kR5G6B5, 7 << 11 | 40 << 5 | 29, {scale(7, 31), scale(40, 63), scale(29, 31), 255}},
      {Format::kA4R4G4B4, 0x9 << 12 | 0xF << 8 | 0x3 << 4 | 0xC, {255, 0x33, 0xCC, 0x99}},
  };
  device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
  // Alpha has to come from the texture too, or the white diffuse's 255 would hide the formats' own
  // alpha.
  device_->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg1);
  for (const Case& c : cases) {
    gfx::Texture* texture = device_->CreateTexture(2, 2, 1, 0, c.format);
    ASSERT_NE(texture, nullptr);
    gfx::LockedRect locked{};
    ASSERT_TRUE(texture->LockRect(&locked, nullptr));
    // The pitch counts bytes, so the row offset is added to pBits before the cast to 16-bit
    // texels.
    for (int y = 0; y < 2; ++y) std::fill_n(reinterpret_cast<uint16_t*>(locked.pBits + y * locked.iPitch), 2, c.word);
    texture->UnlockRect();
    device_->SetTexture(0, texture);
    device_->Clear(kBlack, 1.0f);
    Draw(Pixels(0, 0, 4, 4, 0.5f, 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(1, 1), c.expected)) << "format " << static_cast<uint32_t>(c.format)
                                               << " word " << std::hex << c.word;
    texture->Release();
  }
  // A format the device doesn't take as a texture yields null, not a texture of another layout.
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, Format::kUyvy), nullptr);
}

TEST_F(GlDeviceTest, ASubRectangleLockSendsOnlyItsTexels) {
  gfx::Texture* texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF0000FF));
  // Left 1, top 2, right 3, bottom 3, with right and bottom exclusive: one row of two texels, at
  // (1, 2) and (2, 2).
  const gfx::Rect rect{1, 2, 3, 3};
  gfx::LockedRect locked{};
  ASSERT_TRUE(texture->LockRect(&locked, &rect));
  // The pitch stays that of the full row, 4 texels of 4 bytes, although the rectangle is two
  // texels wide. The pointer, however, starts at the rectangle's own first texel, so the indexes 0
  // and 1 below are columns 1 and 2.
  EXPECT_EQ(locked.iPitch, 16);
  reinterpret_cast<uint32_t*>(locked.pBits)[0] = 0xFFFF0000;
  reinterpret_cast<uint32_t*>(locked.pBits)[1] = 0xFF00FF00;
  texture->UnlockRect();
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
  // Four by four texels on four by four pixels: each pixel shows one texel, so a write that
  // spilled outside the rectangle, or landed in the wrong row, is seen at its place.
  Draw(Pixels(0, 0, 4, 4, 0.5f, 0xFFFFFFFF));
  const std::vector<uint32_t> pixels = device_->ReadPixels();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t expected = y == 2 && x == 1 ? 0xFFFF0000 : y == 2 && x == 2 ? 0xFF00FF00 : 0xFF0000FF;
      EXPECT_EQ(pixels[y * kSize + x], expected) << x << "," << y;
    }
  // The right edge of 5 lies beyond the width of 4. The lock is refused as a whole, not trimmed to
  // fit, so no unlock follows.
  const gfx::Rect outside{3, 3, 5, 4};
  EXPECT_FALSE(texture->LockRect(&locked, &outside));
  texture->Release();
}

// Only a dynamic texture keeps a copy of what it sent; another holds the
// device's storage alone, and a lock without kLockDiscard shows the texels
// the device holds, in every format's own layout.
TEST_F(GlDeviceTest, OnlyADynamicTextureKeepsItsCopyALockReadsTheDevicesTexels) {
  const std::vector<uint32_t> texels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  gfx::Texture* plain = MakeTexture(2, 2, texels);
  gfx::Texture* dynamic = MakeTexture(2, 2, texels, kUsageDynamic);
  EXPECT_EQ(plain->Pixels(), nullptr);
  ASSERT_NE(dynamic->Pixels(), nullptr);
  EXPECT_EQ(std::memcmp(dynamic->Pixels(), texels.data(), 16), 0);
  // Two by two texels of 4 bytes are 16 bytes. The dynamic texture counts them twice, once for the
  // device's storage and once for the kept copy: 32.
  EXPECT_EQ(plain->HostBytes(), 16u);  // the device's four texels
  EXPECT_EQ(dynamic->HostBytes(), 32u);
  dynamic->Release();

  gfx::LockedRect locked{};
  // This texture has no copy to lock, so the earlier texels must be read back from the device. One
  // texel is changed and the other three are drawn afterwards, which fails if the lock handed out
  // blank memory and the unlock sent it.
  ASSERT_TRUE(plain->LockRect(&locked, nullptr));
  ASSERT_EQ(locked.iPitch, 8);
  EXPECT_EQ(std::memcmp(locked.pBits, texels.data(), 16), 0);
  reinterpret_cast<uint32_t*>(locked.pBits)[3] = 0xFFFFFFFF;
  plain->UnlockRect();
  EXPECT_EQ(plain->Pixels(), nullptr);
  device_->SetTexture(0, plain);
  device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
  Draw(Pixels(0, 0, 2, 2, 0.5f, 0xFFFFFFFF));
  const std::vector<uint32_t> pixels = device_->ReadPixels();
  EXPECT_EQ(pixels[0], texels[0]);
  EXPECT_EQ(pixels[1], texels[1]);
  EXPECT_EQ(pixels[kSize], texels[2]);
  EXPECT_EQ(pixels[kSize + 1], 0xFFFFFFFFu);
  plain->Release();

  const uint16_t word = 7 << 11 | 40 << 5 | 29;
  gfx::Texture* rgb565 = device_->CreateTexture(2, 2, 1, 0, Format::kR5G6B5);
  ASSERT_NE(rgb565, nullptr);
  // A discarding lock promises nothing about the old texels, so all four are written before the
  // unlock.
  ASSERT_TRUE(rgb565->LockRect(&locked, nullptr, kLockDiscard));
  for (int y = 0; y < 2; ++y) std::fill_n(reinterpret_cast<uint16_t*>(locked.pBits + y * locked.iPitch), 2, word);
  rgb565->UnlockRect();
  // The words must come back bit for bit as 16-bit 5-6-5 texels, not widened to 32 bits by the
  // read-back.
  ASSERT_TRUE(rgb565->LockRect(&locked, nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reinterpret_cast<const uint16_t*>(locked.pBits)[i], word) << i;
  rgb565->UnlockRect();
  rgb565->Release();
}

TEST_F(GlDeviceTest, PerspectiveCorrectTextureCoordinates) {
  // Red = column of a 256-wide ramp; the right edge is four times as far.
  std::vector<uint32_t> ramp(256);
  // Red equals the column, so a pixel's red reads directly as u * 256.
  for (uint32_t i = 0; i < 256; ++i) ramp[i] = 0xFF000000 | i << 16;
  gfx::Texture* texture = MakeTexture(256, 1, ramp);
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
  constexpr float kNear = 1.0f, kFar = 0.25f;
  // The positions are in screen space already; the fourth value, 1/w, only steers how the
  // coordinates are interpolated. 0.25 on the right against 1 on the left is the "four times as
  // far".
  const std::vector<TestVertex> strip = {{-0.5f, -0.5f, 0.5f, kNear, 0xFFFFFFFF, 0, 0, 0},
                                         {63.5f, -0.5f, 0.5f, kFar, 0xFFFFFFFF, 0, 1, 0},
                                         {-0.5f, 1.5f, 0.5f, kNear, 0xFFFFFFFF, 0, 0, 1},
                                         {63.5f, 1.5f, 0.5f, kFar, 0xFFFFFFFF, 0, 1, 1}};
  Draw(strip);
  const std::vector<uint32_t> pixels = device_->ReadPixels();
  for (int x = 0; x < 64; ++x) {
    const double t = (x + 0.5) / 64;
    // u/w and 1/w run linearly across the screen, and u is their quotient. At x = 32, t is 0.508
    // and u is 0.127 / (0.492 + 0.127) = 0.205, red 52; plain linear interpolation would give 130.
    const double u = t * kFar / ((1 - t) * kNear + t * kFar);
    EXPECT_NEAR(Unpack(pixels[x]).r, std::min(255.0, std::floor(u * 256)), 1) << "x " << x;
  }
  texture->Release();
}

// --- rasterisation -----------------------------------------------------------

TEST_F(GlDeviceTest, PixelCentresLieAtIntegerCoordinates) {
  // Covers the centres 1 and 2 on both axes, not 0 or 3.
  Draw(Quad(0.5f, 0.5f, 2.5f, 2.5f, 0.5f, 0xFFFFFFFF));
  // If pixel centres lay at halves, as in OpenGL's own window coordinates, the same quad would
  // take pixels 0 and 1 by the top-left rule, so a missing half-pixel shift shows here.
  const std::vector<uint32_t> pixels = device_->ReadPixels();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Unpack(pixels[y * kSize + x]).r == 255, x >= 1 && x <= 2 && y >= 1 && y <= 2)
          << x << "," << y;
}

// Direct3D 9's rule for a pixel centre exactly on an edge: it is inside
// on a top edge (horizontal, the triangle below it) or a left edge, else
// outside. Computed here for a triangle with integer corners, so every
// tie is exact.
struct Point {
  // Integer corners keep the edge functions below free of rounding, so a result of 0 means exactly
  // on the edge.
  int x, y;
};

// Walks the three edges clockwise and rejects the pixel at the first one that leaves it out. For
// (10,10), (20,10), (10,20), the pixel (10,10) gives 0 on the top edge, 100 on the slanted one and
// 0 on the left one, so it is covered. The pixel (20,10) gives 0 on the slanted edge, which is
// neither top nor left, so it is not.
bool TopLeftCovers(Point a, Point b, Point c, int px, int py) {
  // Clockwise on a y-down screen: the interior is where every edge
  // function is positive.
  if ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) < 0) std::swap(b, c);
  const Point corners[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    const Point from = corners[k], to = corners[(k + 1) % 3];
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int edge = dx * (py - from.y) - dy * (px - from.x);
    // These two tests hold only for clockwise corners, hence the swap above: going clockwise with
    // y downwards, a top edge runs to the right and a left edge runs upwards.
    const bool top = dy == 0 && dx > 0;
    const bool left = dy < 0;
    if (edge < 0 || (edge == 0 && !top && !left)) return false;
  }
  return true;
}

TEST_F(GlDeviceTest, EdgesThroughPixelCentresFollowTheTopLeftRule) {
  constexpr int n = static_cast<int>(kSize);
  struct Shape {
    const char* name;
    std::vector<Point> triangles;  // three corners each
  };
  // Two triangles that share the diagonal from (x1, y0) to (x0, y1). It is a left edge for the
  // second and not for the first, so its pixels belong to one triangle, and the box covers [x0,
  // x1) by [y0, y1) with no gap. box(30, 30, 31, 31) is the single pixel (30, 30).
  const auto box = [](int x0, int y0, int x1, int y1) {
    return std::vector<Point>{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  // The border shapes put edges on coordinate 0, which is a pixel, and on n, which is one past the
  // last pixel. A slip of one in the rule would lose a row or column there.
  const Shape shapes[] = {
      {"inside", box(10, 10, 20, 20)},
      {"whole target", box(0, 0, n, n)},
      {"at the top border", box(5, 0, 15, 6)},
      {"at the bottom border", box(5, n - 6, 15, n)},
      {"at the left border", box(0, 5, 6, 15)},
      {"at the right border", box(n - 6, 5, n, 15)},
      {"one pixel", box(30, 30, 31, 31)},
      {"slanted edges on every side", {{20, 4}, {44, 28}, {20, 52}, {20, 4}, {20, 52}, {4, 28}}},
      {"a flat top and a flat bottom", {{8, 40}, {24, 40}, {16, 56}, {40, 56}, {56, 56}, {48, 40}}},
  };
  for (const Shape& shape : shapes) {
    for (bool clockwise : {true, false}) {
      std::vector<TestVertex> vertices;
      for (size_t k = 0; k < shape.triangles.size(); k += 3) {
        Point corner[3] = {shape.triangles[k], shape.triangles[k + 1], shape.triangles[k + 2]};
        // Reversing the winding must not change the covered pixels. SetUp turns culling off, so
        // both orders are drawn, and the expectation is still taken from the unswapped corners.
        if (!clockwise) std::swap(corner[1], corner[2]);
        for (const Point& p : corner)
          vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0.5f, 1, 0xFFFFFFFF, 0, 0, 0});
      }
      device_->Clear(kBlack, 1.0f);
      device_->DrawPrimitiveUP(Primitive::kTriangleList, static_cast<uint32_t>(vertices.size() / 3),
                               vertices.data(), sizeof(TestVertex));
      const std::vector<uint32_t> pixels = device_->ReadPixels();
      int wrong = 0;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          bool expected = false;
          // The shape covers a pixel if one of its triangles does.
          for (size_t k = 0; k < shape.triangles.size(); k += 3)
            expected = expected || TopLeftCovers(shape.triangles[k], shape.triangles[k + 1],
                                                 shape.triangles[k + 2], x, y);
          const bool drawn = Unpack(pixels[static_cast<size_t>(y) * n + x]).r == 255;
          // The counter goes up on a mismatch only, thanks to the short-circuit. The first four
          // pixels are reported one by one, the rest just counted, so a wrong rule doesn't flood
          // the log.
          if (drawn != expected && ++wrong <= 4)
            ADD_FAILURE() << shape.name << (clockwise ? ", clockwise" : ", counter-clockwise") << ": pixel "
                          << x << "," << y << (expected ? " not drawn" : " drawn");
        }
      EXPECT_EQ(wrong, 0) << shape.name << (clockwise ? ", clockwise" : ", counter-clockwise");
    }
  }
}

// Rows come back top first from the target and from the presented picture.
TEST_F(GlDeviceTest, ReadBackRowsRunTopDown) {
  // The top mark is two pixels wide and the bottom one is one pixel wide, in another colour, so a
  // picture flipped in either direction fails.
  Draw(Pixels(0, 0, 2, 1, 0.5f, 0xFFFF0000));
  Draw(Pixels(0, kSize - 1, 1, kSize, 0.5f, 0xFF00FF00));
  // The presented picture is filled by Present, so it has to come before the read-back; the target
  // must still hold the same picture after it.
  device_->Present();
  for (const std::vector<uint32_t>& pixels : {device_->ReadPixels(), device_->ReadPresented()}) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize) * kSize);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[1], 0xFFFF0000u);
    EXPECT_EQ(pixels[kSize], kBlack);
    EXPECT_EQ(pixels[static_cast<size_t>(kSize - 1) * kSize], 0xFF00FF00u);
    EXPECT_EQ(pixels[static_cast<size_t>(kSize - 1) * kSize + 1], kBlack);
  }
}

// A viewport off the origin bounds clears and draws to its rows and
// columns, counted from the top left.
TEST_F(GlDeviceTest, AViewportBoundsClearsAndDrawsFromTheTopLeft) {
  // Columns 4 to 19 and rows 8 to 13. The target isn't cleared beforehand: outside the viewport
  // the test counts on the opaque black that a new device starts with.
  device_->SetViewport({4, 8, 16, 6, 0.0f, 1.0f});
  device_->Clear(0xFFFF0000, 1.0f);
  // The quad covers rows 0 to 10 in target coordinates, not counted from the viewport's corner. So
  // rows 8 to 10 turn green, and rows 11 to 13 keep the clear's red.
  Draw(Pixels(0, 0, kSize, 11, 0.5f, 0xFF00FF00));
  const std::vector<uint32_t> pixels = device_->ReadPixels();
  for (int y = 0; y < static_cast<int>(kSize); ++y)
    for (int x = 0; x < static_cast<int>(kSize); ++x) {
      const bool inside = x >= 4 && x < 20 && y >= 8 && y < 14;
      const uint32_t expected = !inside ? kBlack : y < 11 ? 0xFF00FF00 : 0xFFFF0000;
      EXPECT_EQ(pixels[static_cast<size_t>(y) * kSize + x], expected) << x << "," << y;
    }
}

// Such a value can't serve as a 1/w for a division, so the device has to replace it. The quad must
// then appear as an ordinary one does, neither lost nor distorted.
TEST_F(GlDeviceTest, RhwNotPositiveOrNotFiniteIsTakenAsOne) {
  for (float rhw : {0.0f, -1.0f, INFINITY, NAN}) {
    device_->Clear(kBlack, 1.0f);
    std::vector<TestVertex> quad = Pixels(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    for (TestVertex& v : quad) v.rhw = rhw;
    Draw(quad);
    EXPECT_EQ(Unpack(Pixel(4, 4)).r, 255) << "rhw " << rhw;
  }
}

TEST_F(GlDeviceTest, WireframeDrawsEdgesOnly) {
  device_->SetRenderState(kRsFillMode, kFillWireframe);
  // The strip's two triangles also share a diagonal, along x + y = 22. The pixel (6, 12) checked
  // below has the sum 18, so it lies off that line as well as off the outer edges.
  Draw(Quad(2, 2, 20, 20, 0.5f, 0xFFFFFFFF));  // edges through pixel centres
  EXPECT_EQ(Unpack(Pixel(2, 10)).r, 255);
  EXPECT_EQ(Unpack(Pixel(10, 2)).r, 255);
  EXPECT_EQ(Unpack(Pixel(6, 12)).r, 0);
}

TEST_F(GlDeviceTest, ClearIgnoresTheWriteMasksAndClampsTheDepth) {
  device_->SetRenderState(kRsColorWriteEnable, 0);
  device_->SetRenderState(kRsZWriteEnable, 0);
  device_->Clear(0xFF102030, 0.25f);
  EXPECT_EQ(Pixel(0, 0), 0xFF102030u);
  // The colour mask has to be opened again before the next draw, or the quad would leave the pixel
  // alone whether or not it passed the depth test. Depth writes stay off to the end, so the stored
  // depth is what the last clear put there.
  device_->SetRenderState(kRsColorWriteEnable, kColorWriteAll);
  device_->SetRenderState(kRsZEnable, 1);
  device_->SetRenderState(kRsZFunc, kCmpLess);
  Draw(Pixels(0, 0, 8, 8, 0.3f, 0xFFFFFFFF));  // behind 0.25
  EXPECT_EQ(Pixel(4, 4), 0xFF102030u);
  // NaN clears to 0 and 2.0 to 1: only the second lets a quad through.
  for (auto [depth, drawn] : {std::pair{NAN, false}, std::pair{2.0f, true}}) {
    // With depth 0 the less test fails for a quad at 0.99; with 2.0 held to 1 it passes.
    device_->Clear(kBlack, depth);
    Draw(Pixels(0, 0, 8, 8, 0.99f, 0xFFFFFFFF));
    EXPECT_EQ(Unpack(Pixel(4, 4)).r == 255, drawn) << "depth " << depth;
  }
}

TEST_F(GlDeviceTest, ColorWriteMask) {
  // The clear ignores the mask and sets all channels to 0. The white quad then writes red and
  // blue, so green and alpha keep their 0: 0x00FF00FF.
  device_->SetRenderState(kRsColorWriteEnable, 1 | 4);  // red and blue
  device_->Clear(0x00000000, 1.0f);
  Draw(Pixels(0, 0, 8, 8, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Pixel(4, 4), 0x00FF00FFu);
}

// --- vertex buffers ----------------------------------------------------------

TEST_F(GlDeviceTest, StreamOffsetAndNoOverwriteLocks) {
  // Room for 64 vertices of 32 bytes each, 2048 bytes. Lock offsets and stream offsets below are
  // in bytes, while the start of a draw is counted in vertices.
  gfx::VertexBuffer* buffer = device_->CreateVertexBuffer(64 * sizeof(TestVertex));
  ASSERT_NE(buffer, nullptr);
  const std::vector<TestVertex> red = Pixels(0, 0, 8, 8, 0.5f, 0xFFFF0000);
  const std::vector<TestVertex> green = Pixels(8, 0, 16, 8, 0.5f, 0xFF00FF00);
  void* first = buffer->Lock(0, 4 * sizeof(TestVertex), kLockDiscard | kLockNoSysLock);
  ASSERT_NE(first, nullptr);
  std::memcpy(first, red.data(), 4 * sizeof(TestVertex));
  buffer->Unlock();
  // A later window, written without overwriting: the first quad stays.
  void* second = buffer->Lock(10 * sizeof(TestVertex), 4 * sizeof(TestVertex), kLockNoOverwrite | kLockNoSysLock);
  ASSERT_NE(second, nullptr);
  std::memcpy(second, green.data(), 4 * sizeof(TestVertex));
  buffer->Unlock();

  device_->SetStreamSource(buffer, 0, sizeof(TestVertex));
  device_->DrawPrimitive(Primitive::kTriangleStrip, 0, 2);
  // The ring's way: a byte offset to the window, vertices counted from it.
  device_->SetStreamSource(buffer, 8 * sizeof(TestVertex), sizeof(TestVertex));
  // The window begins at vertex 8 and the draw starts 2 further on, at vertex 10, where the green
  // quad was written. Leaving out either number would read vertices that this test has not set.
  device_->DrawPrimitive(Primitive::kTriangleStrip, 2, 2);
  EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(Pixel(12, 4), {0, 255, 0, 255}));
  // A draw past the buffer's end is dropped.
  device_->SetStreamSource(buffer, 62 * sizeof(TestVertex), sizeof(TestVertex));
  // Two triangles of a strip need four vertices, and from vertex 62 only two are left.
  device_->DrawPrimitive(Primitive::kTriangleStrip, 0, 2);
  // Vertices 60 to 67 would run past the last one, 63, so the lock gives null.
  EXPECT_EQ(buffer->Lock(60 * sizeof(TestVertex), 8 * sizeof(TestVertex), 0), nullptr);
  buffer->Release();
}

TEST_F(GlDeviceTest, TriangleListsFromAStream) {
  const std::vector<TestVertex> strip = Pixels(0, 0, 8, 8, 0.5f, 0xFF0000FF);
  // The strip's two triangles written out as a list of six corners. Taking the second as 3, 2, 1
  // gives it the same winding as the first.
  const std::vector<TestVertex> list = {strip[0], strip[1], strip[2], strip[3], strip[2], strip[1]};
  gfx::VertexBuffer* buffer = device_->CreateVertexBuffer(static_cast<uint32_t>(list.size() * sizeof(TestVertex)));
  // A size of 0 stands for the whole buffer, here 6 * 32 = 192 bytes, which the copy then fills
  // completely.
  std::memcpy(buffer->Lock(0, 0, kLockDiscard), list.data(), list.size() * sizeof(TestVertex));
  buffer->Unlock();
  device_->SetStreamSource(buffer, 0, sizeof(TestVertex));
  device_->DrawPrimitive(Primitive::kTriangleList, 0, 2);
  // Both pixels lie on the shared diagonal, x + y = 7, so a seam between the two triangles would
  // show here.
  EXPECT_TRUE(Near(Pixel(1, 6), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(Pixel(6, 1), {0, 0, 255, 255}));
  buffer->Release();
}

TEST(GlDeviceLifetime, TexturesAndBuffersReleasedAfterTheDeviceOnlyFreeMemory) {
  auto device = gfx::CreateGlDevice(gfx::CreateOffscreenContext(), 16, 16);
  ASSERT_NE(device, nullptr);
  gfx::Texture* texture = device->CreateTexture(8, 8, 1, 0, Format::kR5G6B5);
  gfx::VertexBuffer* buffer = device->CreateVertexBuffer(256);
  device->SetTexture(0, texture);
  // The device goes first, with the texture still bound and both objects unreleased. The later
  // Release calls must therefore not reach back to the device or its context.
  device.reset();
  texture->Release();
  buffer->Release();
  // A new device after the last one terminated the display still works.
  auto again = gfx::CreateGlDevice(gfx::CreateOffscreenContext(), 16, 16);
  ASSERT_NE(again, nullptr);
  again->Clear(0xFF00FF00, 1.0f);
  EXPECT_EQ(again->ReadPixels()[0], 0xFF00FF00u);
}

}  // namespace
