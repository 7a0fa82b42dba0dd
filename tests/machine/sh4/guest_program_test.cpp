// A guest program assembled at build time (tests/guest/interp_program.S) runs
// under RunSlice to its end: a loop with a subroutine, the FPU in both
// precisions, a TRAPA with its RTE, then SLEEP.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "guest_cpu_fixture.h"
#include "support/guest_program.h"

namespace {

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kMaxSlices = 50;

class GuestProgramTest : public GuestCpuTest {};

TEST_F(GuestProgramTest, RunsToItsEndUnderRunSlice) {
  const std::vector<char> program = ReadGuestProgram("interp_program");
  ASSERT_GT(program.size(), 0x100u) << "interp_program.bin missing or short";
  std::memcpy(pages_.Host(kOrigin), program.data(), program.size());
  cpu_->PC = kOrigin;

  uint32_t traps = 0;
  uint32_t slices = 0;
  while (!cpu_->bSleeping && slices < kMaxSlices) {
    const uint32_t status = cpu_->RunSlice();
    ++slices;
    if (status == kSh4StatusStop) {
      ++traps;
      cpu_->uStatus = kSh4StatusOk;  // as the debugger does after a stop
      continue;
    }
    ASSERT_EQ(status, kSh4StatusOk) << std::hex << "at PC " << cpu_->PC;
  }
  ASSERT_EQ(cpu_->bSleeping, 1) << "the program did not reach its sleep";
  EXPECT_EQ(traps, 1u);

  uint32_t results[12];
  std::memcpy(results, pages_.Host(kResults), sizeof results);
  EXPECT_EQ(results[0], 385u);
  EXPECT_EQ(std::bit_cast<float>(results[1]), 192.5f);
  EXPECT_EQ(results[2], 148225u);
  EXPECT_EQ(PackDouble(results[3], results[4]), 148225.0);
  EXPECT_EQ(results[5], results[6]) << "SPC is the address after the trapa";
  EXPECT_EQ(results[7], 0xA5u);
  EXPECT_EQ(results[8], 1u) << "rte's delay slot ran in the restored bank";
  EXPECT_EQ(results[9], 0x77u) << "the handler's bank left bank 0 alone";
  EXPECT_EQ(results[10], 1u);
  EXPECT_EQ(results[11], 0x600DF00Du);
  EXPECT_EQ(cpu_->VBR, kOrigin + 0x100);
  EXPECT_EQ(cpu_->uGprBank, 0u);
  EXPECT_EQ(Recorded(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x1F000024, 0x160},
                                                                   {0x1F000020, 0x84}}));
  EXPECT_EQ(GuestPages::UnmappedAccesses(), 0u);
}

}  // namespace
