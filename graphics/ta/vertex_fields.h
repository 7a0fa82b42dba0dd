// The fields of vertex and sprite parameters, decoded once for both
// renderers. A decoder writes what its words hold into a ScreenVertex and
// leaves every other field as it was; each renderer finishes the vertex
// (pixel centres, depth, rhw) its own way.
#pragma once

#include <cstdint>

#include "graphics/ta/ta_param.h"

namespace ta {

// The face colours of intensity polygons, as R, G, B, A: the base colour and
// the offset colour that vertex intensities scale.
struct FaceColors {
  const float (&aFace)[4];
  const float (&aOffset)[4];
};

// Four floats clamped to 0..1, scaled to 0..255 and truncated; A << 24 |
// R << 16 | G << 8 | B. NaN counts as 0.
uint32_t PackColor(float r, float g, float b, float a);
// The face colour scaled by an intensity.
uint32_t PackIntensity(const float (&face)[4], float intensity);
// A 16-bit UV pair: u from the word's upper half, v from its lower half,
// each the upper 16 bits of a float.
void UnpackUv16(uint32_t word, float& u, float& v);

// x, y, z from words 1-3.
void DecodePosition(const TaParam& p, ScreenVertex& v);

// The words one block of a vertex format carries.
using FieldDecoder = void (*)(const TaParam& p, const FaceColors& faces, ScreenVertex& v);

// Vertex formats, chosen by a polygon header.
enum class VertexFormat : uint8_t {
  kPacked,
  kPackedTextured,
  kPackedTexturedUv16,
  kPackedTwoVolume,
  kPackedTwoVolumeUv16,
  kFloat,
  kFloatTextured,
  kFloatTexturedUv16,
  kIntensity,
  kIntensityTextured,
  kIntensityTexturedUv16,
  kIntensityTwoVolume,
  kIntensityTwoVolumeUv16,
};
constexpr uint32_t kVertexFormats = 13;

// What each block of a format holds: the first block after its position,
// and the second block of a 64-byte format (none for 32-byte ones).
struct VertexLayout {
  FieldDecoder first;
  FieldDecoder second;
};
const VertexLayout& LayoutOf(VertexFormat format);

// The format a polygon header's PCW selects: by colour type, texturing,
// 16-bit UV and two volumes.
VertexFormat SelectVertexFormat(const TaParam& header);

// Sprites: four corners A, B, C, D from two blocks. The first block gives
// A, B and C.x; the second C.y, C.z (also D's depth), D.x, D.y and the
// 16-bit texture coordinates of A, B and C, with D at (A.u, C.v).
void DecodeSpriteFirstHalf(const TaParam& p, ScreenVertex (&quad)[4]);
void DecodeSpriteSecondHalf(const TaParam& p, ScreenVertex (&quad)[4]);

}  // namespace ta
