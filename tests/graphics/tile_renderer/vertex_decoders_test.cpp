// The decoders' fields from hand-built words, the header's choice of
// decoder, and the colour packing.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tile_renderer_fixture.h"

namespace tile_test {
namespace {

using R = TileRenderer;

// Parameter blocks hold raw 32-bit words, so a float goes in as its bit pattern: F(1.0f) is
// 0x3F800000.
uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(PackColorTest, ClampsScalesAndTruncatesEachComponent) {
  struct Case {
    float r, g, b, a;
    uint32_t argb;
  };
  // The fourth row sits at the edges of truncation: 0.0039 * 255 is 0.99 and gives 0, 0.004 * 255
  // is 1.02 and gives 1, and 0.9961 * 255 is just over 254 and gives 0xFE. Infinities clamp like
  // other values out of range, and NaN of either sign becomes 0.
  const Case cases[] = {
      {0, 0, 0, 0, 0x00000000},
      {1, 1, 1, 1, 0xFFFFFFFF},
      // 127.5, 63.75, 191.25: truncated, not rounded.
      {0.5f, 0.25f, 0.75f, 1, 0xFF7F3FBF},
      {0.999f, 0.0039f, 0.004f, 0.9961f, 0xFEFE0001},
      {2, -1, 1e30f, -kInf, 0x00FF00FF},
      {kInf, kNaN, -kNaN, kNaN, 0x00FF0000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(R::PackColor(c.r, c.g, c.b, c.a), c.argb) << c.r << " " << c.g << " " << c.b << " " << c.a;
}

// Each decoder writes only its own fields: the rest of the vertex keeps a
// sentinel.
constexpr float kKeptUv = -7.0f;
constexpr uint32_t kKeptColor = 0xDEADBEEF;

struct DecoderCase {
  const char* name;
  VertexDecoder decoder;
  TaParam first;
  TaParam second;  // all zero for 32-byte formats
  // Also decides the state expected after the first block: kParamSecondHalf when true, kParamNew
  // when false.
  bool twoBlocks;
  float u, v;
  uint32_t diffuse, specular;
};

// Face colour (R, G, B, A) 1, 0.5, 0.25, 1 times 0.5 and offset face
// 1, 1, 0, 1 times 0.25.
constexpr uint32_t kFaceHalf = 0x7F7F3F1F;
// Alpha is scaled along with the colour: 1 * 0.25 * 255 is 63.75, truncated to 0x3F, while the
// face's blue of 0 stays 0.
constexpr uint32_t kOffsetQuarter = 0x3F3F3F00;

// Words 1 to 3 are the position 10, 20, 0.5 that the loop expects back from every decoder; words 4
// to 7 change meaning with the format.
TaParam Block(uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7) {
  return {{0xE0000000, F(10.0f), F(20.0f), F(0.5f), w4, w5, w6, w7}};
}

// 0x3F80 is 1.0 and 0xBF00 is -0.5 as upper halves.
constexpr uint32_t kUv16 = 0x3F80BF00;

// Second block of a textured float vertex: base A, R, G, B and offset A, R,
// G, B.
const TaParam kFloatColors = {{F(1.0f), F(0.5f), F(2.0f), F(-1.0f), F(0.5f), F(0.0f), F(0.25f), F(1.0f)}};
// Alpha 1 gives FF, red 0.5 gives 7F, green 2 clamps to FF and blue -1 clamps to 00.
constexpr uint32_t kFloatBase = 0xFF7FFF00;
constexpr uint32_t kFloatOffset = 0x7F003FFF;

TEST_F(TileRendererTest, EachDecoderFillsItsFieldsFromTheWords) {
  const float face[4] = {1.0f, 0.5f, 0.25f, 1.0f};
  const float offset[4] = {1.0f, 1.0f, 0.0f, 1.0f};
  // Intensity decoders multiply these statics by the vertex's intensities. The arrays run R, G, B,
  // A, unlike float colours in a block, which put alpha first.
  std::memcpy(R::aFaceColor, face, sizeof face);
  std::memcpy(R::aFaceOffsetColor, offset, sizeof offset);
  const TaParam packed = Block(F(1.25f), F(0.75f), 0x80402010, 0x11223344);
  // With 16-bit coordinates word 4 holds both u and v. Word 5 is a stray value, so a decoder that
  // took v from it would miss the expected -0.5.
  const TaParam packedUv16 = Block(kUv16, 0x12345678, 0x80402010, 0x11223344);
  const TaParam intensity = Block(F(1.25f), F(0.75f), F(0.5f), F(0.25f));
  const TaParam intensityUv16 = Block(kUv16, 0x12345678, F(0.5f), F(0.25f));
  // Second block for the two-volume formats. The expected values all come from the first block, so
  // if any of these words reached the vertex a check below would fail.
  const TaParam junk = {{0xFFFFFFFF, 1, 2, 3, 4, 5, 6, 7}};
  const DecoderCase cases[] = {
      {"packed", R::DecodePackedVertex, packed, {}, false, kKeptUv, kKeptUv, 0x80402010, kKeptColor},
      {"packed textured", R::DecodePackedTexturedVertex, packed, {}, false, 1.25f, 0.75f, 0x80402010,
       0x11223344},
      {"packed textured uv16", R::DecodePackedTexturedVertexUv16, packedUv16, {}, false, 1.0f, -0.5f,
       0x80402010, 0x11223344},
      {"packed two volumes", R::DecodePackedTwoVolumeVertex, packed, junk, true, 1.25f, 0.75f, 0x80402010,
       0x11223344},
      {"packed two volumes uv16", R::DecodePackedTwoVolumeVertexUv16, packedUv16, junk, true, 1.0f, -0.5f,
       0x80402010, 0x11223344},
      {"float", R::DecodeFloatVertex, Block(F(0.5f), F(1.0f), F(0.25f), F(-3.0f)), {}, false, kKeptUv,
       kKeptUv, 0x7FFF3F00, kKeptColor},
      {"float textured", R::DecodeFloatTexturedVertex, Block(F(1.25f), F(0.75f), 9, 9), kFloatColors, true,
       1.25f, 0.75f, kFloatBase, kFloatOffset},
      {"float textured uv16", R::DecodeFloatTexturedVertexUv16, Block(kUv16, 9, 9, 9), kFloatColors, true,
       1.0f, -0.5f, kFloatBase, kFloatOffset},
      {"intensity", R::DecodeIntensityVertex, intensity, {}, false, kKeptUv, kKeptUv, kFaceHalf, kKeptColor},
      {"intensity textured", R::DecodeIntensityTexturedVertex, intensity, {}, false, 1.25f, 0.75f, kFaceHalf,
       kOffsetQuarter},
      {"intensity textured uv16", R::DecodeIntensityTexturedVertexUv16, intensityUv16, {}, false, 1.0f, -0.5f,
       kFaceHalf, kOffsetQuarter},
      {"intensity two volumes", R::DecodeIntensityTwoVolumeVertex, intensity, junk, true, 1.25f, 0.75f,
       kFaceHalf, kOffsetQuarter},
      {"intensity two volumes uv16", R::DecodeIntensityTwoVolumeVertexUv16, intensityUv16, junk, true, 1.0f,
       -0.5f, kFaceHalf, kOffsetQuarter},
  };
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The values differ from what the blocks supply, so an untouched field can be told from a
    // decoded one.
    ScreenVertex v = {-1, -1, -1, -9, kKeptColor, kKeptColor, kKeptUv, kKeptUv};
    R::uParamState = R::kParamNew;
    c.decoder(c.first, v);
    if (c.twoBlocks) {
      // ASSERT, because without the change of state the next call would take the second block for
      // a new vertex and the later failures would mislead.
      ASSERT_EQ(R::uParamState, R::kParamSecondHalf);
      c.decoder(c.second, v);
    } else {
      EXPECT_EQ(R::uParamState, R::kParamNew);
    }
    EXPECT_EQ(v.x, 10.0f);
    EXPECT_EQ(v.y, 20.0f);
    EXPECT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.rhw, -9.0f) << "rhw is the list's to set";
    EXPECT_EQ(v.u, c.u);
    EXPECT_EQ(v.v, c.v);
    EXPECT_EQ(v.uDiffuse, c.diffuse) << std::hex << v.uDiffuse;
    EXPECT_EQ(v.uSpecular, c.specular) << std::hex << v.uSpecular;
  }
}

TEST_F(TileRendererTest, TheSecondHalfOfAFloatVertexLeavesItsPositionAlone) {
  ScreenVertex v{};
  R::DecodeFloatTexturedVertex(Block(F(1.25f), F(0.75f), 0, 0), v);
  // A second block whose words 1-3 would be a position if misread.
  R::DecodeFloatTexturedVertex(kFloatColors, v);
  // Words 1 to 3 of kFloatColors are 0.5, 2 and -1, so a misread would turn x from 10 into 0.5.
  EXPECT_EQ(v.x, 10.0f);
  EXPECT_EQ(v.y, 20.0f);
  EXPECT_EQ(v.z, 0.5f);
}

TEST_F(TileRendererTest, AHeaderChoosesItsDecoderByColourTexturingUvAndVolumes) {
  struct Case {
    ta_blocks::PolygonMode mode;
    VertexDecoder decoder;
  };
  using M = ta_blocks::PolygonMode;
  // Two volumes change the decoder only for textured packed and intensity vertices; float colours
  // and untextured packed ones keep the single-volume decoder. Colour types 2 and 3 share the
  // intensity decoders, since they differ in where the face colour comes from and not in the
  // vertex layout.
  const Case cases[] = {
      {M{.colorType = 0}, R::DecodePackedVertex},
      {M{.colorType = 0, .twoVolumes = true}, R::DecodePackedVertex},
      {M{.colorType = 0, .textured = true}, R::DecodePackedTexturedVertex},
      {M{.colorType = 0, .textured = true, .uv16 = true}, R::DecodePackedTexturedVertexUv16},
      {M{.colorType = 0, .textured = true, .twoVolumes = true}, R::DecodePackedTwoVolumeVertex},
      {M{.colorType = 0, .textured = true, .uv16 = true, .twoVolumes = true}, R::DecodePackedTwoVolumeVertexUv16},
      {M{.colorType = 1}, R::DecodeFloatVertex},
      {M{.colorType = 1, .textured = true}, R::DecodeFloatTexturedVertex},
      {M{.colorType = 1, .textured = true, .uv16 = true}, R::DecodeFloatTexturedVertexUv16},
      {M{.colorType = 1, .textured = true, .twoVolumes = true}, R::DecodeFloatTexturedVertex},
      {M{.colorType = 1, .textured = true, .uv16 = true, .twoVolumes = true}, R::DecodeFloatTexturedVertexUv16},
      {M{.colorType = 2}, R::DecodeIntensityVertex},
      {M{.colorType = 3, .textured = true}, R::DecodeIntensityTexturedVertex},
      {M{.colorType = 2, .textured = true, .uv16 = true}, R::DecodeIntensityTexturedVertexUv16},
      {M{.colorType = 3, .textured = true, .twoVolumes = true}, R::DecodeIntensityTwoVolumeVertex},
      {M{.colorType = 3, .textured = true, .uv16 = true, .twoVolumes = true},
       R::DecodeIntensityTwoVolumeVertexUv16},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    // A header can move the state on, as the next test shows, so each case starts from kParamNew.
    R::uParamState = R::kParamNew;
    R::SelectVertexDecoder(TaParam{{ta_blocks::Pcw(ta_blocks::kPolygon, cases[k].mode)}});
    EXPECT_EQ(R::pfnDecodeVertex, cases[k].decoder) << "case " << k;
  }
}

// Colour type 2 brings its own face colour. It is read at once from words 4 to 7 unless an offset
// colour or a second volume is present, in which case the header waits for another block. Type 3
// reuses the face colour already loaded and never waits here, even with an offset.
TEST_F(TileRendererTest, AnIntensityHeaderLoadsItsFaceColourOrWaitsForItsSecondHalf) {
  using M = ta_blocks::PolygonMode;
  struct Case {
    M mode;
    uint32_t state;
    float faceR;  // what the face colour's red is afterwards
  };
  const Case cases[] = {
      {M{.colorType = 2}, R::kParamNew, 0.5f},
      {M{.colorType = 2, .offset = true}, R::kParamIntensityHeader, 0.125f},
      {M{.colorType = 2, .textured = true, .twoVolumes = true}, R::kParamIntensityHeader, 0.125f},
      {M{.colorType = 3}, R::kParamNew, 0.125f},
      {M{.colorType = 3, .offset = true}, R::kParamNew, 0.125f},
  };
  for (const Case& c : cases) {
    // 0.125 matches none of the colour words passed below, so finding it afterwards proves that
    // the header loaded nothing.
    R::aFaceColor[0] = 0.125f;
    R::uParamState = R::kParamNew;
    R::SelectVertexDecoder(
        TaParam{{ta_blocks::Pcw(ta_blocks::kPolygon, c.mode), 0, 0, 0, F(1.0f), F(0.5f), F(0.25f), F(0.75f)}});
    EXPECT_EQ(R::uParamState, c.state) << "colour type " << c.mode.colorType << " offset " << c.mode.offset;
    EXPECT_EQ(R::aFaceColor[0], c.faceR);
    // Only a loaded colour has its other components checked. Words 5 to 7 land in elements 0 to 2
    // and word 4 in element 3, so a straight copy of the four words would fail.
    if (c.faceR == 0.5f) {
      EXPECT_EQ(R::aFaceColor[1], 0.25f);
      EXPECT_EQ(R::aFaceColor[2], 0.75f);
      EXPECT_EQ(R::aFaceColor[3], 1.0f) << "alpha is word 4";
    }
  }
}

// The first block carries all of A and B but only the x of C; the second block continues with C's
// y and z, then D's x and y. The position words count up from 1 to 8, so a shifted read shows at
// once.
TEST_F(TileRendererTest, ASpriteTakesItsCornersFromBothBlocks) {
  // The array's own slot is passed and not a local vertex, because B and C's x come from this same
  // block and are checked in that array.
  R::DecodeSprite(TaParam{{0xE0000000, F(1), F(2), F(0.5f), F(3), F(4), F(0.25f), F(5)}}, R::aDecoded[R::kA]);
  EXPECT_EQ(R::uParamState, R::kParamSprite);
  // Word 4 belongs to no corner, so it is filled with ones. Words 5 to 7 are the packed u and v of
  // A, B and C.
  ta::DecodeSpriteSecondHalf(TaParam{{F(6), F(0.75f), F(7), F(8), 0xFFFFFFFF, ta_blocks::Uv16(0.5f, 0.25f),
                                      ta_blocks::Uv16(1.0f, 2.0f), ta_blocks::Uv16(4.0f, 8.0f)}},
                             R::aDecoded);
  const ScreenVertex& a = R::aDecoded[R::kA];
  const ScreenVertex& b = R::aDecoded[R::kB];
  const ScreenVertex& c = R::aDecoded[R::kC];
  const ScreenVertex& d = R::aDecoded[R::kD];
  EXPECT_EQ((std::array<float, 3>{a.x, a.y, a.z}), (std::array<float, 3>{1, 2, 0.5f}));
  EXPECT_EQ((std::array<float, 3>{b.x, b.y, b.z}), (std::array<float, 3>{3, 4, 0.25f}));
  EXPECT_EQ((std::array<float, 3>{c.x, c.y, c.z}), (std::array<float, 3>{5, 6, 0.75f}));
  // The block has no z for D, and the expected value is C's 0.75.
  EXPECT_EQ((std::array<float, 3>{d.x, d.y, d.z}), (std::array<float, 3>{7, 8, 0.75f}));
  // D has no texture coordinates of its own either: it takes u from A, 0.5, and v from C, 8, which
  // completes the rectangle.
  EXPECT_EQ((std::array<float, 8>{a.u, a.v, b.u, b.v, c.u, c.v, d.u, d.v}),
            (std::array<float, 8>{0.5f, 0.25f, 1, 2, 4, 8, 0.5f, 8}));
}

}  // namespace
}  // namespace tile_test
