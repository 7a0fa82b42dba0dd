// tabench: feeds the tile renderer's parser frame after frame of a mixed
// stream (packed, textured, 64-byte float and intensity strips, sprites,
// modifier volumes, every list type) through WriteTaFifo, with a render
// between frames, and prints the vertex parameters parsed per second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/tile_renderer/tile_renderer.h"
#include "support/ta_blocks.h"

namespace {

using ta_blocks::PolygonMode;
using ta_blocks::TaStream;
using ta_blocks::Vertex;

constexpr uint32_t kTaAllocCtrl = 0x005F8140;
constexpr uint32_t kAllLists = 0x00111111;
// The loop stops only between whole frames, so a run lasts at least this long.
constexpr double kMinimumSeconds = 2.0;

void NoInterrupt(uint32_t) {}
// Only this one register answers with a nonzero value.
uint32_t ReadRegister(uint32_t address) { return address == kTaAllocCtrl ? kAllLists : 0; }
uint32_t NoFrame() { return 0; }
constexpr float kMaxVertexW = 1.0f;
void NoWrite(uint32_t, uint32_t) {}
gfx::GfxDevice* NoDevice() { return nullptr; }

// The render's list work without a device: the parser is what is measured.
void RecycleOnly() {
  for (PolygonListSet& set : TileRenderer::aListSets) TileRenderer::RecycleLists(set);
  TileRenderer::UpdateDepthRange();
  TileRenderer::bListSetOpen = false;
  TileRenderer::uRenderFlags = 0;
}

// Everything follows from the two indices, so each run feeds the same data. Polygon 20, vertex 3
// lands at x = 773 % 640 = 133 and y = 347, with z = 0.033. The z values stay between 0.01 and
// 0.909, never zero, and u and v stay below 1.
std::vector<Vertex> StripAt(int polygon, int length) {
  std::vector<Vertex> strip;
  for (int k = 0; k < length; ++k) {
    const float x = static_cast<float>((polygon * 37 + k * 11) % 640);
    const float y = static_cast<float>((polygon * 13 + k * 29) % 480);
    Vertex v = {.x = x, .y = y, .z = 0.01f + 0.001f * static_cast<float>((polygon + k) % 900),
                .u = x / 640, .v = y / 480};
    // From polygon 255 on the product spills into the top byte, where the OR keeps 0xFF.
    v.base = 0xFF000000 | static_cast<uint32_t>(polygon * 0x010203);
    // Packed, float and intensity colours are all filled in, so one builder serves every mode
    // below.
    v.baseArgb = {1.0f, x / 640, y / 480, 0.5f};
    v.baseIntensity = 0.75f;
    v.offsetIntensity = 0.25f;
    strip.push_back(v);
  }
  return strip;
}

// One frame: about 2,000 polygons over every list type.
TaStream Frame() {
  const PolygonMode modes[] = {
      {.colorType = 0},
      {.colorType = 0, .textured = true},
      {.colorType = 1, .textured = true},
      {.colorType = 2, .textured = true, .uv16 = true},
      {.colorType = 3, .textured = true, .offset = true},
  };
  TaStream stream;
  int polygon = 0;
  for (uint32_t list : {0u, 4u, 2u}) {
    // The polygon number runs on across the three lists, from 0 to 1799, so their strips differ.
    for (int k = 0; k < 600; ++k, ++polygon) {
      // The same remainder picks the mode and the strip length, so mode 0 always has 4 vertices
      // and mode 4 always 8, or 3,600 strip vertices per list. As 5 divides 40, each texture
      // address also stays with one mode.
      PolygonMode mode = modes[polygon % 5];
      mode.listType = list;
      // Forty textures, so the lists repeat keys as games do.
      stream.Polygon(mode, 0, 0x94800440, 0x08000000 + static_cast<uint32_t>(polygon % 40) * 0x200)
          .Strip(StripAt(polygon, 4 + polygon % 5));
    }
    // The sprites join the last strip list, so they must come before its EndOfList.
    if (list == 2) {
      for (int k = 0; k < 100; ++k)
        stream.Sprite(2, 0xFFFFFFFF, 0, 0, 0, 0x08000000).Quad({{1, 1, 0.5f}, {9, 1, 0.5f}, {9, 9, 0.5f}, 1, 9});
    }
    stream.EndOfList();
  }
  const float triangle[9] = {1, 1, 0.5f, 2, 1, 0.5f, 1, 2, 0.5f};
  for (uint32_t list : {1u, 3u}) {
    stream.ModifierVolume(list);
    // Only the hundredth triangle is flagged as the last of its volume.
    for (int k = 0; k < 100; ++k) stream.Triangle(triangle, k == 99);
    stream.EndOfList();
  }
  return stream;
}

}  // namespace

int main() {
  // The links are set before the parser is initialised or fed.
  g_TileRendererLinks = {NoInterrupt, ReadRegister, NoFrame, &kMaxVertexW, RecycleOnly, NoWrite, NoDevice};
  TileRenderer::InitParser();

  const TaStream frame = Frame();
  // The stream is built and flattened once, ahead of the clock, so the timed loop only feeds
  // blocks and renders.
  std::vector<uint8_t> bytes(frame.Size() * kTaBlockBytes);
  std::memcpy(bytes.data(), frame.Blocks().data(), bytes.size());

  uint64_t vertices = 0;
  uint64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  double seconds = 0;
  // The body runs at least once, so frames is not zero in the division below.
  do {
    for (size_t at = 0; at < bytes.size(); at += kTaBlockBytes) TileRenderer::WriteTaFifo(&bytes[at], kTaBlockBytes);
    // Taken once per frame, after its last block and before the render.
    vertices += TileRenderer::uTaVertexCount;
    TileRenderer::StartRender();
    ++frames;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (seconds < kMinimumSeconds);

  std::printf("TA parser: %.1f million vertices/s (%llu frames of %llu vertices, %zu blocks each)\n",
              static_cast<double>(vertices) / seconds / 1e6, static_cast<unsigned long long>(frames),
              static_cast<unsigned long long>(vertices / frames), frame.Size());
  return 0;
}
