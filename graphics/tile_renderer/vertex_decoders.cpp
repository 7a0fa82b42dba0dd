// The tile renderer's vertex decoders: the shared field decoding, with the
// two halves of 64-byte parameters told apart by the parser state. Vertices
// are finished when a list takes them (PolygonList::AddVertex).
#include "graphics/tile_renderer/tile_renderer.h"

namespace {

using ta::VertexFormat;

template <VertexFormat kFormat>
void Decode(const TaParam& p, ScreenVertex& v) {
  const ta::VertexLayout& layout = ta::LayoutOf(kFormat);
  const ta::FaceColors faces = {TileRenderer::aFaceColor, TileRenderer::aFaceOffsetColor};
  if (layout.second != nullptr && TileRenderer::uParamState == TileRenderer::kParamSecondHalf) {
    layout.second(p, faces, v);
    return;
  }
  ta::DecodePosition(p, v);
  layout.first(p, faces, v);
  if (layout.second != nullptr) TileRenderer::uParamState = TileRenderer::kParamSecondHalf;
}

// By ta::VertexFormat.
constexpr VertexDecoder kDecoders[ta::kVertexFormats] = {
    TileRenderer::DecodePackedVertex,
    TileRenderer::DecodePackedTexturedVertex,
    TileRenderer::DecodePackedTexturedVertexUv16,
    TileRenderer::DecodePackedTwoVolumeVertex,
    TileRenderer::DecodePackedTwoVolumeVertexUv16,
    TileRenderer::DecodeFloatVertex,
    TileRenderer::DecodeFloatTexturedVertex,
    TileRenderer::DecodeFloatTexturedVertexUv16,
    TileRenderer::DecodeIntensityVertex,
    TileRenderer::DecodeIntensityTexturedVertex,
    TileRenderer::DecodeIntensityTexturedVertexUv16,
    TileRenderer::DecodeIntensityTwoVolumeVertex,
    TileRenderer::DecodeIntensityTwoVolumeVertexUv16,
};

}  // namespace

void TileRenderer::SelectVertexDecoder(const TaParam& header) {
  pfnDecodeVertex = nullptr;
  if (header.ColorType() == E_COLOR_INTENSITY_NEW_FACE) {
    if (!header.Offset() && !header.TwoVolumes()) {
      aFaceColor[0] = header.Float(5);
      aFaceColor[1] = header.Float(6);
      aFaceColor[2] = header.Float(7);
      aFaceColor[3] = header.Float(4);
    } else {
      uParamState = kParamIntensityHeader;
    }
  }
  pfnDecodeVertex = kDecoders[static_cast<uint32_t>(ta::SelectVertexFormat(header))];
}

void TileRenderer::DecodePackedVertex(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kPacked>(p, v);
}
void TileRenderer::DecodePackedTexturedVertex(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kPackedTextured>(p, v);
}
void TileRenderer::DecodePackedTexturedVertexUv16(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kPackedTexturedUv16>(p, v);
}
void TileRenderer::DecodePackedTwoVolumeVertex(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kPackedTwoVolume>(p, v);
}
void TileRenderer::DecodePackedTwoVolumeVertexUv16(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kPackedTwoVolumeUv16>(p, v);
}
void TileRenderer::DecodeFloatVertex(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kFloat>(p, v);
}
void TileRenderer::DecodeFloatTexturedVertex(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kFloatTextured>(p, v);
}
void TileRenderer::DecodeFloatTexturedVertexUv16(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kFloatTexturedUv16>(p, v);
}
void TileRenderer::DecodeIntensityVertex(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kIntensity>(p, v);
}
void TileRenderer::DecodeIntensityTexturedVertex(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kIntensityTextured>(p, v);
}
void TileRenderer::DecodeIntensityTexturedVertexUv16(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kIntensityTexturedUv16>(p, v);
}
void TileRenderer::DecodeIntensityTwoVolumeVertex(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kIntensityTwoVolume>(p, v);
}
void TileRenderer::DecodeIntensityTwoVolumeVertexUv16(const TaParam& p, ScreenVertex& v) {
  Decode<VertexFormat::kIntensityTwoVolumeUv16>(p, v);
}

// A sprite's first block gives A, B and C.x; the parser takes the second.
void TileRenderer::DecodeSprite(const TaParam& p, ScreenVertex&) {
  ta::DecodeSpriteFirstHalf(p, aDecoded);
  uParamState = kParamSprite;
}

// Modifier volumes shape no pixels here: both blocks are only stepped over.
void TileRenderer::SkipModifierVolume(const TaParam&, ScreenVertex&) {
  if (uParamState == kParamNew) uParamState = kParamSecondHalf;
}

uint32_t TileRenderer::PackColor(float r, float g, float b, float a) { return ta::PackColor(r, g, b, a); }
