// The ARM7 in the machine: our SH-4 program (tests/guest/arm7_boot_program.S)
// loads an ARM program into sound RAM, releases the ARM7 through the AICA's
// reset register, and copies what the ARM7 stored into main RAM, which
// velorund_headless writes out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";

uint32_t Word(const std::vector<unsigned char>& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

TEST(Arm7Boot, TheSh4StartsTheArm7OnAProgramInSoundRam) {
  TempWorkingDir dir;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const ProcessResult run = RunProcess({"/usr/bin/timeout", "120", (kBin / "velorund_headless").string(), "-file",
                                        (kGuest / "arm7_boot_program.bin").string(), "-frames", "4", "-dump",
                                        "0x8C0F0000:20:results.bin"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto results = ReadFileBytes("results.bin");
  EXPECT_EQ(Word(results, 16), 0x600DF00Du) << "the SH-4 program did not finish";
  EXPECT_EQ(Word(results, 0), 0xA7B0A7B0u) << "the ARM7 left no signature";
  EXPECT_EQ(Word(results, 4), 5050u);
  EXPECT_EQ(Word(results, 8), 5050u * 5050u);
  EXPECT_EQ(Word(results, 12), 0u);
}

}  // namespace
