// A guest program (tests/guest/asic_vblank_program.S) on the whole memory
// map: it unmasks V-blank-in at level 6 through the ASIC's registers, sleeps,
// and counts the interrupts its handler acknowledges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/asic/hw_registers.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/guest_program.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kSlicesPerFrame = kBaseCyclesPerFrame / kSliceCycles;

TEST(AsicGuestTest, VblankInterruptsReachTheGuestOncePerFrame) {
  TempWorkingDir dir;
  MachineCpu cpu;
  ASSERT_EQ(BuildMemoryMap(), 0u);

  const std::vector<char> program = ReadGuestProgram("asic_vblank_program");
  ASSERT_GT(program.size(), 0x600u) << "asic_vblank_program.bin missing or short";
  std::memcpy(GetRamPointer(kOrigin), program.data(), program.size());
  cpu->PC = kOrigin;

  uint32_t slices = 0;
  uint32_t done = 0;
  while (done != 0x600DF00D && slices < 4 * kSlicesPerFrame) {
    ASSERT_EQ(cpu->RunSlice(), kSh4StatusOk) << std::hex << "at PC " << cpu->PC;
    ++slices;
    std::memcpy(&done, GetRamPointer(kResults + 44), 4);
  }
  uint32_t results[12];
  std::memcpy(results, GetRamPointer(kResults), sizeof results);
  ShutdownMemory();

  ASSERT_EQ(done, 0x600DF00Du) << "the program did not finish";
  EXPECT_EQ(results[0], 3u);
  for (uint32_t run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(results[1 + run], 0x320u);
    EXPECT_EQ(results[4 + run] & 0x3FF, 20u) << "taken at the V-blank-in line";
    EXPECT_NE(results[7 + run] & 8, 0u);
  }
  EXPECT_EQ(results[10], 0u) << "the acknowledgement cleared the bit";
  // The first interrupt comes in frame 0, the third in frame 2.
  EXPECT_GT(slices, 2 * kSlicesPerFrame);
  EXPECT_LT(slices, 3 * kSlicesPerFrame);
}

}  // namespace
