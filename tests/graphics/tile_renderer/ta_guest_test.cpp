// A guest program (tests/guest/ta_program.S) on the whole memory map sends
// a frame to the tile renderer bound as the programs bind it: an opaque list
// through the store queues, a translucent list by channel-2 DMA, then
// STARTRENDER.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/renderer_hooks.h"
#include "graphics/tile_renderer/tile_renderer_binding.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/guest_program.h"
#include "support/temp_dir.h"
#include "tile_renderer_fixture.h"

namespace tile_test {
namespace {

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kDone = 0x600DF00D;

struct RenderSeen {
  int count = 0;
  size_t opaque = 0, translucent = 0;  // vertices the render found
};
RenderSeen g_renderSeen;

size_t SetVertices(uint32_t listType) {
  size_t count = 0;
  for (const auto& [key, list] : TileRenderer::aListSets[listType].lists) count += list->vertices.size();
  return count;
}

void CountRender() {
  ++g_renderSeen.count;
  g_renderSeen.opaque = SetVertices(0);
  g_renderSeen.translucent = SetVertices(2);
  TileRenderer::Render();
}

TEST(TaGuestTest, AGuestSendsListsByStoreQueueAndDmaAndRenders) {
  TempWorkingDir dir;
  ScopedRecordingDevice device;
  g_renderSeen = {};
  const RendererHooks savedHooks = g_RendererHooks;
  const TileRendererLinks savedLinks = g_TileRendererLinks;
  BindTileRenderer();
  g_TileRendererLinks.Render = CountRender;
  MachineCpu cpu;
  ASSERT_EQ(BuildMemoryMap(), 0u);

  const std::vector<char> program = ReadGuestProgram("ta_program");
  ASSERT_GT(program.size(), 0x100u) << "ta_program.bin missing or short";
  std::memcpy(GetRamPointer(kOrigin), program.data(), program.size());
  cpu->PC = kOrigin;
  for (int slice = 0; slice < 50 && RamWord(kResults + 40) != kDone; ++slice)
    ASSERT_EQ(cpu->RunSlice(), kSh4StatusOk) << std::hex << "at PC " << cpu->PC;

  uint32_t results[11];
  std::memcpy(results, GetRamPointer(kResults), sizeof results);
  ShutdownMemory();
  g_RendererHooks = savedHooks;
  g_TileRendererLinks = savedLinks;

  ASSERT_EQ(results[10], kDone) << "the program did not finish";
  EXPECT_EQ(results[0], 0x00100000u) << "TA_NEXT_OPB after TA_LIST_INIT";
  EXPECT_EQ(results[1], 0x00200000u) << "TA_ITP_CURRENT after TA_LIST_INIT";
  EXPECT_NE(results[2] & (1u << 7), 0u) << "opaque list done";
  EXPECT_EQ(results[3], 0x00100000u - 8) << "one header";
  EXPECT_EQ(results[4], 0x00200000u + 32 * 3) << "three vertices";
  EXPECT_NE(results[5] & (1u << 9), 0u) << "translucent list done";
  EXPECT_NE(results[5] & (1u << 19), 0u) << "channel-2 DMA done";
  EXPECT_EQ(results[5] & (1u << 7), 0u) << "acknowledged";
  EXPECT_EQ(results[6], 0x00100000u - 16);
  EXPECT_EQ(results[7], 0x00200000u + 32 * 7);
  EXPECT_EQ(results[8], 0u) << "no render is done before STARTRENDER";
  EXPECT_NE(results[9] & (1u << 2), 0u) << "render done";
  EXPECT_EQ(g_renderSeen.count, 1);
  EXPECT_EQ(g_renderSeen.opaque, 5u) << "a strip of three and its two repeats";
  EXPECT_EQ(g_renderSeen.translucent, 5u) << "a strip of four and its repeat";
}

}  // namespace
}  // namespace tile_test
