// The old renderer's parser on fake machine links: interrupts, renders and
// host-call brackets are recorded, registers come from a map. Blocks are fed
// as ParserFeed feeds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "graphics/old_renderer/old_renderer.h"
#include "graphics/tile_renderer/tile_renderer_fixture.h"
#include "graphics/parser_feed.h"

namespace old_test {

using parser_test::Hook;
using parser_test::Step;

struct FakeMachine {
  std::vector<uint32_t> interrupts;
  std::map<uint32_t, uint32_t> registers;
  uint32_t frame = 0;
  float maxVertexW = 2.0f;
  int renders = 0;
  int hostCallsBegun = 0;
  int hostCallsEnded = 0;
};

class OldRendererTest : public ::testing::Test, protected parser_test::ParserFeed<OldGfxRenderer> {
 protected:
  // Test has a Run of its own.
  using ParserFeed::Run;
  void SetUp() override;
  void TearDown() override;

  // Puts every static of the parser back to its start.
  static void ResetOldRenderer();

  // x of each vertex of a staging array up to its write position.
  static std::vector<float> Xs(const OldGfxRenderer::StripArray& strips);
  // (first, end, has state) of each counted strip.
  static std::vector<std::vector<uint32_t>> Strips(const OldGfxRenderer::StripArray& strips);

  void SetAllocCtrl(uint32_t value) { fake_.registers[0x005F8140] = value; }
  gfx::RecordingDevice& Device() { return device_->Device(); }

  FakeMachine fake_;

 private:
  OldGfxRendererLinks savedLinks_{};
  std::unique_ptr<tile_test::ScopedRecordingDevice> device_;
};

}  // namespace old_test
