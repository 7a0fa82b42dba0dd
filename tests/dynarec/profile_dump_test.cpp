// The block dumps over a guest program run recompiled, and every compiled
// block's code walked by our decoder and capstone alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/sh4_disassembler.h"
#include "dynarec/analyzer/region_info.h"
#include "dynarec/profiler/profile_dump.h"
#include "dynarec/profiler/x86_disassembler.h"
#include "recompiler_fixture.h"
#include "x64_disasm.h"
#include "x86_text_normaliser.h"

namespace {

std::string ReadText(const char* path) {
  // A file that cannot be opened gives an empty string, which then fails the callers' counts and
  // searches.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  // Moves on by one character after a match, so overlapping matches count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class ProfileDumpTest : public RecompilerTest {
 protected:
  void TearDown() override {
    // The switch is a global, so it is cleared here or it would stay set for the next test in the
    // process.
    ProfileDumpClose();
    g_bProfileDump = 0;
    RecompilerTest::TearDown();
  }
  std::vector<const BlockRecord*> Records() {
    std::vector<const BlockRecord*> records;
    for (const BlockRecord* r = dynarec().pCurrentRecord; r != nullptr; r = r->pPrevious) records.push_back(r);
    return records;
  }
};

TEST_F(ProfileDumpTest, NoFileWhileTheSwitchIsClear) {
  ASSERT_TRUE(LoadProgram("dyn_control"));
  for (int frame = 0; frame < 3; ++frame) dynarec().RunFrame();
  // Shows that blocks were compiled, so the missing file below cannot be put down to a run that
  // did nothing.
  EXPECT_FALSE(Records().empty());
  EXPECT_FALSE(std::filesystem::exists(kProfileDumpFile));
}

TEST_F(ProfileDumpTest, EveryCompiledBlockIsDumpedAndDecodesLikeCapstone) {
  ASSERT_TRUE(LoadProgram("dyn_control"));
  dynarec().EnableProfileDump();
  for (int frame = 0; frame < 3; ++frame) dynarec().RunFrame();
  const std::vector<const BlockRecord*> records = Records();
  ASSERT_FALSE(records.empty());
  // Closed before it is read, so that text still buffered reaches the file.
  ProfileDumpClose();
  const std::string dump = ReadText(kProfileDumpFile);
  EXPECT_EQ(Count(dump, "begin block\n\n"), records.size());
  EXPECT_EQ(Count(dump, "\nend block\n"), records.size());

  Sh4Disassembler sh4;
  sh4.InitUnshared(&cpu());
  // uEnd is the address of the last instruction, not one past it: a block from 0x8C010000 to
  // 0x8C010004 must have three SH-4 lines.
  for (const BlockRecord* record : records) {
    // Its SH-4 lines are the disassembler's.
    for (uint32_t address = record->uStart; address <= record->uEnd; address += 2) {
      char text[64], line[96];
      sh4.Disassemble(ReadGuestWord(address), text, sizeof text, address);
      std::snprintf(line, sizeof line, "%8x %s\n", address, text);
      EXPECT_NE(dump.find(line), std::string::npos) << line;
    }
    // Its code: the same instruction boundaries as capstone, one line each,
    // and the same text after the normaliser.
    const uint8_t* code = dynarec().pCodeBuffer + record->uCodeStart;
    const std::vector<DecodedInsn> theirs = DecodeX64(code, record->uCodeLength, 0);
    X86Disassembler ours;
    // Counts from the block's first byte, as capstone does from its base of 0, so that relative
    // branch targets print alike in both.
    size_t offset = 0;
    for (const DecodedInsn& insn : theirs) {
      char text[256];
      const uint32_t length =
          ours.Disassemble(32, 64, offset, code + offset, record->uCodeLength - offset, text, sizeof text);
      // Fatal, because offset advances by our length: after one mismatch the two sides would be
      // comparing different instructions.
      ASSERT_EQ(length, insn.size) << HexBytes(code + offset, insn.size) << " capstone: " << insn.text
                                   << " ours: " << text;
      EXPECT_EQ(Normalise(text), Normalise(insn.text))
          << HexBytes(code + offset, insn.size) << " capstone: " << insn.text << " ours: " << text;
      offset += length;
    }
    // Catches bytes left over at the end, as when capstone stops early at something it cannot
    // decode.
    EXPECT_EQ(offset, record->uCodeLength);
  }
}

TEST_F(ProfileDumpTest, FlushInMidRunKeepsEarlierBlocks) {
  ASSERT_TRUE(LoadProgram("dyn_control"));
  dynarec().EnableProfileDump();
  dynarec().RunFrame();
  // Only the counts are carried over the flush, so no record pointer from the first run is used
  // after it.
  const size_t before = Records().size();
  ASSERT_GT(before, 0u);
  dynarec().Flush();
  RebuildMachine();
  ASSERT_TRUE(LoadProgram("dyn_control"));
  dynarec().RunFrame();
  const size_t after = Records().size();
  ASSERT_GT(after, 0u);
  ProfileDumpClose();
  // The dump was enabled once, before the flush, and both runs must be in the one file: 5 blocks
  // before and 7 after need 12.
  EXPECT_EQ(Count(ReadText(kProfileDumpFile), "begin block"), before + after);
}

TEST_F(ProfileDumpTest, SummarySortsByTime) {
  ASSERT_TRUE(LoadProgram("dyn_control"));
  dynarec().RunFrame();
  // The summary: every block once with total 0, then sorted by uTime.
  std::vector<BlockRecord*> records;
  for (BlockRecord* r = dynarec().pCurrentRecord; r != nullptr; r = r->pPrevious) records.push_back(r);
  // Times rise along the list (10, 20, 30), so a summary left in list order fails the descending
  // check below.
  for (size_t i = 0; i < records.size(); ++i) records[i]->uTime = static_cast<uint32_t>(10 * (i + 1));
  ProfileDumpAll(dynarec());
  EXPECT_EQ(g_bProfileDump, 0);
  EXPECT_EQ(Count(ReadText(kProfileSummaryFile), "begin block"), records.size());
  // After ProfileDumpAll the sorted times are read from kProfileDumpFile, while the block listing
  // counted above is in kProfileSummaryFile.
  const std::string summary = ReadText(kProfileDumpFile);
  EXPECT_EQ(summary.rfind("uTotalTime:", 0), 0u);
  size_t last = 0;
  // The largest value, so the first time found passes whatever it is.
  uint32_t previous = ~0u;
  for (size_t at = summary.find("time:"); at != std::string::npos; at = summary.find("time:", at + 1)) {
    // Only a "time:" that follows a space is a block's time. The heading's "uTotalTime:" has a
    // capital T and does not match the search at all.
    if (summary.compare(at - 1, 1, " ") != 0) continue;
    const uint32_t time = static_cast<uint32_t>(std::stoul(summary.substr(at + 5)));
    EXPECT_LE(time, previous);
    previous = time;
    last = at;
  }
  // Without this, a summary holding no times would pass the loop unchecked.
  EXPECT_NE(last, 0u) << summary.substr(0, 300);
  EXPECT_NE(summary.find("cpu:"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ProfileDumpTest, RegionDumpMarksBasicBlockStarts) {
  ASSERT_TRUE(LoadProgram("dyn_control"));
  RegionInfo* region = dynarec().analyzer.FindRegion(kCode);
  // The region is analyzed without running the program, and the dump's markers are then checked
  // against the flags this sets.
  dynarec().analyzer.Analyze(region);
  Sh4Disassembler sh4;
  sh4.InitUnshared(&cpu());
  DumpRegion(region, &sh4);
  std::ifstream in(kRegionDumpFile);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  size_t starts = 0, instructions = 0, markers = 0;
  for (uint32_t address = region->uStart; address <= region->uEnd; address += 2) {
    // Addresses between uStart and uEnd that are not part of the region must have no line in the
    // dump.
    if (!region->IsPresent(address)) continue;
    ++instructions;
    if (region->IsBlockStart(address)) ++starts;
  }
  for (const std::string& line : lines) markers += line == "Begin Block:";
  EXPECT_EQ(markers, starts);
  // One line for each present instruction and one for each marker, nothing else: 10 instructions
  // with 3 block starts make 13 lines.
  EXPECT_EQ(lines.size(), instructions + starts);
  char text[64], expected[96];
  sh4.Disassemble(ReadGuestWord(region->uStart), text, sizeof text, region->uStart);
  // Addresses are upper-case hex here, unlike the lower-case ones of the block dump.
  std::snprintf(expected, sizeof expected, "%8X %s", region->uStart, text);
  // When the first line is a marker, the first instruction is on the line after it.
  EXPECT_EQ(lines[lines[0] == "Begin Block:" ? 1 : 0], expected);
}

}  // namespace
