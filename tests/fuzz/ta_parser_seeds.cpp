// Writes the TA parser fuzzer's seed corpus into the folder given: streams
// of every parameter kind and list type, with the list-control calls
// between them.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/ta_stream.h"
#include "support/ta_blocks.h"

namespace {

using ta_blocks::PolygonMode;
using ta_blocks::TaStream;
using ta_blocks::Vertex;

// Collects one fuzzer input in the form the fuzz target reads: an operation byte followed by its
// value or block, if it has one. The calls return the seed itself, so operations chain in the
// order they will be replayed.
class Seed {
 public:
  Seed& operator<<(const TaStream& stream) {
    for (const ta_blocks::Block& block : stream.Blocks()) {
      bytes_.push_back(ta_fuzz::kOpBlock);
      const auto* raw = reinterpret_cast<const uint8_t*>(block.data());
      bytes_.insert(bytes_.end(), raw, raw + sizeof block);
    }
    return *this;
  }
  Seed& Op(ta_fuzz::Op op) {
    bytes_.push_back(op);
    return *this;
  }
  // Writes the value low byte first, so 0x00020101 becomes 01 01 02 00. The fuzz target copies
  // these bytes straight into an integer, which gives the same value on a little-endian host.
  Seed& Op(ta_fuzz::Op op, uint32_t value) {
    bytes_.push_back(op);
    for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<uint8_t>(value >> (8 * k)));
    return *this;
  }
  bool Write(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, as buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// The third vertex has twice the depth of the others, so the triangle is not flat: 0.25 gives
// 0.25, 0.25 and 0.5.
std::vector<Vertex> Triangle(float z) {
  return {{.x = 1, .y = 1, .z = z, .u = 0.5f}, {.x = 9, .y = 1, .z = z}, {.x = 1, .y = 9, .z = z * 2}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ta_parser_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<Seed> seeds;

  // Every vertex format, one seed per colour type, in the drawn list types;
  // a render.
  for (uint32_t colors = 0; colors < 4; ++colors) {
    Seed formats;
    formats.Op(ta_fuzz::kOpAllocCtrl, 0x00020101).Op(ta_fuzz::kOpListInit);
    // Each list gets eight polygons, from two choices each of textured, uv16 and volumes, so a
    // seed holds 24. The offset flag follows uv16 and adds no combinations.
    for (uint32_t list : {0u, 2u, 4u}) {
      TaStream stream;
      for (int textured = 0; textured < 2; ++textured)
        for (int uv16 = 0; uv16 < 2; ++uv16)
          for (int volumes = 0; volumes < 2; ++volumes)
            stream
                .Polygon({.listType = list, .colorType = colors, .textured = textured == 1,
                          .offset = uv16 == 1, .uv16 = uv16 == 1, .twoVolumes = volumes == 1})
                .Strip(Triangle(0.25f + list));
      formats << stream.EndOfList();
    }
    formats.Op(ta_fuzz::kOpStartRender);
    seeds.push_back(formats);
  }

  // Sprites and modifier volumes, the render requested first.
  Seed shapes;
  const float triangle[9] = {1, 1, 0.5f, 2, 1, 0.5f, 1, 2, 0.5f};
  shapes.Op(ta_fuzz::kOpAllocCtrl, 0x00111111).Op(ta_fuzz::kOpStartRender);
  shapes << TaStream().Sprite(0, 0xFF00FF00, 0).Quad({{1, 1, 0.5f}, {5, 1, 0.5f}, {5, 5, 0.5f}, 1, 5}).EndOfList();
  shapes << TaStream().ModifierVolume(1).Triangle(triangle).Triangle(triangle, true).EndOfList();
  shapes << TaStream().ObjectListSet(2).Polygon({.colorType = 1}).Strip(Triangle(0.5f)).EndOfList();
  shapes << TaStream().ModifierVolume(3).Triangle(triangle, true).EndOfList();
  shapes << TaStream().Polygon({.listType = 4, .textured = true}).Strip(Triangle(0.75f)).EndOfList();
  seeds.push_back(shapes);

  // List control between the halves of parameters.
  Seed control;
  TaStream half;
  // One polygon and one vertex, whose blocks are replayed singly below to place control calls
  // between them.
  half.Polygon({.colorType = 1, .textured = true}).Add(Triangle(0.5f)[0]);
  const auto& blocks = half.Blocks();
  control << TaStream().Raw(blocks[0]).Raw(blocks[1]);
  control.Op(ta_fuzz::kOpListInit);
  // Block 2 was held back above, so it arrives just after ListInit; further down it follows a soft
  // reset and ListCont in the same way.
  control << TaStream().Raw(blocks[2]).Raw(blocks[0]).Raw(blocks[1]);
  control.Op(ta_fuzz::kOpSoftReset).Op(ta_fuzz::kOpListCont);
  control << TaStream().Raw(blocks[2]).Polygon({.colorType = 2, .offset = true}).Strip(Triangle(0.5f));
  // This address is exactly the fuzz target's bound, so the render leaves the list set open and
  // the blocks after it meet that state.
  control.Op(ta_fuzz::kOpFramebuffer, 0x01000000).Op(ta_fuzz::kOpStartRender);
  control << TaStream().EndOfList().Polygon({.listType = 6}).Strip(Triangle(0.5f)).EndOfList();
  seeds.push_back(control);

  // Files are named seed0 to seed5: four vertex format seeds, then the shapes and the control
  // seed. The folder must exist already, and the first failed write stops the run, leaving earlier
  // files in place.
  for (size_t k = 0; k < seeds.size(); ++k) {
    const std::string path = folder + "/seed" + std::to_string(k);
    if (!seeds[k].Write(path)) {
      std::fprintf(stderr, "ta_parser_seeds: can't write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
