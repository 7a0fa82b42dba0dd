/*
 * Turns the words of vertex and sprite parameters into ScreenVertex fields. SelectVertexFormat
 * maps a polygon header to a format and LayoutOf gives that format's decoders, which the parser
 * runs after DecodePosition: one for a 32-byte vertex, two for a 64-byte one. Intensity decoders
 * scale face colours the caller passes in, so those must be loaded before the vertex. Sprites
 * bypass the layouts and take two calls, first half then second.
 */
#include "graphics/ta/vertex_fields.h"

namespace ta {

namespace {

// Written as "not above 0" so NaN lands on 0: converting NaN to an integer
// is undefined.
uint32_t ColorByte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value > 1.0f) value = 1.0f;
  // Truncates rather than rounds: 0.5 gives 127.5, stored as 127.
  return static_cast<uint32_t>(value * 255.0f);
}

void UvFields(const TaParam& p, ScreenVertex& v) {
  v.u = p.Float(4);
  v.v = p.Float(5);
}

void Uv16Fields(const TaParam& p, ScreenVertex& v) { UnpackUv16(p.w[4], v.u, v.v); }

// Stands for a second block whose words are dropped. With nullptr instead, DecodeVertexBlock would
// call the vertex whole after 32 bytes and the parser would take the second block for a new
// parameter.
void NoFields(const TaParam&, const FaceColors&, ScreenVertex&) {}

// uSpecular keeps its old value, so a caller that needs zero there clears the vertex first.
void Packed(const TaParam& p, const FaceColors&, ScreenVertex& v) { v.uDiffuse = p.w[6]; }

void PackedTextured(const TaParam& p, const FaceColors&, ScreenVertex& v) {
  UvFields(p, v);
  v.uDiffuse = p.w[6];
  v.uSpecular = p.w[7];
}

void PackedTexturedUv16(const TaParam& p, const FaceColors&, ScreenVertex& v) {
  Uv16Fields(p, v);
  v.uDiffuse = p.w[6];
  v.uSpecular = p.w[7];
}

void FloatColor(const TaParam& p, const FaceColors&, ScreenVertex& v) {
  v.uDiffuse = PackColor(p.Float(5), p.Float(6), p.Float(7), p.Float(4));
}

void FloatUv(const TaParam& p, const FaceColors&, ScreenVertex& v) { UvFields(p, v); }

void FloatUv16(const TaParam& p, const FaceColors&, ScreenVertex& v) { Uv16Fields(p, v); }

// The second block of a textured float vertex: base and offset colours.
void FloatColors(const TaParam& p, const FaceColors&, ScreenVertex& v) {
  // A second block has no control word, so its data starts at word 0, here the base colour's
  // alpha.
  v.uDiffuse = PackColor(p.Float(1), p.Float(2), p.Float(3), p.Float(0));
  v.uSpecular = PackColor(p.Float(5), p.Float(6), p.Float(7), p.Float(4));
}

void Intensity(const TaParam& p, const FaceColors& faces, ScreenVertex& v) {
  v.uDiffuse = PackIntensity(faces.aFace, p.Float(6));
}

void IntensityTextured(const TaParam& p, const FaceColors& faces, ScreenVertex& v) {
  UvFields(p, v);
  v.uDiffuse = PackIntensity(faces.aFace, p.Float(6));
  v.uSpecular = PackIntensity(faces.aOffset, p.Float(7));
}

void IntensityTexturedUv16(const TaParam& p, const FaceColors& faces, ScreenVertex& v) {
  Uv16Fields(p, v);
  v.uDiffuse = PackIntensity(faces.aFace, p.Float(6));
  v.uSpecular = PackIntensity(faces.aOffset, p.Float(7));
}

// By VertexFormat. The second volume of two-volume formats is dropped.
constexpr VertexLayout kLayouts[kVertexFormats] = {
    {Packed, nullptr},
    {PackedTextured, nullptr},
    {PackedTexturedUv16, nullptr},
    {PackedTextured, NoFields},
    {PackedTexturedUv16, NoFields},
    {FloatColor, nullptr},
    {FloatUv, FloatColors},
    {FloatUv16, FloatColors},
    {Intensity, nullptr},
    {IntensityTextured, nullptr},
    {IntensityTexturedUv16, nullptr},
    {IntensityTextured, NoFields},
    {IntensityTexturedUv16, NoFields},
};

// Columns: untextured; textured with 32-bit UV, 16-bit UV, 32-bit UV and two
// volumes, 16-bit UV and two volumes.
constexpr VertexFormat kFormatTable[3][5] = {
    {VertexFormat::kPacked, VertexFormat::kPackedTextured, VertexFormat::kPackedTexturedUv16,
     VertexFormat::kPackedTwoVolume, VertexFormat::kPackedTwoVolumeUv16},
    {VertexFormat::kFloat, VertexFormat::kFloatTextured, VertexFormat::kFloatTexturedUv16,
     VertexFormat::kFloatTextured, VertexFormat::kFloatTexturedUv16},
    {VertexFormat::kIntensity, VertexFormat::kIntensityTextured, VertexFormat::kIntensityTexturedUv16,
     VertexFormat::kIntensityTwoVolume, VertexFormat::kIntensityTwoVolumeUv16},
};

}  // namespace

uint32_t PackColor(float r, float g, float b, float a) {
  return ColorByte(a) << 24 | ColorByte(r) << 16 | ColorByte(g) << 8 | ColorByte(b);
}

uint32_t PackIntensity(const float (&face)[4], float intensity) {
  // The clamp comes after the product: a face colour of 0.5 at intensity 3 gives 1.5, stored as
  // 255.
  return PackColor(intensity * face[0], intensity * face[1], intensity * face[2], intensity * face[3]);
}

void UnpackUv16(uint32_t word, float& u, float& v) {
  // The low 16 bits of each float become zero: 0x3F803F00 gives u = 1.0 (0x3F800000) and v = 0.5
  // (0x3F000000).
  u = std::bit_cast<float>(word & 0xFFFF0000u);
  v = std::bit_cast<float>(word << 16);
}

void DecodePosition(const TaParam& p, ScreenVertex& v) {
  v.x = p.Float(1);
  v.y = p.Float(2);
  v.z = p.Float(3);
}

const VertexLayout& LayoutOf(VertexFormat format) { return kLayouts[static_cast<uint32_t>(format)]; }

VertexFormat SelectVertexFormat(const TaParam& header) {
  // Both intensity types, 2 and 3, share the last row; they differ only in whether the header
  // brings new face colours.
  const uint32_t colors = header.ColorType() < E_COLOR_INTENSITY_NEW_FACE ? header.ColorType() : 2;
  uint32_t column = 0;
  // A textured header with 16-bit UV and two volumes gives 1 + 1 + 2 = 4; an untextured one stays
  // in column 0 whatever those bits say.
  if (header.Textured()) column = 1 + (header.Uv16() ? 1 : 0) + (header.TwoVolumes() ? 2 : 0);
  return kFormatTable[colors][column];
}

void DecodeSpriteFirstHalf(const TaParam& p, ScreenVertex (&quad)[4]) {
  ScreenVertex& a = quad[0];
  ScreenVertex& b = quad[1];
  a.x = p.Float(1);
  a.y = p.Float(2);
  a.z = p.Float(3);
  b.x = p.Float(4);
  b.y = p.Float(5);
  b.z = p.Float(6);
  quad[2].x = p.Float(7);
}

void DecodeSpriteSecondHalf(const TaParam& p, ScreenVertex (&quad)[4]) {
  ScreenVertex& a = quad[0];
  ScreenVertex& b = quad[1];
  ScreenVertex& c = quad[2];
  ScreenVertex& d = quad[3];
  c.y = p.Float(0);
  c.z = p.Float(1);
  d.x = p.Float(2);
  d.y = p.Float(3);
  d.z = p.Float(1);
  UnpackUv16(p.w[5], a.u, a.v);
  UnpackUv16(p.w[6], b.u, b.v);
  UnpackUv16(p.w[7], c.u, c.v);
  // The block carries no texture word for D, so A and C must be unpacked before this.
  d.u = a.u;
  d.v = c.v;
}

}  // namespace ta
