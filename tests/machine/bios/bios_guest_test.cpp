// Our guest program tests/guest/gdrom_read_program.S, booted as a program
// straight from a disc image is booted: it is the image's 1ST_READ.BIN,
// loaded to 0x8C010000 and run with the boot ROM's calls served here. It
// finds DATA.BIN through the ISO9660 directory with GETTOC2 and PIOREAD
// and leaves the file's bytes in RAM. The image is made by genisoimage.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../disc/iso_fixture.h"
#include "common/emulation_settings.h"
#include "machine/bios/system_bios.h"
#include "machine/disc/disc_source.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/guest_program.h"
#include "support/temp_dir.h"

namespace {

using namespace disc_test;

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kFileDest = 0x8C100000;
constexpr uint32_t kDone = 0x600DF00D;
constexpr size_t kDataSize = 5000;  // two whole sectors and part of a third

TEST(BiosGuestTest, ABootedProgramReadsAFileFromItsDisc) {
  TempDir tree;
  const Bytes data = Pattern(kDataSize, 9);
  WriteFile(tree.path / "disc" / "1ST_READ.BIN",
            ReadFile(VELORUND_BINARY_DIR "/guest/gdrom_read_program.bin"));
  WriteFile(tree.path / "disc" / "ABOUT.TXT", Text("a file before the one it wants"));
  WriteFile(tree.path / "disc" / "DATA.BIN", data);
  const fs::path iso = MakeIso(tree.path / "disc", tree.path / "game.iso", "");

  TempWorkingDir dir;
  MachineCpu cpu;
  SystemBIOS::ResetRequests();
  SystemBIOS::Connect();
  ASSERT_EQ(BuildMemoryMap(), 0u);
  ASSERT_EQ(g_ImageDiscSource.Open(iso.c_str()), 0);
  g_pDiscSource = &g_ImageDiscSource;
  ASSERT_GT(g_ImageDiscSource.IsoLoadFile("1ST_READ.BIN", kOrigin), 0x100);
  g_bBiosHle = 1;
  cpu->SetPC(kOrigin);

  for (int slice = 0; slice < 50 && RamWord(kResults + 36) != kDone; ++slice)
    ASSERT_EQ(cpu->RunSlice(), kSh4StatusOk) << std::hex << "at PC " << cpu->PC;
  uint32_t results[10];
  std::memcpy(results, GetRamPointer(kResults), sizeof results);
  const Bytes loaded(GetRamPointer(kFileDest), GetRamPointer(kFileDest) + kDataSize);
  const size_t leftOver = g_BiosRequests.size();

  g_bBiosHle = 0;
  g_ImageDiscSource.Close();
  g_pDiscSource = nullptr;
  ShutdownMemory();
  SystemBIOS::Disconnect();
  SystemBIOS::ResetRequests();

  ASSERT_EQ(results[9], kDone) << "the program did not finish";
  EXPECT_EQ(results[0], 0x40000096u) << "the table of contents";
  EXPECT_EQ(results[1], 2u) << "GETTOC2";
  EXPECT_EQ(results[2], 2u) << "volume descriptor";
  EXPECT_EQ(results[3], 2u) << "root directory";
  EXPECT_EQ(results[4], kDataSize) << "DATA.BIN was found";
  EXPECT_EQ(results[5], 2u) << "the file read";
  EXPECT_EQ(results[6], 0xFFFFFFFFu) << "a read past the disc's end fails";
  EXPECT_EQ(results[7], 0u) << "BIOS_MISC_INIT";
  EXPECT_EQ(results[8], 0xFFFFFFFFu) << "an unknown command";
  EXPECT_EQ(loaded, data);
  EXPECT_EQ(leftOver, 0u) << "every request was checked";
}

// A program that returns to the boot ROM: an rts to the initial PR, or a
// jump through the menu vector, which returns to PR. The reset vector passes
// the branch on, and the zero RAM there holds no instruction: the CPU stops
// at 0x8C000004.
TEST(BiosGuestTest, AReturnToTheBootRomStopsAtTheResetVector) {
  const struct {
    const char* name;
    std::vector<uint16_t> program;
  } cases[] = {
      {"rts", {0x000B, 0x0009}},
      // mov.l @(4,PC),r1; jmp @r1; nop; nop; .long 0x8C0000E0
      {"menu vector", {0xD101, 0x412B, 0x0009, 0x0009, 0x00E0, 0x8C00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDir dir;
    MachineCpu cpu;
    SystemBIOS::Connect();
    ASSERT_EQ(BuildMemoryMap(), 0u);
    std::memcpy(GetRamPointer(kOrigin), c.program.data(), c.program.size() * 2);
    g_bBiosHle = 1;
    cpu->SetPC(kOrigin);

    const uint32_t status = cpu->RunSlice();
    const uint32_t pc = cpu->PC;
    g_bBiosHle = 0;
    ShutdownMemory();
    SystemBIOS::Disconnect();

    EXPECT_EQ(status, kSh4StatusNoForm);
    EXPECT_EQ(pc, 0x8C000004u);
  }
}

}  // namespace
