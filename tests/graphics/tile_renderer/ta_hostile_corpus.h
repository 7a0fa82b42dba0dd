// Streams a guest may send on purpose or by mistake, with what the tile
// renderer's parser makes of them. The old renderer's tests drive the same
// corpus.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "tile_renderer_fixture.h"

namespace tile_test {

using ta_blocks::Block;
using ta_blocks::Pcw;
using ta_blocks::PolygonMode;
using ta_blocks::TaStream;
using ta_blocks::Vertex;

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr uint32_t kVertexPcw = 0xE0000000;

inline Vertex V(float x, float z = 0.5f) { return {.x = x, .y = x, .z = z}; }

struct Script {
  std::vector<Step> steps;
  Script& operator<<(const TaStream& stream) {
    steps.insert(steps.end(), stream.Blocks().begin(), stream.Blocks().end());
    return *this;
  }
  Script& operator<<(const Block& block) {
    steps.push_back(block);
    return *this;
  }
  Script& operator<<(Hook hook) {
    steps.push_back(hook);
    return *this;
  }
};

// The first block of a 64-byte vertex in the header's format, then its
// second.
inline std::vector<Block> Halves(const PolygonMode& mode, const Vertex& v) {
  TaStream stream;
  stream.Polygon(mode).Add(v);
  const auto& blocks = stream.Blocks();
  // Taken from the end because a header may itself be one or two blocks. The mode must be one
  // whose vertices take 64 bytes; with a 32-byte vertex the first entry would be the header.
  return {blocks[blocks.size() - 2], blocks.back()};
}

inline const float kTriangle[9] = {1, 1, 0.5f, 2, 1, 0.5f, 1, 2, 0.5f};

struct HostileCase {
  // The name also steers the run: the test enables the opaque list alone for a name containing
  // "render", and all five lists otherwise.
  std::string name;
  Script script;
  uint32_t vertices, polygons;
  std::vector<uint32_t> interrupts;
  // Vertices left in the lists, with the repeats that end and join strips, so it can exceed the
  // accepted count: a strip of three is stored as five.
  size_t stored;
};

inline std::vector<HostileCase> Corpus() {
  const PolygonMode floatTextured = {.colorType = 1, .textured = true};
  const std::vector<Block> half = Halves(floatTextured, V(1));
  const Block strayVertex = {kVertexPcw | ta_blocks::kEndOfStrip, 0, 0, 0, 0, 0, 0xFFFFFFFF};
  ta_blocks::SpriteCorners quad = {{1, 1, 0.5f}, {2, 1, 0.5f}, {2, 2, 0.5f}, 1, 2};
  TaStream sprite;
  sprite.Sprite(0, 0xFFFFFFFF, 0).Quad(quad);
  TaStream intensity;
  intensity.Polygon({.colorType = 2, .offset = true});

  std::vector<HostileCase> corpus;
  corpus.push_back({"vertices with no header",
                    Script() << TaStream().Raw(strayVertex).Raw(strayVertex).Raw(strayVertex).EndOfList(), 0, 0,
                    {}, 0});
  // Both hooks must forget a half-read parameter. The stray vertex sent next would otherwise be
  // swallowed as the second half; instead it is a vertex with no header and is dropped. The
  // polygon count is 0 because the hooks clear the counters.
  for (Hook hook : {Hook::kListInit, Hook::kSoftReset}) {
    const std::string after = hook == Hook::kListInit ? " after ListInit" : " after SoftReset";
    corpus.push_back({"a vertex's second half" + after,
                      Script() << TaStream().Polygon(floatTextured) << half[0] << hook << strayVertex
                               << strayVertex,
                      0, 0, {}, 0});
    corpus.push_back({"a sprite's second half" + after,
                      Script() << sprite.Blocks()[0] << sprite.Blocks()[1] << hook << sprite.Blocks()[2]
                               << strayVertex,
                      0, 0, {}, 0});
    corpus.push_back({"an intensity header's second half" + after,
                      Script() << intensity.Blocks()[0] << hook << strayVertex << strayVertex, 0, 0, {}, 0});
  }
  // The render closes the set between the halves; the next block opens a
  // new one.
  corpus.push_back({"a vertex's second half after a render",
                    Script() << TaStream().Polygon({}).Strip({V(1), V(2), V(3)}).EndOfList()
                             << TaStream().Polygon(floatTextured) << half[0] << Hook::kStartRender << half[1]
                             << strayVertex,
                    0, 0, {7, 2}, 0});
  // The first end of list is read as the vertex's second half, whatever its words say, so only the
  // second one raises interrupt 7. The vertex ended no strip, hence one stored and no repeat.
  corpus.push_back({"an end of list inside a 64-byte vertex",
                    Script() << TaStream().Polygon(floatTextured) << half[0] << TaStream().EndOfList()
                             << TaStream().EndOfList(),
                    1, 1, {7}, 1});
  // A reserved block drops the current header, so the stray vertices after it count for nothing;
  // the two headers themselves are counted.
  corpus.push_back({"reserved parameter types 3 and 6",
                    Script() << TaStream().Polygon({}) << Block{3u << 29} << TaStream().Raw(strayVertex)
                             << TaStream().Polygon({}) << Block{6u << 29} << strayVertex << strayVertex,
                    0, 2, {}, 0});
  {
    Script script;
    // Each type sends four headers, 3 * 4 = 12 counted, but has no list set, so nothing is stored
    // and no interrupt is raised. The last header names type 0 and still stores nothing: the list
    // type was already fixed by the object list set before it.
    for (uint32_t type : {5u, 6u, 7u}) {
      script << TaStream().Polygon({.listType = type}).Strip({V(1), V(2), V(3)}).EndOfList();
      script << TaStream().Polygon({.listType = type, .colorType = 2, .offset = true}).Add(V(1), true);
      script << TaStream().EndOfList();
      script << TaStream().Sprite(type, 0, 0).Quad(quad).EndOfList();
      script << TaStream().ObjectListSet(type) << TaStream().Polygon({}).Add(V(1), true).EndOfList();
    }
    corpus.push_back({"list types 5-7", script, 0, 12, {}, 0});
  }
  {
    Vertex nanColors = V(4);
    nanColors.baseArgb = {kNaN, kNaN, kInf, -kInf};
    Vertex nanIntensity = V(5, kNaN);
    nanIntensity.baseIntensity = kNaN;
    Script script;
    // Strips of 4, 3 and 3 make 10 vertices. Each colour type gives its own header word and so its
    // own list, with no joins between them: 5 + 5 + 5 = 15 stored.
    script << TaStream().Polygon({}).Strip({V(kNaN, kNaN), V(1, kInf), V(2, -kInf), V(kInf, 0.5f)});
    script << TaStream().Polygon({.colorType = 1}).Strip({nanColors, nanColors, nanColors});
    script << TaStream()
                  .Polygon({.colorType = 2}, 0, 0, 0, {kNaN, kInf, -kInf, kNaN})
                  .Strip({nanIntensity, V(1), V(2)})
                  .EndOfList();
    corpus.push_back({"NaN and infinite floats", script, 10, 3, {7}, 15});
  }
  {
    Script script;
    // The three polygon lists give 9 vertices and each modifier triangle counts as one more, 11 in
    // all. Only the strips are stored, 3 * 5 = 15.
    for (uint32_t type = 0; type < 5; ++type) {
      if (type == 1 || type == 3) {
        script << TaStream().ModifierVolume(type).Triangle(kTriangle, true).EndOfList();
      } else {
        script << TaStream().Polygon({.listType = type}).Strip({V(1), V(2), V(3)}).EndOfList();
      }
    }
    corpus.push_back({"every list type in one set", script, 11, 5, {7, 8, 9, 10, 21}, 15});
  }
  return corpus;
}

}  // namespace tile_test
