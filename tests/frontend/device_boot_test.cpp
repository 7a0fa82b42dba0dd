// Our device guest programs booted through velorund_headless as the
// start-up boots a disc image: the GD-ROM reader finds a file on its own
// genisoimage disc through the boot ROM's calls, and the Maple program
// talks to the controllers and the memory card.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/disc/iso_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Builds a disc image around a guest program, runs it in a child process and judges it by the
// memory ranges that run dumps to files. BootImage leaves everything in the test's temporary
// folder and the tests read the dumps back by bare name, so the TempWorkingDir must outlive both
// steps. Each guest leaves kDone in its results, and the tests stop there if it is missing.
constexpr uint32_t kDone = 0x600DF00D;
const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";

// An offset whose four bytes don't fit gives 0, so a short dump fails the kDone check instead of
// being read past its end. In a 40-byte dump the last word is at 36.
uint32_t Word(const Bytes& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

// Makes game.iso holding `program` as 1ST_READ.BIN and the files given,
// boots it for two frames and dumps the ranges asked.
ProcessResult BootImage(const TempWorkingDir& dir, const char* program,
                        const std::vector<std::pair<std::string, Bytes>>& files,
                        const std::vector<std::string>& dumps) {
  // A folder of its own keeps game.iso and the dumps out of the image.
  const fs::path tree = dir.Path() / "tree";
  fs::create_directories(tree);
  WriteFileBytes(tree / "1ST_READ.BIN", ReadFileBytes(kGuest / program));
  for (const auto& [name, bytes] : files) WriteFileBytes(tree / name, bytes);
  disc_test::MakeIso(tree, dir.Path() / "game.iso", "");
  // timeout ends a hung run after 120 seconds with status 124, which the callers' exit code check
  // catches.
  std::vector<std::string> arguments = {"/usr/bin/timeout", "120",
                                        (kBin / "velorund_headless").string(),
                                        "-file", "game.iso", "-frames", "2"};
  for (const std::string& dump : dumps) {
    arguments.push_back("-dump");
    arguments.push_back(dump);
  }
  return RunProcess(arguments);
}

TEST(DeviceBootTest, ABootedProgramReadsAFileFromItsDiscThroughTheBootRomCalls) {
  TempWorkingDir dir;
  const Bytes data = disc_test::Pattern(5000, 4);
  const ProcessResult result =
      BootImage(dir, "gdrom_read_program.bin", {{"ABOUT.TXT", {'h', 'i'}}, {"DATA.BIN", data}},
                {"0x8C018000:40:results.bin", "0x8C100000:5000:data.bin"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Bytes results = ReadFileBytes("results.bin");
  ASSERT_EQ(Word(results, 36), kDone) << "the program did not finish";
  EXPECT_EQ(Word(results, 0), 0x40000096u);
  for (size_t check : {4, 8, 12, 20}) EXPECT_EQ(Word(results, check), 2u) << check;
  EXPECT_EQ(Word(results, 16), 5000u);
  EXPECT_EQ(Word(results, 24), 0xFFFFFFFFu);
  EXPECT_EQ(ReadFileBytes("data.bin"), data);
}

TEST(DeviceBootTest, ABootedProgramUsesTheMapleBusAndTheCard) {
  TempWorkingDir dir;
  const ProcessResult result = BootImage(dir, "maple_program.bin", {},
                                         {"0x8C018000:12:results.bin", "0x8C020000:0xA00:replies.bin"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(Word(ReadFileBytes("results.bin"), 8), kDone) << "the program did not finish";
  const Bytes replies = ReadFileBytes("replies.bin");
  EXPECT_EQ(Word(replies, 0x000), 0x1C210005u);
  EXPECT_EQ(Word(replies, 0x100), 0x1C010005u);
  EXPECT_EQ(Word(replies, 0x200), 0x1C604005u);
  EXPECT_EQ(Word(replies, 0x300), 0x03210008u);
  EXPECT_EQ(Word(replies, 0x400), 0x03604008u);
  EXPECT_EQ(Word(replies, 0x500), 0x00010007u);
  // The top byte counts the words after the header: 0x82 is 130 words, or 520 bytes, 8 of them
  // before the 512-byte block. This reply thus ends at 0x80C.
  EXPECT_EQ(Word(replies, 0x600), 0x82010008u);
  EXPECT_EQ(Word(replies, 0x900), 0x07010008u);

  const Bytes card = ReadFileBytes("vms.bin");
  ASSERT_EQ(card.size(), 0x20000u);
  // Block 5 starts at byte 2560 and holds 128 words. Word 1 is 0x05060708; from k = 64 the sum
  // wraps at 32 bits, starting again at 0x02030404.
  for (uint32_t k = 0; k < 128; ++k) ASSERT_EQ(Word(card, 5 * 512 + 4 * k), 0x01020304 + k * 0x04040404) << k;
  EXPECT_EQ(Bytes(card.begin() + 5 * 512, card.begin() + 6 * 512),
            Bytes(replies.begin() + 0x60C, replies.begin() + 0x60C + 512));
}

}  // namespace
