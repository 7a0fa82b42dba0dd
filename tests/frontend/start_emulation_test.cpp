// The start-up in the test process: where it points the CPU, which disc
// source it makes current, and the raw-binary loader's edges.
#include "frontend/start_emulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dynarec/dynarec.h"
#include "frontend/main_loop.h"
#include "frontend/recompiler_calls.h"
#include "frontend/settings.h"
#include "frontend/stopped_cpu.h"
#include "graphics/render_device.h"
#include "host/message_box.h"
#include "machine/disc/disc_source.h"
#include "machine/disc/iso_fixture.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/watched_memory.h"
#include "machine/sh4/sh4.h"
#include "machine/sh4/soft_reset.h"
#include "sound/arm7/arm7_cpu.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";

// The extension keeps its dot and its case, and a path without one gives an empty string, not
// null, which EXPECT_STREQ tells apart. A slash or a backslash ends a component, so the dot in
// "a.b\game" belongs to the directory and does not count.
TEST(PathExtensionTest, TakesTheLastDotOfTheLastComponent) {
  struct Case {
    const char* path;
    const char* extension;
  };
  const Case cases[] = {
      {"game.iso", ".iso"},     {"dir/game.ISO", ".ISO"}, {"a.b/game", ""},
      {"a.b\\game", ""},        {"game.tar.iso", ".iso"}, {"noextension", ""},
      {".hidden", ".hidden"},   {"dir/", ""},             {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(PathExtension(c.path), c.extension) << c.path;
}

class RawBinaryTest : public ::testing::Test {
 protected:
  // Leaves 16 bytes beyond `room` and fills everything with 0xAA, so a test can see both what was
  // left unread and a write past the end: with room 5, ram_[5] must still be 0xAA.
  RawLoadResult Load(const Bytes& file, size_t room) {
    WriteFileBytes("raw.bin", file);
    ram_.assign(room + 16, 0xAA);
    return LoadRawBinary("raw.bin", ram_.data(), room);
  }

  // Byte i is the low byte of i * 7 + 1, which repeats only after 256 bytes, so data loaded at a
  // slightly wrong offset does not compare equal. Below 8 bytes there is no room for both mark
  // words and none is written.
  static Bytes Headed(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    const uint32_t mark = kRawHeaderMark;
    if (size >= 8) {
      std::memcpy(bytes.data(), &mark, 4);
      std::memcpy(bytes.data() + 4, &mark, 4);
    }
    return bytes;
  }

  TempWorkingDir dir_;
  Bytes ram_;
};

TEST_F(RawBinaryTest, LoadsWholeFilesAndSkipsTheHeader) {
  const Bytes plain = {1, 2, 3, 4, 5};
  EXPECT_EQ(Load(plain, 5), RawLoadResult::kLoaded);
  EXPECT_EQ(Bytes(ram_.begin(), ram_.begin() + 6), (Bytes{1, 2, 3, 4, 5, 0xAA}));

  const Bytes headed = Headed(kRawHeaderSize + 10);
  // The file is 10 bytes larger than the room yet loads, because only what follows the header has
  // to fit in the end.
  EXPECT_EQ(Load(headed, kRawHeaderSize), RawLoadResult::kLoaded);
  EXPECT_EQ(Bytes(ram_.begin(), ram_.begin() + 10), Bytes(headed.end() - 10, headed.end()));
  // The rest of the header was read there first and stays.
  EXPECT_EQ(Bytes(ram_.begin() + 10, ram_.begin() + kRawHeaderSize),
            Bytes(headed.begin() + 10, headed.begin() + kRawHeaderSize));
  EXPECT_EQ(ram_[kRawHeaderSize], 0xAA);

  // Only the first word marked: no header.
  Bytes halfMarked = Headed(kRawHeaderSize + 10);
  halfMarked[4] = 0;
  EXPECT_EQ(Load(halfMarked, halfMarked.size()), RawLoadResult::kLoaded);
  EXPECT_EQ(Bytes(ram_.begin(), ram_.begin() + halfMarked.size()), halfMarked);
}

TEST_F(RawBinaryTest, RefusesWhatWouldNotFitOrHasNoRoomForItsHeader) {
  EXPECT_EQ(Load(Bytes(100, 1), 100), RawLoadResult::kLoaded);
  EXPECT_EQ(Load(Bytes(101, 1), 100), RawLoadResult::kTooLarge);
  EXPECT_EQ(ram_[0], 0xAA) << "nothing is read when the file is refused";
  EXPECT_EQ(Load(Headed(kRawHeaderSize + 100), kRawHeaderSize), RawLoadResult::kLoaded);
  // The 100 bytes after the header are one more than the room.
  EXPECT_EQ(Load(Headed(kRawHeaderSize + 100), 99), RawLoadResult::kTooLarge);
  EXPECT_EQ(Load(Headed(kRawHeaderSize - 1), kRawHeaderSize), RawLoadResult::kHeaderTooShort);
  // Eight bytes are just the two mark words: enough to be taken for a headed file, too few to hold
  // the header.
  EXPECT_EQ(Load(Headed(8), kRawHeaderSize), RawLoadResult::kHeaderTooShort);
  EXPECT_EQ(LoadRawBinary("missing.bin", ram_.data(), 16), RawLoadResult::kCannotOpen);
}

class StartEmulationTest : public ::testing::Test {
 protected:
  // The same program is laid out as a plain file and as 1ST_READ.BIN in a disc image, so one
  // comparison with program_ serves both ways of booting.
  void SetUp() override {
    program_ = ReadFileBytes(kGuest / "boot_signature.bin");
    ASSERT_FALSE(program_.empty());
    WriteFileBytes("prog.bin", program_);
    WriteFileBytes("IP.BIN", ReadFileBytes(kGuest / "boot_ip_bin.bin"));
    const fs::path tree = dir_.Path() / "tree";
    fs::create_directories(tree);
    WriteFileBytes(tree / "1ST_READ.BIN", program_);
    disc_test::MakeIso(tree, dir_.Path() / "game.iso", "-l");
  }

  // The machine and these globals outlive a test, and this runs after a failed assertion too. A
  // test that shuts the machine down itself must clear g_bStarted, or it would be shut down here a
  // second time.
  void TearDown() override {
    if (g_bStarted) ShutdownMachine();
    g_bStarted = 0;
    g_bBiosHle = 0;
    g_pDiscSource = nullptr;
    g_ImageDiscSource.Close();
    g_szCommandLine[0] = '\0';
  }

  // StartEmulation takes no arguments; the options reach it through the global command line.
  void Start(const char* commandLine) {
    std::snprintf(g_szCommandLine, sizeof g_szCommandLine, "%s", commandLine);
    StartEmulation();
  }

  TempWorkingDir dir_;
  Bytes program_;
};

TEST_F(StartEmulationTest, BuildsTheMachineAndPointsTheCpuAtTheBootedProgram) {
  struct Case {
    const char* commandLine;
    uint32_t pc;
    DiscSource* source;
  };
  // Options are written with a colon or a space. -ip_bin changes only the entry point, and the
  // kind of file decides the disc source.
  const Case cases[] = {
      {"-file:prog.bin", kProgramLoadAddress, &g_DriveDiscSource},
      {"-file prog.bin -ip_bin:1", kIpBinEntry, &g_DriveDiscSource},
      {"-file:game.iso", kProgramLoadAddress, &g_ImageDiscSource},
      {"-file:game.iso -ip_bin 1", kIpBinEntry, &g_ImageDiscSource},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Start(c.commandLine);
    ASSERT_NE(g_pSh4Cpu, nullptr);
    EXPECT_NE(g_pRenderDevice, nullptr);
    EXPECT_NE(g_pWatchRegistry, nullptr);
    EXPECT_NE(g_pArm7, nullptr);
    EXPECT_EQ(g_pDynarec, &g_Dynarec);
    EXPECT_EQ(g_pSh4Cpu->PC, c.pc);
    EXPECT_EQ(g_bBiosHle, 1);
    EXPECT_EQ(g_pDiscSource, c.source);
    // The program is in RAM even when the CPU starts at kIpBinEntry instead.
    EXPECT_EQ(std::memcmp(GetRamPointer(kProgramLoadAddress), program_.data(), program_.size()), 0);
    ShutdownMachine();
    EXPECT_EQ(g_pSh4Cpu, nullptr);
    EXPECT_EQ(g_pRenderDevice, nullptr);
    EXPECT_EQ(g_pArm7, nullptr);
    EXPECT_EQ(g_pWatchRegistry, nullptr);
    // Without this the next case's Start would count as a second start and do nothing.
    g_bStarted = 0;
  }
}

TEST_F(StartEmulationTest, ASecondStartDoesNothing) {
  Start("-file:prog.bin");
  Sh4Cpu* cpu = g_pSh4Cpu;
  // A marker address: a second start that took effect would move PC to kIpBinEntry.
  cpu->PC = 0x8C0ABCDE;
  Start("-file:prog.bin -ip_bin:1");
  EXPECT_EQ(g_pSh4Cpu, cpu);
  EXPECT_EQ(cpu->PC, 0x8C0ABCDEu);
}

// A reset whose program has gone since Start says why in a box and leaves the
// CPU at the reset vector, where nothing is: the machine stops there.
TEST_F(StartEmulationTest, AResetWhoseProgramIsGoneSaysWhyAndStops) {
  // Static, so that the lambda below can reach it without a capture; cleared because it would keep
  // its lines if the test ran again in this process.
  static std::vector<std::string> shown;
  shown.clear();
  Start("-file:prog.bin");
  fs::remove("prog.bin");
  const host::MessageBoxSink previous = host::SetMessageBoxSink(
      [](const char* text, const char* caption, host::MessageIcon) { shown.push_back(std::string(caption) + ": " + text); });
  RequestSh4Reset();
  RunRecompilerFrame();
  // Put back before the assertions, since a failing ASSERT returns at once and would leave the
  // sink in place.
  host::SetMessageBoxSink(previous);
  ASSERT_EQ(shown.size(), 1u);
  // rfind from position 0 is a prefix test; the rest of the message is left open.
  EXPECT_EQ(shown[0].rfind("ERROR: can't open prog.bin", 0), 0u) << shown[0];
  const StoppedCpu stop = FindStoppedCpu();
  EXPECT_EQ(stop.eKind, CpuStop::kNoInstruction);
  EXPECT_EQ(stop.uPC, 0xA0000000u);
  EXPECT_EQ(DescribeStop(stop), "no SH-4 instruction at 0xA0000000 (0x0000)");
}

// A drive boot runs the real boot ROM, and a reset runs it again from its
// reset vector; no program is booted in its place.
TEST_F(StartEmulationTest, AResetOfADriveBootRunsTheBootRomFromItsVector) {
  // The first halfword is 0xAFFE: a displacement of -2 halfwords from the branch's address + 4
  // leads back to the branch. The nop fills its delay slot.
  WriteFileBytes("dc_bios.bin", {0xFE, 0xAF, 0x09, 0x00});  // bra to itself; nop
  Start("-drive:e");
  ASSERT_EQ(g_bBiosHle, 0);
  g_pSh4Cpu->PC = 0x8C0ABCDE;
  RequestSh4Reset();
  RunRecompilerFrame();
  // The frame may end on the branch or on its delay slot, so 0xA0000000 and 0xA0000002 both pass.
  EXPECT_EQ(g_pSh4Cpu->PC & ~2u, 0xA0000000u);
  uint32_t loaded = 0;
  std::memcpy(&loaded, GetRamPointer(kProgramLoadAddress), sizeof loaded);
  EXPECT_EQ(loaded, 0u) << "a program was booted";
}

}  // namespace
