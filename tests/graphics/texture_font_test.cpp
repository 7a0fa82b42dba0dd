// The statistics font: its atlas, its layout and batches on the recording
// device, and its pixels on llvmpipe.
#include "graphics/texture_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/gfx/recording_device.h"

namespace {

std::vector<GlyphVertex> Vertices(const gfx::RecordedDraw& draw) {
  std::vector<GlyphVertex> vertices(draw.uVertexCount);
  std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(GlyphVertex));
  return vertices;
}

// Draws are joined in the order recorded, so glyph n of a string starts at vertex 6n wherever the
// batches are split.
std::vector<GlyphVertex> AllVertices(const gfx::RecordingDevice& device) {
  std::vector<GlyphVertex> all;
  for (const gfx::RecordedDraw& draw : device.draws) {
    const std::vector<GlyphVertex> some = Vertices(draw);
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

class TextureFontTest : public ::testing::Test {
 protected:
  // CreateAtlas comes first, then Restore, and both come before any drawing. A failed assertion
  // here makes GoogleTest skip the test body, so the tests use pAtlas without a null check.
  void SetUp() override {
    ASSERT_EQ(font_.CreateAtlas(&device_), kFontOk);
    font_.Restore();
    ASSERT_NE(font_.pAtlas, nullptr);
  }

  // Declared before font_, so it is destroyed after the font that was given its address.
  gfx::RecordingDevice device_;
  TextureFont font_{"Arial", 8, 0};
};

TEST_F(TextureFontTest, AtlasInvariants) {
  EXPECT_EQ(font_.fTextScale, 1.0f);
  EXPECT_EQ(font_.pAtlas->GetFormat(), gfx::Format::kA4R4G4B4);
  EXPECT_EQ(font_.pAtlas->Width(), font_.uAtlasWidth);
  // Rectangle a belongs to character 32 + a, from the space up to 126, in texture coordinates from
  // 0 to 1.
  for (uint32_t a = 0; a < 95; ++a) {
    const GlyphRect& r = font_.aGlyphRect[a];
    EXPECT_GE(r.left, 0.0f);
    EXPECT_GE(r.top, 0.0f);
    EXPECT_LE(r.right, 1.0f);
    EXPECT_LE(r.bottom, 1.0f);
    EXPECT_LT(r.left, r.right);
    EXPECT_LT(r.top, r.bottom);
    for (uint32_t b = a + 1; b < 95; ++b) {
      const GlyphRect& s = font_.aGlyphRect[b];
      const bool apart = r.right <= s.left || s.right <= r.left || r.bottom <= s.top || s.bottom <= r.top;
      EXPECT_TRUE(apart) << "characters " << a + 32 << " and " << b + 32 << " overlap";
    }
  }
}

TEST_F(TextureFontTest, AtlasTexelsAreWhiteWithFourBitAlpha) {
  const auto* texels = reinterpret_cast<const uint16_t*>(font_.pAtlas->Pixels());
  uint32_t covered = 0, full = 0;
  for (uint32_t i = 0; i < font_.uAtlasWidth * font_.uAtlasHeight; ++i) {
    const uint16_t t = texels[i];
    // A texel of 0x7FFF is valid and 0x0FFF is not: where alpha is 0 the colour bits must be 0
    // too.
    ASSERT_TRUE(t == 0 || ((t & 0x0FFF) == 0x0FFF && (t >> 12) > 0)) << std::hex << t;
    covered += t != 0;
    full += (t >> 12) == 15;
  }
  // The loop above would accept an atlas of nothing but zeros; these lower bounds rule that out.
  EXPECT_GT(covered, 200u);
  EXPECT_GT(full, 50u);
}

TEST_F(TextureFontTest, AtlasScaledDownToTheMaximumTextureWidth) {
  gfx::RecordingDevice small;
  small.uMaxTexture = 64;
  TextureFont font("Arial", 8, 0);
  ASSERT_EQ(font.CreateAtlas(&small), kFontOk);
  EXPECT_EQ(font.uAtlasWidth, 64u);
  EXPECT_LT(font.fTextScale, 1.0f);
  EXPECT_EQ(font.PaintGlyphs(font.CreateGdiFont().get(), nullptr), kFontOk);
}

TEST_F(TextureFontTest, ANewlineStartsTheNextLineAtTheGivenX) {
  ASSERT_EQ(font_.DrawText2D(30, 40, 0xFFFFFFFF, "AB\nA", 0), 0u);
  const std::vector<GlyphVertex> v = AllVertices(device_);
  // Three visible glyphs make three quads of 6 vertices and the newline adds none, so the second A
  // starts at vertex 12.
  ASSERT_EQ(v.size(), 18u);
  const GlyphRect& blank = font_.aGlyphRect[0];
  const float line = (blank.bottom - blank.top) * font_.uAtlasHeight;
  // Vertex 1 of each quad is its top-left corner.
  EXPECT_FLOAT_EQ(v[12 + 1].x, v[1].x);
  EXPECT_FLOAT_EQ(v[12 + 1].y, v[1].y + line);
  // The quad starts one spacing to the left of the given x. The half pixel is the Direct3D 9
  // offset that lines texel centres up with pixel centres.
  EXPECT_FLOAT_EQ(v[1].x, 30 - static_cast<float>(font_.uSpacing) - 0.5f);
  EXPECT_FLOAT_EQ(v[1].y, 40 - 0.5f);
  EXPECT_GT(v[6 + 1].x, v[1].x);
}

TEST_F(TextureFontTest, ThreeHundredCharactersInBatchesOfAtMostFiftyGlyphs) {
  const std::string text(300, 'W');
  ASSERT_EQ(font_.DrawText2D(0, 0, 0xFFFFFFFF, text.c_str(), 0), 0u);
  uint32_t vertices = 0;
  for (const gfx::RecordedDraw& draw : device_.draws) {
    EXPECT_EQ(draw.type, gfx::Primitive::kTriangleList);
    // Fifty glyphs of 6 vertices make 300, so the 1800 vertices of this text need at least 6
    // draws.
    EXPECT_LE(draw.uVertexCount, 300u);
    EXPECT_TRUE(draw.bFromBuffer);
    vertices += draw.uVertexCount;
  }
  EXPECT_EQ(vertices, 300u * 6);
  // Every glyph once, left to right.
  const std::vector<GlyphVertex> v = AllVertices(device_);
  // Comparing over the joined list also covers the batch edges, such as glyphs 49 and 50 when a
  // batch is full.
  for (size_t glyph = 1; glyph < 300; ++glyph) EXPECT_GT(v[glyph * 6 + 1].x, v[(glyph - 1) * 6 + 1].x);
}

TEST_F(TextureFontTest, DrawsWithItsStatesAndRestoresTheCallers) {
  gfx::Texture* mine = device_.CreateTexture(8, 8, 1, 0, gfx::Format::kR5G6B5);
  device_.SetTexture(0, mine);
  // Culling, alpha test, depth, source blend, colour operation and mip filter get values other
  // than those the font draws with, so a state it fails to restore shows in the comparison.
  device_.SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
  device_.SetRenderState(gfx::kRsAlphaTestEnable, 0);
  device_.SetRenderState(gfx::kRsZEnable, 1);
  device_.SetRenderState(gfx::kRsSrcBlend, gfx::kBlendDestColor);
  device_.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
  device_.SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterLinear);
  device_.SetSamplerState(0, gfx::kSampMipFilter, gfx::kFilterLinear);
  // This must be a copy, since a reference to the device's record would follow the later changes.
  const gfx::StateRecord before = device_.State();

  ASSERT_EQ(font_.DrawText2D(0, 0, 0xFF00FF00, "Hi", kTextFiltered), 0u);
  ASSERT_EQ(device_.draws.size(), 1u);
  const gfx::StateRecord& during = device_.draws[0].state;
  EXPECT_EQ(during.pTexture, font_.pAtlas);
  EXPECT_EQ(during.uFvf, gfx::kFvfQuadVertex);
  EXPECT_EQ(during.aRender[gfx::kRsZEnable], 0u);
  EXPECT_EQ(during.aRender[gfx::kRsAlphaBlendEnable], 1u);
  EXPECT_EQ(during.aRender[gfx::kRsSrcBlend], gfx::kBlendSrcAlpha);
  EXPECT_EQ(during.aRender[gfx::kRsDestBlend], gfx::kBlendInvSrcAlpha);
  EXPECT_EQ(during.aRender[gfx::kRsAlphaTestEnable], 1u);
  EXPECT_EQ(during.aRender[gfx::kRsAlphaFunc], gfx::kCmpGreaterEqual);
  // The lowest nonzero atlas alpha, 1 of 15, is 17 of 255 and passes against 8 when the text
  // colour is opaque, while alpha 0 is discarded.
  EXPECT_EQ(during.aRender[gfx::kRsAlphaRef], 8u);
  EXPECT_EQ(during.aRender[gfx::kRsCullMode], gfx::kCullCcw);
  EXPECT_EQ(during.aStage[0][gfx::kTssColorOp], gfx::kTopModulate);
  EXPECT_EQ(during.aStage[0][gfx::kTssAlphaOp], gfx::kTopModulate);
  EXPECT_EQ(during.aStage[1][gfx::kTssColorOp], gfx::kTopDisable);
  EXPECT_EQ(during.aSampler[0][gfx::kSampMinFilter], gfx::kFilterLinear);  // flag 8
  EXPECT_EQ(during.aSampler[0][gfx::kSampMipFilter], gfx::kFilterNone);

  const gfx::StateRecord& after = device_.State();
  // Whole arrays are compared, so a state the font changes is caught even if this test did not set
  // it.
  EXPECT_EQ(std::memcmp(after.aRender, before.aRender, sizeof before.aRender), 0);
  EXPECT_EQ(std::memcmp(after.aStage, before.aStage, sizeof before.aStage), 0);
  EXPECT_EQ(std::memcmp(after.aSampler, before.aSampler, sizeof before.aSampler), 0);
  EXPECT_EQ(after.pTexture, mine);
  mine->Release();
}

// The bytes cover 127, a value that is negative where char is signed, and a control character
// below the space. The later literal is split before its last A because a hex escape takes in the
// hex digits after it, and \xC8A would be one character.
TEST_F(TextureFontTest, CharactersFrom127UpDrawNothing) {
  ASSERT_EQ(font_.DrawText2D(0, 0, 0xFFFFFFFF, "\x7F\xC8\x01", 0), 0u);
  EXPECT_TRUE(AllVertices(device_).empty());
  // Nor do they move the pen.
  font_.DrawText2D(0, 0, 0xFFFFFFFF, "A\x7F\xC8" "A", 0);
  const std::vector<GlyphVertex> skipped = AllVertices(device_);
  device_.draws.clear();
  font_.DrawText2D(0, 0, 0xFFFFFFFF, "AA", 0);
  const std::vector<GlyphVertex> plain = AllVertices(device_);
  ASSERT_EQ(skipped.size(), plain.size());
  EXPECT_FLOAT_EQ(skipped[7].x, plain[7].x);
}

TEST(TextureFontWithoutAFont, NoAtlasAndNothingDrawn) {
  gfx::RecordingDevice device;
  TextureFont font("Arial", 0, 0);  // no character height: no font
  EXPECT_EQ(font.CreateAtlas(&device), kFontFail);
  // Restore after a failed CreateAtlas must leave pAtlas null, and drawing then reports kFontFail
  // instead of 0.
  font.Restore();
  EXPECT_EQ(font.pAtlas, nullptr);
  EXPECT_EQ(font.DrawText2D(0, 0, 0xFFFFFFFF, "text", 0), kFontFail);
  EXPECT_TRUE(device.draws.empty());
}

TEST(TextureFontPixels, CoveredPixelsInTheTextColourNoneOutsideTheGlyphBoxes) {
  auto device = gfx::CreateGlDevice(gfx::CreateOffscreenContext(), 200, 40);
  ASSERT_NE(device, nullptr);
  TextureFont font("Arial", 8, 0);
  ASSERT_EQ(font.CreateAtlas(device.get()), kFontOk);
  font.Restore();
  // Over black, the green channel equals the blended alpha, so the expected value can be computed
  // from the atlas alone.
  device->Clear(0xFF000000, 1.0f);
  const char* text = "Velorund: 59.94/60";
  constexpr float kX = 10, kY = 12;
  ASSERT_EQ(font.DrawText2D(kX, kY, 0xFF00FF00, text, 0), 0u);
  const std::vector<uint32_t> pixels = device->ReadPixels();
  // The atlas as the device holds it: the texture keeps no copy of its own.
  EXPECT_EQ(font.pAtlas->Pixels(), nullptr);
  gfx::LockedRect locked{};
  ASSERT_TRUE(font.pAtlas->LockRect(&locked, nullptr));
  ASSERT_EQ(locked.iPitch, static_cast<int32_t>(font.uAtlasWidth * 2));
  const auto* first = reinterpret_cast<const uint16_t*>(locked.pBits);
  // The texels are copied out because pBits must not be used after UnlockRect. One straight copy
  // is enough because the pitch was just checked to have no padding.
  const std::vector<uint16_t> texels(first, first + size_t{font.uAtlasWidth} * font.uAtlasHeight);
  font.pAtlas->UnlockRect();
  const uint16_t* atlas = texels.data();

  // Expected picture: each glyph box copies its atlas texels 1:1; alpha a of
  // 15 gives the colour exactly, a above 0 blends a / 15 of it, 0 nothing.
  std::vector<int> expected(pixels.size(), 0);
  std::vector<bool> inBox(pixels.size(), false);
  float x = kX - font.uSpacing;
  for (const char* p = text; *p != '\0'; ++p) {
    const GlyphRect& r = font.aGlyphRect[*p - 32];
    const int w = static_cast<int>(std::lround((r.right - r.left) * font.uAtlasWidth));
    const int h = static_cast<int>(std::lround((r.bottom - r.top) * font.uAtlasHeight));
    const int u0 = static_cast<int>(std::lround(r.left * font.uAtlasWidth));
    const int v0 = static_cast<int>(std::lround(r.top * font.uAtlasHeight));
    // A space adds no pixels to the expected picture but still advances x.
    if (*p != ' ') {
      for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
          const size_t i = static_cast<size_t>(kY + dy) * 200 + static_cast<size_t>(x + dx);
          const int a = atlas[(v0 + dy) * font.uAtlasWidth + u0 + dx] >> 12;
          inBox[i] = true;
          // This is a * 17 in integer arithmetic: a = 8 gives 2047 / 15 = 136. The advance below
          // is the width less two spacings, so neighbouring boxes overlap by that much, and the
          // larger value is kept where they do.
          expected[i] = std::max(expected[i], (255 * a + 7) / 15);
        }
    }
    x += w - 2.0f * font.uSpacing;
  }
  uint32_t exact = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const int red = (pixels[i] >> 16) & 0xFF, green = (pixels[i] >> 8) & 0xFF, blue = pixels[i] & 0xFF;
    ASSERT_EQ(red, 0);
    ASSERT_EQ(blue, 0);
    if (!inBox[i]) {
      ASSERT_EQ(green, 0) << "outside the glyph boxes at " << i % 200 << "," << i / 200;
    } else {
      ASSERT_NEAR(green, expected[i], 1) << "at " << i % 200 << "," << i / 200;
      exact += expected[i] == 255 && green == 255;
    }
  }
  // An atlas without coverage would make both pictures black and equal, so a minimum of fully
  // covered pixels is required.
  EXPECT_GT(exact, 20u);
}

}  // namespace
