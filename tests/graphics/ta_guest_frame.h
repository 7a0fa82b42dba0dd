// A guest program (tests/guest/ta_program.S) on the whole memory map sends
// a frame to a renderer bound as its program binds it: an opaque list
// through the store queues, a translucent list by channel-2 DMA, then
// STARTRENDER. Both renderers' guest tests run it and check what the guest
// read back the same way.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/renderer_hooks.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/guest_program.h"
#include "support/temp_dir.h"

namespace guest_frame {

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kDone = 0x600DF00D;

// The words the program stores at kResults; the last is kDone at its end.
using Results = std::array<uint32_t, 11>;

// Runs the program to its end with the renderer `bind` binds, its links'
// Render replaced by `render`. The hooks and links are put back after.
template <class Links>
void Run(Links& links, void (*bind)(), void (*render)(), Results& results) {
  TempWorkingDir dir;
  const RendererHooks savedHooks = g_RendererHooks;
  const Links savedLinks = links;
  struct Restore {
    const RendererHooks& hooks;
    Links& links;
    const Links& saved;
    ~Restore() {
      g_RendererHooks = hooks;
      links = saved;
    }
  } restore{savedHooks, links, savedLinks};
  bind();
  links.Render = render;
  MachineCpu cpu;
  ASSERT_EQ(BuildMemoryMap(), 0u);

  const std::vector<char> program = ReadGuestProgram("ta_program");
  ASSERT_GT(program.size(), 0x100u) << "ta_program.bin missing or short";
  std::memcpy(GetRamPointer(kOrigin), program.data(), program.size());
  cpu->PC = kOrigin;
  for (int slice = 0; slice < 50 && RamWord(kResults + 40) != kDone; ++slice)
    ASSERT_EQ(cpu->RunSlice(), kSh4StatusOk) << std::hex << "at PC " << cpu->PC;

  std::memcpy(results.data(), GetRamPointer(kResults), sizeof results);
  ShutdownMemory();
}

// The registers and interrupts the guest read back.
inline void ExpectListsAndRenderSeen(const Results& results) {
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
}

}  // namespace guest_frame
