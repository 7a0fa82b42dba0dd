// Builds tile-accelerator parameter streams as a guest would send them: every
// parameter kind, each vertex encoded in the format its polygon header
// selects. Header-only, so the fuzzer's seed writer and the bench use it
// too.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace ta_blocks {

using Block = std::array<uint32_t, 8>;

inline uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// A 16-bit UV pair: the upper halves of the two floats (truncated).
inline uint32_t Uv16(float u, float v) { return (Bits(u) & 0xFFFF0000u) | (Bits(v) >> 16); }

constexpr uint32_t kEndOfList = 0, kUserTileClip = 1, kObjectListSet = 2, kPolygon = 4, kSprite = 5,
                   kVertex = 7;
constexpr uint32_t kEndOfStrip = 1u << 28;

struct PolygonMode {
  uint32_t listType = 0;
  uint32_t colorType = 0;  // 0 packed, 1 float, 2 intensity (new face), 3 intensity (previous face)
  bool textured = false;
  bool offset = false;
  bool uv16 = false;
  bool twoVolumes = false;
};

inline uint32_t Pcw(uint32_t paramType, const PolygonMode& m = {}) {
  return paramType << 29 | m.listType << 24 | uint32_t{m.twoVolumes} << 6 | m.colorType << 4 |
         uint32_t{m.textured} << 3 | uint32_t{m.offset} << 2 | uint32_t{m.uv16};
}

// Colours as the guest gives floats: A, R, G, B.
using Argb = std::array<float, 4>;

struct Vertex {
  float x = 0, y = 0, z = 1;
  float u = 0, v = 0;
  uint32_t base = 0xFFFFFFFF, offset = 0;  // packed colours
  Argb baseArgb = {1, 1, 1, 1};            // float colours
  Argb offsetArgb = {0, 0, 0, 0};
  float baseIntensity = 1, offsetIntensity = 0;
};

struct SpriteCorners {
  float a[3], b[3], c[3];  // x, y, z
  float dx, dy;            // D takes C's depth
  float au = 0, av = 0, bu = 0, bv = 0, cu = 0, cv = 0;
};

class TaStream {
 public:
  const std::vector<Block>& Blocks() const { return blocks_; }
  size_t Size() const { return blocks_.size(); }

  TaStream& Raw(const Block& block) {
    blocks_.push_back(block);
    return *this;
  }
  TaStream& EndOfList() { return Raw({Pcw(kEndOfList)}); }
  TaStream& UserTileClip() { return Raw({Pcw(kUserTileClip), 0, 0, 0, 0, 1, 2, 3}); }
  TaStream& ObjectListSet(uint32_t listType) {
    return Raw({Pcw(kObjectListSet, {.listType = listType}), 0x1000, 0, 0, 0});
  }

  // A polygon header. An intensity header with a new face colour carries
  // `face` in its own words, or with the offset or two-volume bit a second
  // block with `face` and `offsetFace`.
  TaStream& Polygon(const PolygonMode& mode, uint32_t isp = 0, uint32_t tsp = 0, uint32_t tcw = 0,
                    const Argb& face = {1, 1, 1, 1}, const Argb& offsetFace = {0, 0, 0, 0}) {
    mode_ = mode;
    Block header = {Pcw(kPolygon, mode), isp, tsp, tcw};
    const bool intensity = mode.colorType == 2;
    const bool secondHalf = intensity && (mode.offset || mode.twoVolumes);
    if (intensity && !secondHalf) {
      for (int k = 0; k < 4; ++k) header[4 + k] = Bits(face[k]);
    }
    Raw(header);
    if (secondHalf) {
      Block extra{};
      for (int k = 0; k < 4; ++k) {
        extra[k] = Bits(face[k]);
        extra[4 + k] = Bits(offsetFace[k]);
      }
      Raw(extra);
    }
    return *this;
  }

  TaStream& ModifierVolume(uint32_t listType, uint32_t isp = 0) {
    mode_ = {.listType = listType};
    return Raw({Pcw(kPolygon, mode_), isp});
  }

  TaStream& Sprite(uint32_t listType, uint32_t base, uint32_t offset, uint32_t isp = 0, uint32_t tsp = 0,
                   uint32_t tcw = 0, bool textured = true) {
    mode_ = {.listType = listType, .textured = textured, .uv16 = true};
    return Raw({Pcw(kSprite, mode_), isp, tsp, tcw, base, offset});
  }

  // One vertex parameter in the format the last header chose (one or two
  // blocks).
  TaStream& Add(const Vertex& v, bool endOfStrip = false) {
    const uint32_t pcw = Pcw(kVertex, mode_) | (endOfStrip ? kEndOfStrip : 0);
    Block first = {pcw, Bits(v.x), Bits(v.y), Bits(v.z)};
    if (mode_.textured) {
      if (mode_.uv16) {
        first[4] = Uv16(v.u, v.v);
      } else {
        first[4] = Bits(v.u);
        first[5] = Bits(v.v);
      }
    }
    switch (mode_.colorType) {
      case 0:
        first[6] = v.base;
        if (mode_.textured) first[7] = v.offset;
        Raw(first);
        if (mode_.textured && mode_.twoVolumes) Raw(SecondVolume(v));
        break;
      case 1:
        if (!mode_.textured) {
          for (int k = 0; k < 4; ++k) first[4 + k] = Bits(v.baseArgb[k]);
          Raw(first);
        } else {
          Block colors{};
          for (int k = 0; k < 4; ++k) {
            colors[k] = Bits(v.baseArgb[k]);
            colors[4 + k] = Bits(v.offsetArgb[k]);
          }
          Raw(first);
          Raw(colors);
        }
        break;
      default:
        first[6] = Bits(v.baseIntensity);
        if (mode_.textured) first[7] = Bits(v.offsetIntensity);
        Raw(first);
        if (mode_.textured && mode_.twoVolumes) Raw(SecondVolume(v));
        break;
    }
    return *this;
  }

  // A strip of vertices; the last ends it.
  TaStream& Strip(const std::vector<Vertex>& vertices) {
    for (size_t k = 0; k < vertices.size(); ++k) Add(vertices[k], k + 1 == vertices.size());
    return *this;
  }

  // A sprite's vertex parameter: two blocks.
  TaStream& Quad(const SpriteCorners& q) {
    Raw({Pcw(kVertex, mode_) | kEndOfStrip, Bits(q.a[0]), Bits(q.a[1]), Bits(q.a[2]), Bits(q.b[0]),
         Bits(q.b[1]), Bits(q.b[2]), Bits(q.c[0])});
    return Raw({Bits(q.c[1]), Bits(q.c[2]), Bits(q.dx), Bits(q.dy), 0, Uv16(q.au, q.av), Uv16(q.bu, q.bv),
                Uv16(q.cu, q.cv)});
  }

  // A modifier-volume triangle: two blocks.
  TaStream& Triangle(const float (&xyz)[9], bool last = false) {
    Raw({Pcw(kVertex, mode_) | (last ? kEndOfStrip : 0), Bits(xyz[0]), Bits(xyz[1]), Bits(xyz[2]),
         Bits(xyz[3]), Bits(xyz[4]), Bits(xyz[5]), Bits(xyz[6])});
    return Raw({Bits(xyz[7]), Bits(xyz[8])});
  }

 private:
  // What the second volume of a two-volume vertex holds; the renderers
  // drop it.
  static Block SecondVolume(const Vertex& v) {
    return {Bits(v.u * 2), Bits(v.v * 2), v.base ^ 0x00FFFFFF, v.offset ^ 0x00FFFFFF};
  }

  std::vector<Block> blocks_;
  PolygonMode mode_;
};

}  // namespace ta_blocks
