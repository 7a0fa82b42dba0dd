// Booting our guest program (tests/guest/boot_signature.S) the ways the
// start-up offers, through velorund_headless: it runs and leaves its
// signature in RAM, which the runner writes out with -dump.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "machine/disc/iso_fixture.h"
#include "support/file_forms.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr uint32_t kSignature = 0x5160B007;
constexpr uint32_t kSum = 500500;
constexpr uint32_t kIpBinMark = 0x1B1B0300;
constexpr uint32_t kDone = 0x600DF00D;
constexpr int kStartFailed = 255;
constexpr int kUsage = 2;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";

uint32_t Word(const Bytes& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

void AppendWord(Bytes& bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = ReadFileBytes(kGuest / "boot_signature.bin");
    ASSERT_GT(program_.size(), 16u) << "boot_signature.bin missing";
    WriteFileBytes("prog.bin", program_);
  }

  // Runs the runner in the working directory, bounded in time.
  ProcessResult Run(std::vector<std::string> arguments, const fs::path& runner = kBin) {
    arguments.insert(arguments.begin(),
                     {"/usr/bin/timeout", "120", (runner / "velorund_headless").string()});
    return RunProcess(arguments);
  }

  // Runs a guest of tests/guest for `frames` frames, expecting a clean end,
  // and returns the `length` bytes of RAM from 0x8C0E0000 where the reset
  // guests keep their results.
  Bytes RunResetGuest(const char* guest, const char* frames, uint32_t length) {
    WriteFileBytes("guest.bin", ReadFileBytes(kGuest / guest));
    const std::string dump = "0x8C0E0000:" + std::to_string(length) + ":found.bin";
    const ProcessResult result = Run({"-file", "guest.bin", "-frames", frames, "-dump", dump});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadFileBytes("found.bin");
  }

  // Boots with `arguments`, runs two frames and returns the signature area.
  Bytes Boot(std::vector<std::string> arguments, const fs::path& runner = kBin) {
    for (const char* extra : {"-frames", "2", "-dump", "0x8C0F0000:20:signature.bin"})
      arguments.push_back(extra);
    fs::remove("signature.bin");
    const ProcessResult result = Run(arguments, runner);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadFileBytes("signature.bin");
  }

  void ExpectSignature(const Bytes& area, uint32_t ipBinMark) {
    ASSERT_EQ(area.size(), 20u);
    EXPECT_EQ(Word(area, 0), kSignature);
    EXPECT_EQ(Word(area, 4), Word(program_, 0)) << "not loaded at 0x8C010000";
    EXPECT_EQ(Word(area, 8), kSum);
    EXPECT_EQ(Word(area, 12), ipBinMark);
    EXPECT_EQ(Word(area, 16), kDone);
  }

  void MakeIso(const char* image, bool withProgram) {
    const fs::path tree = dir_.Path() / (std::string(image) + ".tree");
    fs::create_directories(tree);
    if (withProgram) WriteFileBytes(tree / "1ST_READ.BIN", program_);
    WriteFileBytes(tree / "README.TXT", {'h', 'i'});
    disc_test::MakeIso(tree, dir_.Path() / image, "-l -V BOOTTEST");
  }

  TempWorkingDir dir_;
  Bytes program_;
};

TEST_F(BootTest, RawBinaryWithAndWithoutHeaderImageAndIpBinAllRunTheProgram) {
  Bytes headed;
  AppendWord(headed, 0xDEADDEAD);
  AppendWord(headed, 0xDEADDEAD);
  headed.resize(4096, 0x5A);
  headed.insert(headed.end(), program_.begin(), program_.end());
  WriteFileBytes("headed.bin", headed);
  WriteFileBytes("demo.ISO", program_);  // the extension test is case-sensitive: a raw binary
  WriteFileBytes("my prog.bin", program_);
  WriteFileBytes("IP.BIN", ReadFileBytes(kGuest / "boot_ip_bin.bin"));
  MakeIso("game.iso", true);

  struct Case {
    std::vector<std::string> arguments;
    uint32_t ipBinMark;
  };
  const Case cases[] = {
      {{"-file", "prog.bin"}, 0},
      {{"-file:headed.bin"}, 0},
      {{"-file", "game.iso"}, 0},
      {{"-file:demo.ISO"}, 0},
      {{"-file", "my prog.bin"}, 0},
      {{"-file:my prog.bin"}, 0},
      // The quotes passed on by a launcher that does not split as a shell.
      {{"-file:\"my prog.bin\""}, 0},
      {{"-file", "\"my prog.bin\""}, 0},
      {{"-file:prog.bin", "-ip_bin:1"}, kIpBinMark},
      {{"-file", "game.iso", "-ip_bin", "1"}, kIpBinMark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    ExpectSignature(Boot(c.arguments), c.ipBinMark);
  }
}

TEST_F(BootTest, WithoutAnInputPluginTheRunnerUsesItsIdleOne) {
  fs::copy_file(kBin / "velorund_headless", dir_.Path() / "velorund_headless");
  fs::copy_file(kBin / "libcd_rom.so", dir_.Path() / "libcd_rom.so");  // linked, found beside it
  ExpectSignature(Boot({"-file", "prog.bin"}, dir_.Path()), 0);
}

TEST_F(BootTest, AHeaderLongerThanTheProgramStaysBehindIt) {
  Bytes file;
  AppendWord(file, 0xDEADDEAD);
  AppendWord(file, 0xDEADDEAD);
  file.resize(4096, 0x5A);
  AppendWord(file, 0x44332211);
  WriteFileBytes("tiny.bin", file);
  const ProcessResult result =
      Run({"-file", "tiny.bin", "-frames", "0", "-dump", "0x8C010000:4100:ram.bin"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  Bytes expected(file.begin() + 4096, file.end());
  expected.insert(expected.end(), file.begin() + 4, file.begin() + 4096);
  expected.resize(4100, 0);
  EXPECT_EQ(ReadFileBytes("ram.bin"), expected);
}

TEST_F(BootTest, StartFailuresEndWithAMessageNamingTheFile) {
  Bytes shortHeader;
  AppendWord(shortHeader, 0xDEADDEAD);
  AppendWord(shortHeader, 0xDEADDEAD);
  shortHeader.resize(100, 0);
  WriteFileBytes("short.bin", shortHeader);
  WriteFileBytes("big.bin", Bytes(0x00FF0000 + 1, 0x09));
  MakeIso("empty.iso", false);
  fs::create_directories("folder");
  fs::create_directories("folder.iso");
  ASSERT_EQ(mkfifo("fifo.bin", 0644), 0);
  ASSERT_EQ(mkfifo("fifo.iso", 0644), 0);
  WriteFileBytes("text.iso", Bytes(40000, 'x'));
  // An image cut inside 1ST_READ.BIN, a big file placed last.
  program_.resize(200000, 0x11);
  MakeIso("cut.iso", true);
  fs::resize_file(dir_.Path() / "cut.iso", 150000);
  const std::string longPath(300, 'p');

  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"-file", "missing.bin"}, "can't open missing.bin: No such file or directory"},
      {{"-file", "folder"}, "can't open folder: not a regular file; a CD drive is read with -drive"},
      {{"-file", "missing.iso"}, "can't open missing.iso: No such file or directory"},
      {{"-file", "folder.iso"},
       "can't open folder.iso: not a regular file; a CD drive is read with -drive"},
      // A FIFO is refused before it is opened, so the start never blocks on it.
      {{"-file", "fifo.bin"}, "can't open fifo.bin: not a regular file; a CD drive is read with -drive"},
      {{"-file", "fifo.iso"}, "can't open fifo.iso: not a regular file; a CD drive is read with -drive"},
      {{"-file", "text.iso"}, "can't open text.iso: not an ISO9660 image"},
      {{"-file", "empty.iso"}, "can't open empty.iso/1ST_READ.BIN: no 1ST_READ.BIN on the disc"},
      {{"-file", "cut.iso"}, "can't open cut.iso/1ST_READ.BIN: truncated image"},
      {{"-file", "prog.bin", "-ip_bin", "1"}, "can't load IP.BIN"},
      {{"-file", "short.bin"}, "can't load short.bin: its 0xDEADDEAD header needs 4096 bytes"},
      {{"-file", "big.bin"},
       "can't load big.bin: it is larger than the 16711680 bytes of RAM above 0x8C010000"},
      {{"-file", longPath}, "the value of -file is longer than 255 characters"},
      // A drive letter with no device opens as an empty drive, so a drive
      // boot goes on to the boot ROM, which is not there.
      {{}, "can't read dc_bios.bin"},
      {{"-ip_bin", "1"}, "can't read dc_bios.bin"},  // IP.BIN only with a file
      {{"-drive", "e"}, "can't read dc_bios.bin"},
      {{"-drive", "1"}, "can't read TOC from 1: drive"},  // not a drive letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcessResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, kStartFailed);
    EXPECT_NE(result.err.find(std::string("ERROR: ") + c.message + "\n"), std::string::npos)
        << result.err;
  }
}

// A guest that starts sort DMA in a loop, hundreds of thousands of times a
// frame: the runner says so once and the count at exit, and runs on.
TEST_F(BootTest, AGuestStartingSortDmaInALoopIsToldOnce) {
  const ProcessResult result =
      RunProcess({(kBin / "velorund_headless").string(), "-file", (kGuest / "sort_dma_loop.bin").string(),
                  "-frames", "60"},
                 kProcessTimeoutSeconds, {"SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(result.exitCode, 0) << result.err.substr(0, 2000);
  EXPECT_EQ(Occurrences(result.err, "sort dma"), 2u) << result.err.substr(0, 2000);
  EXPECT_NE(result.err.find("velorund_headless: sort dma: ormild\n"), std::string::npos) << result.err;
  const size_t counted = result.err.find("\nsort dma: ");
  ASSERT_NE(counted, std::string::npos) << result.err;
  // Thousands at least: a count of a few would mean the loop did not run.
  const std::string count = result.err.substr(counted + 11, result.err.find(" more times\n", counted) - counted - 11);
  EXPECT_NE(count.find(','), std::string::npos) << result.err;
}

TEST_F(BootTest, TheRunnerRefusesABadCommandLine) {
  const std::vector<std::string> cases[] = {
      {"-file", "prog.bin", "-bogus", "1"},
      {"-file", "prog.bin", "-frames", "many"},
      {"-file", "prog.bin", "-frames"},
      // Numbers are digits alone, decimal or after one 0x.
      {"-file", "prog.bin", "-frames", "0x0x5"},
      {"-file", "prog.bin", "-frames", " +5"},
      {"-file", "prog.bin", "-frames", "\t5"},
      {"-file", "prog.bin", "-frames:-5"},
      {"-file", "prog.bin", "-frames", "5 "},
      {"-file", "prog.bin", "-frames", "0x"},
      {"-file", "prog.bin", "-frames", "4294967296"},
      {"-file", "prog.bin", "-min-seconds", " 1"},
      {"-file", "prog.bin", "-dump", "0x0x8C010000:4:out.bin"},
      {"-file", "prog.bin", "-dump", "0x8C010000: 4:out.bin"},
      {"-file", "prog.bin", "-oldgfx", "2"},
      {"-file", "prog.bin", "-dump", "0x8C0F0000:20"},
      {"-file", "prog.bin", "-dump", "0x8CFFFFF0:32:out.bin"},  // past the end of RAM
      {"-file", "prog.bin", "-dump", "0x00000000:4:out.bin"},   // not RAM
      {"prog.bin"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.back());
    const ProcessResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, kUsage) << result.err;
    EXPECT_NE(result.err.find("velorund_headless: "), std::string::npos);
  }
  // Decimal and hexadecimal both name the same range.
  ASSERT_EQ(Run({"-file", "prog.bin", "-frames", "0x1F", "-dump", "2348875776:56:a.bin", "-dump",
                 "0x8C010000:0x38:b.bin"})
                .exitCode,
            0);
  EXPECT_EQ(ReadFileBytes("a.bin"), program_);
  EXPECT_EQ(ReadFileBytes("b.bin"), program_);
  // The old renderer runs the same program.
  ASSERT_EQ(Run({"-file", "prog.bin", "-oldgfx", "1", "-dump", "0x8C010000:56:c.bin"}).exitCode, 0);
  EXPECT_EQ(ReadFileBytes("c.bin"), program_);
}

// Programs that stop: a return to the boot ROM (an rts to the initial PR, or
// a jump through the menu vector that returns there) ends the run with its
// line and exit 0; a halfword with no instruction form ends it with exit 3.
// Either way the run ends at that frame, long before the frames asked for,
// and the dumps are written.
TEST_F(BootTest, AStoppedProgramEndsTheRunWithItsLine) {
  struct Case {
    const char* name;
    Bytes program;
    int exitCode;
    const char* line;
  };
  const Case cases[] = {
      {"rts", {0x0B, 0x00, 0x09, 0x00}, 0,
       "velorund_headless: program ended: returned to the boot ROM at frame 1\n"},
      // mov.l @(4,PC),r1; jmp @r1; nop; nop; .long 0x8C0000E0
      {"menu vector", {0x01, 0xD1, 0x2B, 0x41, 0x09, 0x00, 0x09, 0x00, 0xE0, 0x00, 0x00, 0x8C}, 0,
       "velorund_headless: program ended: returned to the boot ROM at frame 1\n"},
      // nop; then 0xFFFD, which no form matches
      {"no form", {0x09, 0x00, 0xFD, 0xFF}, 3,
       "velorund_headless: stopped at frame 1: no SH-4 instruction at 0x8C010002 (0xFFFD)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes("stop.bin", c.program);
    fs::remove("ram.bin");
    const ProcessResult result =
        RunProcess({(kBin / "velorund_headless").string(), "-file", "stop.bin", "-frames", "100000",
                    "-dump", "0x8C010000:4:ram.bin"},
                   60);
    EXPECT_FALSE(result.timedOut) << "the run did not end";
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_NE(result.err.find(c.line), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes("ram.bin"), Bytes(c.program.begin(), c.program.begin() + 4));
  }
}

// A guest's soft reset with the boot-ROM stand-in boots again what Start
// booted, read afresh, into the state Start gave: the guest
// (tests/guest/soft_reset_twice.S) asks for it once, then returns to the boot
// ROM, which ends the run. Each boot notes what it found.
TEST_F(BootTest, ASoftResetBootsTheProgramAgain) {
  const Bytes guest = ReadFileBytes(kGuest / "soft_reset_twice.bin");
  ASSERT_FALSE(guest.empty());
  program_ = guest;
  WriteFileBytes("reset.bin", guest);
  WriteFileBytes("IP.BIN", ReadFileBytes(kGuest / "boot_ip_bin.bin"));
  MakeIso("reset.iso", true);
  // SR, R15, PR, the mark word of the image, the vector at 0x8C0000B8.
  const uint32_t startState[] = {0x700000F0, 0x8C00F400, 0x8C000004, 0x5EED0001, 0x8C0000B8};
  const std::vector<std::string> boots[] = {
      {"-file", "reset.bin"},
      {"-file", "reset.bin", "-ip_bin", "1"},
      {"-file", "reset.iso"},
      {"-file", "reset.iso", "-ip_bin", "1"},
  };
  for (std::vector<std::string> arguments : boots) {
    SCOPED_TRACE(arguments[1] + (arguments.size() > 2 ? " with IP.BIN" : ""));
    fs::remove("boots.bin");
    for (const char* extra : {"-frames", "600", "-dump", "0x8C0E0000:96:boots.bin"}) arguments.push_back(extra);
    const ProcessResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("velorund_headless: program ended: returned to the boot ROM at frame "),
              std::string::npos)
        << result.err;
    const Bytes found = ReadFileBytes("boots.bin");
    ASSERT_EQ(found.size(), 96u);
    EXPECT_EQ(Word(found, 0), 2u) << "boots";
    for (uint32_t boot : {1u, 2u}) {
      for (size_t k = 0; k < std::size(startState); ++k)
        EXPECT_EQ(Word(found, 32 * boot + 4 * k), startState[k]) << "boot " << boot << ", word " << k;
    }
  }
}

// A reset takes effect at the write to SB_SFRES and wins over whatever stop
// follows it: a guest (tests/guest/reset_three_times.S) that leaves its old
// boots at once, back to the boot ROM, to no instruction and into a spin,
// boots four times, each in the state Start gave, and the run ends at the
// fourth boot's own return to the boot ROM.
TEST_F(BootTest, AResetWinsOverTheStopThatFollowsItsWrite) {
  WriteFileBytes("reset.bin", ReadFileBytes(kGuest / "reset_three_times.bin"));
  const ProcessResult result =
      Run({"-file", "reset.bin", "-frames", "600", "-dump", "0x8C0E0000:48:boots.bin"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("velorund_headless: program ended: returned to the boot ROM at frame "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("stopped at frame"), std::string::npos) << result.err;
  const Bytes found = ReadFileBytes("boots.bin");
  ASSERT_EQ(found.size(), 48u);
  EXPECT_EQ(Word(found, 0), 4u) << "boots";
  for (uint32_t boot = 1; boot <= 4; ++boot) {
    EXPECT_EQ(Word(found, 8 * boot), 0x700000F0u) << "SR of boot " << boot;
    EXPECT_EQ(Word(found, 8 * boot + 4), 0x8C00F400u) << "R15 of boot " << boot;
  }
}

// Nothing that the old boot left behind its reset reaches the new boot
// (tests/guest/reset_leaves_nothing.S): neither a channel-2 transfer started
// before the write nor the ones started right after it, over channel 2, G2
// and Maple, nor a timer counting with its interrupt on. The new boot finds
// no start bit set and sees no end, and the SH-4's DMA controller, timer unit
// and interrupt priorities as their reset leaves them.
TEST_F(BootTest, NothingTheOldBootLeftReachesTheNewOne) {
  const Bytes found = RunResetGuest("reset_leaves_nothing.bin", "600", 56);
  ASSERT_EQ(found.size(), 56u);
  EXPECT_EQ(Word(found, 0), 2u) << "boots";
  const std::pair<const char*, uint32_t> fields[] = {
      {"SB_ADST", 0},       {"SB_MDST", 0}, {"SB_C2DST", 0},          {"CHCR2", 0},
      {"DMATCR2", 0},       {"DMAOR", 0},   {"end bits at entry", 0}, {"end bits seen later", 0},
      {"start bits seen later", 0},         {"TSTR", 0},              {"TCR0", 0},
      {"IPRA", 0},          {"TCNT0", 0xFFFFFFFF},
  };
  for (size_t k = 0; k < std::size(fields); ++k)
    EXPECT_EQ(Word(found, 4 + 4 * k), fields[k].second) << fields[k].first << " in the second boot";
}

// A reset asked for inside a loop that the recompiler runs as one region
// (tests/guest/reset_in_loop.S) ends the old boot at the end of the pass
// that wrote it, as anywhere else: the new boot finds one pass.
TEST_F(BootTest, AResetInsideARecompiledLoopEndsItsPass) {
  const Bytes found = RunResetGuest("reset_in_loop.bin", "5", 8);
  ASSERT_EQ(found.size(), 8u);
  EXPECT_EQ(Word(found, 0), 2u) << "boots";
  EXPECT_EQ(Word(found, 4), 1u) << "passes of the first boot's loop";
}

// A jump to the last word or to the last halfword of the address space,
// where no instruction is, ends the run the same way: exit 3 and the address
// in the stop line, the dump written, long before the frames asked for.
TEST_F(BootTest, AJumpToTheTopOfTheAddressSpaceEndsTheRun) {
  for (const auto& [program, address] :
       {std::pair{"jump_to_last_word", "0xFFFFFFFC"}, std::pair{"jump_to_last_halfword", "0xFFFFFFFE"}}) {
    SCOPED_TRACE(program);
    const Bytes code = ReadFileBytes(kGuest / (std::string(program) + ".bin"));
    ASSERT_GE(code.size(), 4u) << program << ".bin missing";
    WriteFileBytes("top.bin", code);
    fs::remove("ram.bin");
    const ProcessResult result =
        RunProcess({(kBin / "velorund_headless").string(), "-file", "top.bin", "-frames", "100000", "-dump",
                    "0x8C010000:4:ram.bin"},
                   60);
    EXPECT_FALSE(result.timedOut) << "the run did not end";
    EXPECT_EQ(result.exitCode, 3) << result.err;
    const std::string line = std::string(": no SH-4 instruction at ") + address + " (0x0000)\n";
    EXPECT_NE(result.err.find("velorund_headless: stopped at frame "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes("ram.bin"), Bytes(code.begin(), code.begin() + 4));
  }
}

// SIGTERM, SIGINT and SIGHUP (the terminal closed) end the run at the end of
// the frame, dumps written, with 128 + the signal, as `timeout` and a shell
// expect.
TEST_F(BootTest, TerminationSignalsEndTheRunWithItsDumps) {
  WriteFileBytes("spin.bin", {0xFE, 0xAF, 0x09, 0x00});  // bra to itself; nop
  for (const auto& [signal, status] : {std::pair{"TERM", 143}, std::pair{"INT", 130}, std::pair{"HUP", 129}}) {
    SCOPED_TRACE(signal);
    fs::remove("ram.bin");
    const ProcessResult result =
        RunProcess({"/usr/bin/timeout", "--preserve-status", "-s", signal, "-k", "30", "2",
                    (kBin / "velorund_headless").string(), "-file", "spin.bin", "-frames", "100000000",
                    "-dump", "0x8C010000:4:ram.bin"},
                   90);
    EXPECT_EQ(result.exitCode, status) << result.err;
    EXPECT_EQ(ReadFileBytes("ram.bin"), Bytes({0xFE, 0xAF, 0x09, 0x00}));
  }
  // Under nohup a hang-up is ignored: the run goes on to its end.
  fs::remove("ram.bin");
  const ProcessResult result =
      RunProcess({"/usr/bin/timeout", "--preserve-status", "-s", "HUP", "-k", "60", "1", "/usr/bin/nohup",
                  (kBin / "velorund_headless").string(), "-file", "spin.bin", "-min-seconds", "3", "-dump",
                  "0x8C010000:4:ram.bin"},
                 90);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("stopped by signal"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFileBytes("ram.bin"), Bytes({0xFE, 0xAF, 0x09, 0x00}));
}

// Unpaired, a quote would take the rest of the line into one value: the
// options after it would be lost and the run would boot something else.
TEST_F(BootTest, AQuoteWithoutItsPairRefusesTheRunNamingItsOption) {
  struct Case {
    std::vector<std::string> arguments;
    const char* option;
  };
  const Case cases[] = {
      {{"-file", "\"prog.bin"}, "-file"},
      {{"-file:\"my prog.bin"}, "-file"},
      {{"-dump", "0x8C010000:4:a\"b", "-file", "prog.bin"}, "-dump"},
      {{"-file", "prog.bin", "-ip_bin", "\"1"}, "-ip_bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ProcessResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, kUsage) << result.err;
    EXPECT_NE(result.err.find(std::string("velorund_headless: ") + c.option +
                              " has a double quote without its pair\nusage: "),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists("vms.bin")) << "the machine was started";
  }
}

TEST_F(BootTest, HelpPrintsTheUsageAndAnEmptyPathIsRefused) {
  for (const char* help : {"-h", "--help"}) {
    const ProcessResult result = Run({help});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("usage: velorund_headless"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("(default 1)"), std::string::npos) << result.out;
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-file", ""}, std::vector<std::string>{"-file:"}}) {
    const ProcessResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, kUsage);
    EXPECT_NE(result.err.find("empty path"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("TOC"), std::string::npos) << "booted the drive: " << result.err;
  }
  // A dump's file name holding "-file" is no boot option.
  const ProcessResult result =
      Run({"-dump", "0x8C010000:56:out-file", "-file", "prog.bin", "-frames", "0"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFileBytes("out-file"), program_);
}

// The card and flash images after a run, whatever the user left there: a
// longer file is never written (its end would be lost), a read-only one
// neither, a shorter one is written whole, a link is written through to its
// target, and a rewritten file keeps its mode.
TEST_F(BootTest, ARunLeavesTheImageFilesAsTheyMayBe) {
  constexpr size_t kImage = 131072;
  enum Kind { kPlain, kLink, kReadOnly, kPrivate };
  struct Case {
    Kind kind;
    size_t size;
    bool written;
  };
  const Case cases[] = {
      {kPlain, 0, true},          {kPlain, 1, true},          {kPlain, kImage - 1, true},
      {kPlain, kImage, true},     {kPlain, kImage + 1, false}, {kPlain, 10 << 20, false},
      {kLink, 100, true},         {kReadOnly, 100, false},    {kPrivate, 100, true},
  };
  for (const Case& c : cases) {
    for (const char* name : {"vms.bin", "dc_flash.bin"}) {
      SCOPED_TRACE(std::string(name) + " kind " + std::to_string(c.kind) + " size " +
                   std::to_string(c.size));
      fs::remove_all("files");
      fs::create_directories("files");
      fs::remove(name);
      Bytes bytes(c.size);
      for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
      const fs::path file = c.kind == kLink ? fs::path("files") / "target.bin" : fs::path(name);
      WriteFileBytes(file, bytes);
      if (c.kind == kLink) fs::create_symlink(fs::absolute(file), name);
      const fs::perms mode = c.kind == kReadOnly  ? fs::perms(0444)
                             : c.kind == kPrivate ? fs::perms(0600)
                                                  : fs::perms(0644);
      fs::permissions(file, mode);

      const ProcessResult result = Run({"-file", "prog.bin", "-frames", "1"});
      EXPECT_EQ(result.exitCode, 0) << result.err;
      Bytes expected = bytes;
      if (c.written) expected.resize(kImage, 0);
      EXPECT_EQ(ReadFileBytes(file), expected);
      EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, mode);
      if (c.kind == kLink) {
        EXPECT_TRUE(fs::is_symlink(name));
      }
      EXPECT_TRUE(LeftTemporaries(file.string()).empty());
      // Each refusal is said once, naming the file.
      const size_t said = result.err.find(name);
      EXPECT_EQ(said != std::string::npos, !c.written) << result.err;
      if (said != std::string::npos) {
        EXPECT_EQ(result.err.find(name, said + 1), std::string::npos) << result.err;
        EXPECT_EQ(result.err.compare(0, 19, "velorund_headless: "), 0) << result.err;
      }
      fs::permissions(file, fs::perms(0644));
    }
  }
}

}  // namespace
