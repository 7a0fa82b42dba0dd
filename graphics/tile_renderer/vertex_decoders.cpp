// The tile renderer's vertex decoders: the shared field decoding, with the
// two halves of 64-byte parameters told apart by the parser state. Vertices
// are finished when a list takes them (PolygonList::AddVertex).
#include "graphics/tile_renderer/tile_renderer.h"

namespace {

using ta::VertexFormat;

// Fixes the format at compile time, leaving a plain function that fits VertexDecoder. If
// uParamState is not kParamNew after a decode, TakeVertex holds the vertex back, and for
// kParamSecondHalf TakeSecondHalf runs the same decoder on the next block before adding it.
template <VertexFormat kFormat>
void Decode(const TaParam& p, ScreenVertex& v) {
  TileRenderer::DecodeVertexBlock<kFormat>(p, v, false);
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

// The table is indexed by ta::VertexFormat, so its order must follow that enum. The choice serves
// the vertices after this header; TakeHeader picks the decoders for sprites and modifier volumes
// itself.
void TileRenderer::SelectVertexDecoder(const TaParam& header) {
  pfnDecodeVertex = SelectVertexFunction(header, kDecoders);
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
// Intensity vertices rely on the face colour their header supplied, so that header, with its
// second half if it has one, must be taken first.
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
  // Fills several corners of aDecoded at once, which is why the single vertex passed in goes
  // unused.
  ta::DecodeSpriteFirstHalf(p, aDecoded);
  // This makes TakeVertex return before it adds anything; otherwise corner A would enter the list
  // as a lone vertex. The next block then reaches TakeSecondHalf, which completes the corners and
  // calls AddSprite.
  uParamState = kParamSprite;
}
