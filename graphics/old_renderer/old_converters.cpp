// The old renderer's vertex converters: the shared field decoding, finished
// here with pixel centres, a fixed depth mapping and rhw scaled from the
// TA's 1/w. A 64-byte vertex is finished by its second half.
#include "graphics/old_renderer/old_renderer.h"

namespace {

using R = OldGfxRenderer;
using ta::VertexFormat;

// The slot may hold an earlier frame's vertex: fields this format does not
// carry start at zero.
template <VertexFormat kFormat>
void Convert(const TaParam& p, ScreenVertex& v) {
  if (R::DecodeVertexBlock<kFormat>(p, v, true)) R::FinishVertex(v);
}

// By ta::VertexFormat.
constexpr VertexConverter kConverters[ta::kVertexFormats] = {
    R::ConvertPackedVertex,
    R::ConvertPackedTexturedVertex,
    R::ConvertPackedTexturedVertexUv16,
    R::ConvertPackedTwoVolumeVertex,
    R::ConvertPackedTwoVolumeVertexUv16,
    R::ConvertFloatVertex,
    R::ConvertFloatTexturedVertex,
    R::ConvertFloatTexturedVertexUv16,
    R::ConvertIntensityVertex,
    R::ConvertIntensityTexturedVertex,
    R::ConvertIntensityTexturedVertexUv16,
    R::ConvertIntensityTwoVolumeVertex,
    R::ConvertIntensityTwoVolumeVertexUv16,
};

}  // namespace

void OldGfxRenderer::SelectVertexConverter(const TaParam& header) {
  pfnConvertVertex = SelectVertexFunction(header, kConverters);
}

void OldGfxRenderer::ConvertPackedVertex(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kPacked>(p, v);
}
void OldGfxRenderer::ConvertPackedTexturedVertex(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kPackedTextured>(p, v);
}
void OldGfxRenderer::ConvertPackedTexturedVertexUv16(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kPackedTexturedUv16>(p, v);
}
void OldGfxRenderer::ConvertPackedTwoVolumeVertex(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kPackedTwoVolume>(p, v);
}
void OldGfxRenderer::ConvertPackedTwoVolumeVertexUv16(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kPackedTwoVolumeUv16>(p, v);
}
void OldGfxRenderer::ConvertFloatVertex(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kFloat>(p, v);
}
void OldGfxRenderer::ConvertFloatTexturedVertex(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kFloatTextured>(p, v);
}
void OldGfxRenderer::ConvertFloatTexturedVertexUv16(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kFloatTexturedUv16>(p, v);
}
void OldGfxRenderer::ConvertIntensityVertex(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kIntensity>(p, v);
}
void OldGfxRenderer::ConvertIntensityTexturedVertex(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kIntensityTextured>(p, v);
}
void OldGfxRenderer::ConvertIntensityTexturedVertexUv16(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kIntensityTexturedUv16>(p, v);
}
void OldGfxRenderer::ConvertIntensityTwoVolumeVertex(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kIntensityTwoVolume>(p, v);
}
void OldGfxRenderer::ConvertIntensityTwoVolumeVertexUv16(const TaParam& p, ScreenVertex& v) {
  Convert<VertexFormat::kIntensityTwoVolumeUv16>(p, v);
}

// The first block gives A, B and C.x; the second the rest, and then the
// quad goes in as C, B, D, A at `v` and the three slots after it.
void OldGfxRenderer::ConvertSprite(const TaParam& p, ScreenVertex& v) {
  if (uParamState == kParamNew) {
    ta::DecodeSpriteFirstHalf(p, aDecoded);
    uParamState = kParamSprite;
    return;
  }
  ta::DecodeSpriteSecondHalf(p, aDecoded);
  ScreenVertex* out = &v;
  uint32_t slot = 0;
  for (uint32_t corner : {kC, kB, kD, kA}) {
    ScreenVertex corner_vertex = aDecoded[corner];
    corner_vertex.x += 0.5f;
    corner_vertex.y += 0.5f;
    corner_vertex.z = ComputeDepth(corner_vertex.z);
    corner_vertex.rhw = *g_OldGfxRendererLinks.pMaxVertexW;
    corner_vertex.uDiffuse = uSpriteBaseColor;
    corner_vertex.uSpecular = 0;
    out[slot++] = corner_vertex;
  }
}

float OldGfxRenderer::ComputeDepth(float z) {
  float depth = z * 0.5f * 0.98f + 0.01f;
  if (depth < 0.001f) depth = 0.001f;
  if (depth > 0.99f) depth = 0.99f;
  return depth;
}

void OldGfxRenderer::FinishVertex(ScreenVertex& v) {
  v.x += 0.5f;
  v.y += 0.5f;
  v.rhw = *g_OldGfxRendererLinks.pMaxVertexW * v.z;
  v.z = ComputeDepth(v.z);
}
