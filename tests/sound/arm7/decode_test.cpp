// The ARM-state decode table against binutils: a word of each of the 4,096
// decode indices, disassembled by objdump for ARMv4T, falls in the class the
// table gives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "sound/arm7/arm7_decode.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Coarse classes both sides can name.
enum class Kind { kData, kMul, kMulLong, kHalfword, kMrs, kMsr, kBx, kSwp, kSingle, kBlock, kBranch, kSwi, kUndefined };

Kind KindOf(Arm7Class c) {
  switch (c) {
    case Arm7Class::kDataImmShift: case Arm7Class::kDataRegShift: case Arm7Class::kDataImm: return Kind::kData;
    case Arm7Class::kMul: return Kind::kMul;
    case Arm7Class::kMulLong: return Kind::kMulLong;
    case Arm7Class::kHalfword: return Kind::kHalfword;
    case Arm7Class::kMrs: return Kind::kMrs;
    case Arm7Class::kMsrReg: case Arm7Class::kMsrImm: return Kind::kMsr;
    case Arm7Class::kBx: return Kind::kBx;
    case Arm7Class::kSwp: return Kind::kSwp;
    case Arm7Class::kSingleImm: case Arm7Class::kSingleReg: return Kind::kSingle;
    case Arm7Class::kBlock: return Kind::kBlock;
    case Arm7Class::kBranch: return Kind::kBranch;
    case Arm7Class::kSwi: return Kind::kSwi;
    case Arm7Class::kUndefined: return Kind::kUndefined;
  }
  return Kind::kUndefined;
}

// objdump's mnemonic (condition AL, so none is appended) to a class; the
// coprocessor instructions are undefined here: there is no coprocessor.
bool KindOfMnemonic(const std::string& mnemonic, Kind& kind) {
  static const std::map<std::string, Kind> kExact = {
      {"mul", Kind::kMul}, {"muls", Kind::kMul}, {"mla", Kind::kMul}, {"mlas", Kind::kMul},
      {"umull", Kind::kMulLong}, {"umulls", Kind::kMulLong}, {"umlal", Kind::kMulLong}, {"umlals", Kind::kMulLong},
      {"smull", Kind::kMulLong}, {"smulls", Kind::kMulLong}, {"smlal", Kind::kMulLong}, {"smlals", Kind::kMulLong},
      {"strh", Kind::kHalfword}, {"ldrh", Kind::kHalfword}, {"ldrsb", Kind::kHalfword}, {"ldrsh", Kind::kHalfword},
      {"mrs", Kind::kMrs}, {"msr", Kind::kMsr}, {"bx", Kind::kBx}, {"swp", Kind::kSwp}, {"swpb", Kind::kSwp},
      {"ldr", Kind::kSingle}, {"str", Kind::kSingle}, {"ldrb", Kind::kSingle}, {"strb", Kind::kSingle},
      {"ldrt", Kind::kSingle}, {"strt", Kind::kSingle}, {"ldrbt", Kind::kSingle}, {"strbt", Kind::kSingle},
      {"b", Kind::kBranch}, {"bl", Kind::kBranch}, {"svc", Kind::kSwi},
      {"undefined", Kind::kUndefined}, {"udf", Kind::kUndefined}, {"cdp", Kind::kUndefined},
      {"mcr", Kind::kUndefined}, {"mrc", Kind::kUndefined}, {"ldc", Kind::kUndefined}, {"ldcl", Kind::kUndefined},
      {"stc", Kind::kUndefined}, {"stcl", Kind::kUndefined},
  };
  if (auto it = kExact.find(mnemonic); it != kExact.end()) {
    kind = it->second;
    return true;
  }
  static const char* const kData[] = {"and", "eor", "sub", "rsb", "add", "adc", "sbc", "rsc", "tst", "teq", "cmp",
                                      "cmn", "orr", "mov", "bic", "mvn", "lsl", "lsr", "asr", "ror", "rrx"};
  static const char* const kBlock[] = {"ldm", "stm", "ldmia", "ldmib", "ldmda", "ldmdb", "stmia", "stmib",
                                       "stmda", "stmdb", "push", "pop"};
  for (const char* name : kData)
    if (mnemonic == name || mnemonic == std::string(name) + "s") {
      kind = Kind::kData;
      return true;
    }
  for (const char* name : kBlock)
    if (mnemonic == name) {
      kind = Kind::kBlock;
      return true;
    }
  return false;
}

// A word of the index with register fields objdump accepts for the class
// (MOV and MVN want Rn 0, not the transfers in their rows; MRS Rn 15 and bits 0-11 clear, MSR Rd 15, BX
// bits 8-19 set).
uint32_t WordOf(uint32_t index) {
  const uint32_t row = index >> 4;
  uint32_t rn = 1, rd = 2, rs = 0, rm = 4;
  const uint32_t operation = (row >> 1) & 0xF;
  const bool extraSpace = row < 0x20 && (index & 0x9) == 0x9;  // multiplies, SWP, halfwords
  if (row < 0x40 && (operation == 0xD || operation == 0xF) && !extraSpace) rn = 0;
  if (index == 0x100 || index == 0x140) rn = 15, rm = 0;
  if (index == 0x120 || index == 0x160 || row == 0x32 || row == 0x36) rn = 9, rd = 15;
  if (index == 0x121) rn = 15, rd = 15, rs = 15;
  return 0xE0000000 | row << 20 | (index & 0xF) << 4 | rn << 16 | rd << 12 | rs << 8 | rm;
}

// Where objdump and the table part, and why the table is right for this
// processor: the ARMv4 architecture gives TST, TEQ, CMP and CMN without S no
// meaning (objdump reads them as later architectures' forms or as the S
// forms), and the Part makes them undefined except for MRS, MSR, BX, SWP and
// the halfword transfers.
bool IsListedException(uint32_t index, Kind objdumpKind) {
  const uint32_t row = index >> 4;
  const bool psrRow = row == 0x10 || row == 0x12 || row == 0x14 || row == 0x16;
  const bool immediateTestRow = row == 0x30 || row == 0x34;
  return (psrRow || immediateTestRow) && objdumpKind == Kind::kData;
}

TEST(Arm7Decode, EveryIndexFallsInTheClassBinutilsGivesIt) {
  TempWorkingDir dir;
  const std::filesystem::path bin = dir.Path() / "words.bin";
  {
    std::ofstream file(bin, std::ios::binary);
    for (uint32_t index = 0; index < 4096; ++index) {
      const uint32_t word = WordOf(index);
      ASSERT_EQ(Arm7DecodeIndex(word), index);
      file.write(reinterpret_cast<const char*>(&word), 4);
    }
  }
  const ProcessResult result =
      RunProcess({"/usr/bin/timeout", "60", ARM_OBJDUMP, "-D", "-b", "binary", "-m", "armv4t", bin.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  // Lines of the form "  address:\tword \tmnemonic operands".
  std::istringstream text(result.out);
  std::string row;
  uint32_t seen = 0, exceptions = 0, mismatches = 0;
  while (std::getline(text, row)) {
    unsigned address = 0, word = 0;
    int consumed = 0;
    if (std::sscanf(row.c_str(), " %x: %8x %n", &address, &word, &consumed) != 2 || consumed == 0) continue;
    const uint32_t index = address / 4;
    const std::string rest = row.substr(static_cast<size_t>(consumed));
    std::string mnemonic = rest.find("UNDEFINED") != std::string::npos ? "undefined" : rest.substr(0, rest.find_first_of(" \t"));
    if (mnemonic == "hlt") mnemonic = "undefined";  // a later architecture's breakpoint; none on ARMv4
    ++seen;
    Kind expected;
    ASSERT_TRUE(KindOfMnemonic(mnemonic, expected)) << "unknown mnemonic \"" << mnemonic << "\" at index " << index;
    const Kind ours = KindOf(kArm7DecodeTable[index]);
    if (ours == expected) continue;
    if (IsListedException(index, expected) && ours == Kind::kUndefined) {
      ++exceptions;
      continue;
    }
    if (++mismatches <= 20)
      ADD_FAILURE() << std::hex << "index 0x" << index << " (" << word << "): objdump \"" << rest << "\"";
  }
  EXPECT_EQ(seen, 4096u);
  EXPECT_EQ(mismatches, 0u);
  // Rows 0x10, 0x12, 0x14, 0x16 keep 13, 13, 13 and 14 undefined digits
  // that objdump reads as data processing at most; rows 0x30 and 0x34 16 each.
  EXPECT_LE(exceptions, 4u * 14 + 2 * 16);
}

}  // namespace
