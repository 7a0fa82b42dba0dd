// The tile renderer's guest frame (tests/guest/ta_program.S) sent to the old
// renderer bound as velorund_oldgfx binds it: the guest sees the same
// registers and interrupts, and the render finds both arrays filled.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "graphics/old_renderer/old_renderer_binding.h"
#include "graphics/renderer_hooks.h"
#include "graphics/tile_renderer/tile_renderer_fixture.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/temp_dir.h"

namespace old_test {
namespace {

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kDone = 0x600DF00D;

struct RenderSeen {
  int count = 0;
  uint32_t opaque = 0, translucent = 0;  // vertices the render found
  uint32_t opaqueStrips = 0, translucentStrips = 0;
};
RenderSeen g_renderSeen;

void CountRender() {
  ++g_renderSeen.count;
  g_renderSeen.opaque = OldGfxRenderer::opaqueStrips.VertexCount();
  g_renderSeen.translucent = OldGfxRenderer::transStrips.VertexCount();
  g_renderSeen.opaqueStrips = OldGfxRenderer::opaqueStrips.uCount;
  g_renderSeen.translucentStrips = OldGfxRenderer::transStrips.uCount;
  OldGfxRenderer::Render();
}

uint32_t RamWord(uint32_t address) {
  uint32_t value;
  std::memcpy(&value, GetRamPointer(address), 4);
  return value;
}

TEST(OldGuestTest, AGuestFrameReachesTheOldRendererAsItDoesTheTileRenderer) {
  TempWorkingDir dir;
  tile_test::ScopedRecordingDevice device;
  g_renderSeen = {};
  const RendererHooks savedHooks = g_RendererHooks;
  const OldGfxRendererLinks savedLinks = g_OldGfxRendererLinks;
  BindOldGfxRenderer();
  g_OldGfxRendererLinks.Render = CountRender;
  OldGfxRenderer::InitParser();
  g_Sh4Links = DefaultSh4Links();
  g_uCyclesPerFrame = kBaseCyclesPerFrame;
  auto cpu = std::make_unique<Sh4Cpu>();
  cpu->Init();
  g_pSh4Cpu = cpu.get();
  ASSERT_EQ(BuildMemoryMap(), 0u);

  std::ifstream in(VELORUND_BINARY_DIR "/guest/ta_program.bin", std::ios::binary);
  const std::vector<char> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(program.size(), 0x100u) << "ta_program.bin missing or short";
  std::memcpy(GetRamPointer(kOrigin), program.data(), program.size());
  cpu->PC = kOrigin;
  for (int slice = 0; slice < 50 && RamWord(kResults + 40) != kDone; ++slice)
    ASSERT_EQ(cpu->RunSlice(), kSh4StatusOk) << std::hex << "at PC " << cpu->PC;

  uint32_t results[11];
  std::memcpy(results, GetRamPointer(kResults), sizeof results);
  ShutdownMemory();
  g_pSh4Cpu = nullptr;
  g_Sh4Links = DefaultSh4Links();
  g_RendererHooks = savedHooks;
  g_OldGfxRendererLinks = savedLinks;

  ASSERT_EQ(results[10], kDone) << "the program did not finish";
  EXPECT_EQ(results[0], 0x00100000u) << "TA_NEXT_OPB after TA_LIST_INIT";
  EXPECT_EQ(results[1], 0x00200000u) << "TA_ITP_CURRENT after TA_LIST_INIT";
  EXPECT_NE(results[2] & (1u << 7), 0u) << "opaque list done";
  EXPECT_EQ(results[3], 0x00100000u - 8) << "one header";
  EXPECT_EQ(results[4], 0x00200000u + 32 * 3) << "three vertices";
  EXPECT_NE(results[5] & (1u << 9), 0u) << "translucent list done";
  EXPECT_NE(results[5] & (1u << 19), 0u) << "channel-2 DMA done";
  EXPECT_EQ(results[6], 0x00100000u - 16);
  EXPECT_EQ(results[7], 0x00200000u + 32 * 7);
  EXPECT_EQ(results[8], 0u) << "no render is done before STARTRENDER";
  EXPECT_NE(results[9] & (1u << 2), 0u) << "render done";
  EXPECT_EQ(g_renderSeen.count, 1);
  EXPECT_EQ(g_renderSeen.opaque, 3u);
  EXPECT_EQ(g_renderSeen.translucent, 4u);
  EXPECT_EQ(g_renderSeen.opaqueStrips, 1u);
  EXPECT_EQ(g_renderSeen.translucentStrips, 1u);
}

}  // namespace
}  // namespace old_test
