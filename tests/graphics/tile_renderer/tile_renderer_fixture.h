// The tile renderer's parser on fake machine links: interrupts and renders
// are recorded, registers come from a map. Blocks are fed as ParserFeed
// feeds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/render_device.h"
#include "graphics/tile_renderer/tile_renderer.h"
#include "host/gfx/recording_device.h"
#include "graphics/parser_feed.h"

namespace tile_test {

struct FakeMachine {
  std::vector<uint32_t> interrupts;
  std::map<uint32_t, uint32_t> registers;
  uint32_t frame = 0;
  float maxVertexW = 1.0f;
  int renders = 0;
  std::vector<std::pair<uint32_t, uint32_t>> writes;  // register writes through the page tables
  // Each event in order: "interrupt N", "write A", "present".
  std::vector<std::string> events;
};

// A render device on the recording layer, as g_pRenderDevice while it lives.
class ScopedRecordingDevice {
 public:
  ScopedRecordingDevice();
  ~ScopedRecordingDevice();
  gfx::RecordingDevice& Device() { return *recording_; }

 private:
  RenderDevice* saved_;
  std::unique_ptr<RenderDevice> renderDevice_;
  gfx::RecordingDevice* recording_;  // owned by renderDevice_
};

using parser_test::Hook;
using parser_test::Step;

class TileRendererTest : public ::testing::Test, protected parser_test::ParserFeed<TileRenderer> {
 protected:
  // Test has a Run of its own.
  using ParserFeed::Run;
  void SetUp() override;
  void TearDown() override;

  // Puts every static of the parser back to its start.
  static void ResetTileRenderer();

  // The set's one list (fails when it has another count).
  static PolygonList* OnlyList(uint32_t listType);
  static size_t ListCount(uint32_t listType) { return TileRenderer::aListSets[listType].lists.size(); }
  // Every vertex of every set.
  static size_t StoredVertices();
  // x of each vertex, to follow strips.
  static std::vector<float> Xs(const PolygonList& list);

  void SetAllocCtrl(uint32_t value) { fake_.registers[0x005F8140] = value; }

  gfx::RecordingDevice& Device() { return device_->Device(); }

  FakeMachine fake_;

 private:
  TileRendererLinks savedLinks_{};
  std::unique_ptr<ScopedRecordingDevice> device_;
};

}  // namespace tile_test
