// Guests that restart a DMA in a loop (tests/guest/dma_loop.c), one per
// path, through velorund_headless: each transfer takes its time on the
// console's bus, so ten frames run in seconds, and the guest counts as many
// transfers as that time allows, each running right after its start and
// ended once its end interrupt is seen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";

constexpr uint32_t kFrames = 10;
// A loaded machine runs ten frames of any of these in a few seconds; before
// transfers took time, one frame cost seconds to minutes.
constexpr double kBoundSeconds = 60.0;
// SH-4 cycles in the run: 1,800,000 a frame at 100 % speed.
constexpr uint64_t kRunCycles = uint64_t{kFrames} * 1'800'000;

struct LoopCase {
  const char* name;
  const char* program;
  const char* renderer;  // "-oldgfx" value, or null for the tile renderer
  // One transfer's bus time: bytes at the bus's peak rate, in SH-4 cycles
  // (108,000,000 a second).
  uint64_t transferCycles;
};

// 1 MB at 800 MB/s; 64 x 64 macroblocks (1.5 MB) at 800 MB/s; 2 MB at
// 50 MB/s; 16 block reads of 20 bytes out and 524 back at 2 Mbit/s.
const LoopCase kCases[] = {
    {"TileAccelerator", "dma_loop_ta", nullptr, 141558},
    {"TileAcceleratorOldRenderer", "dma_loop_ta", "1", 141558},
    {"YuvConverter", "dma_loop_yuv", nullptr, 212337},
    {"G2", "dma_loop_g2", nullptr, 4529849},
    {"Maple", "dma_loop_maple", nullptr, 16 * 544 * 432},
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class DmaLoopTest : public ::testing::TestWithParam<LoopCase> {
 protected:
  TempWorkingDir dir_;
};

TEST_P(DmaLoopTest, TenFramesEndInSecondsWithTheTransfersTheBusAllows) {
  const LoopCase& c = GetParam();
  std::vector<std::string> argv = {(kBin / "velorund_headless").string(), "-file",
                                   (kGuest / (std::string(c.program) + ".bin")).string(), "-frames",
                                   std::to_string(kFrames), "-dump", "0x8C0F0000:12:counts.bin"};
  if (c.renderer != nullptr) argv.insert(argv.end(), {"-oldgfx", c.renderer});
  const ProcessResult result = RunProcess(argv, kBoundSeconds, {"SDL_AUDIODRIVER=dummy"});
  ASSERT_FALSE(result.timedOut) << "ten frames took over " << kBoundSeconds << " s";
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const std::vector<unsigned char> bytes = ReadFileBytes("counts.bin");
  ASSERT_EQ(bytes.size(), 12u);
  uint32_t counts[3];
  std::memcpy(counts, bytes.data(), sizeof counts);
  const uint32_t ended = counts[0], busyAfterStart = counts[1], idleAfterEnd = counts[2];

  // No more than the bus carries; a few rounds fewer for the tick at which
  // each end is seen and the guest's own loop.
  const uint64_t most = kRunCycles / c.transferCycles;
  EXPECT_LE(ended, most);
  EXPECT_GE(ended, most * 9 / 10);
  EXPECT_EQ(busyAfterStart, ended) << "the start register reads 1 right after the start";
  EXPECT_EQ(idleAfterEnd, ended) << "the second start begins nothing: idle at the end interrupt";
}

INSTANTIATE_TEST_SUITE_P(Paths, DmaLoopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

}  // namespace
