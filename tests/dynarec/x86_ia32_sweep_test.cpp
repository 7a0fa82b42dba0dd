// IA-32 mode by length against capstone in 32-bit mode: every one- and
// two-byte opcode with generated ModRM, SIB, displacement and immediate
// tails, under no prefix and the SSE prefixes; and against objdump in
// i386 mode over the same cases.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dynarec/profiler/x86_disassembler.h"
#include "support/objdump.h"

namespace {

// Encodings the IA-32 map here calls "(invalid)" and capstone decodes, or
// that capstone leaves out; each with its reason.
const char* ExpectedDifference(const std::vector<uint8_t>& b, size_t at) {
  // `at` is the index of the opcode byte: 1 when a prefix leads the case, otherwise 0.
  const uint8_t op = b[at];
  const bool twoByte = op == 0x0F;
  const uint8_t op2 = twoByte && at + 1 < b.size() ? b[at + 1] : 0;
  // The ModRM byte follows the last opcode byte, so F3 0F 58 C1 with `at` 1 gives op2 0x58 and
  // modrm 0xC1. A byte past the end of the buffer reads as 0.
  const uint8_t modrm = twoByte ? (at + 2 < b.size() ? b[at + 2] : 0) : (at + 1 < b.size() ? b[at + 1] : 0);
  if (!twoByte) {
    if (op == 0xC4 || op == 0xC5 || op == 0x62 || op == 0x8F) return "VEX, EVEX and XOP forms";
    if (op == 0xD6 || op == 0xF1) return "undocumented bytes";
    if (op >= 0xD8 && op <= 0xDF) {
      // Bits 5 to 3 pick the operation of an x87 memory form: modrm 0x0D gives (0x0D >> 3) & 7 =
      // 1, so DB 0D is left out as FISTTP.
      const uint32_t reg = (modrm >> 3) & 7;
      // Memory forms all return here, so the tests below see only modrm 0xC0 and up, and their
      // upper bounds alone delimit a register range.
      if (modrm < 0xC0) return (op == 0xDB || op == 0xDD || op == 0xDF) && reg == 1 ? "FISTTP" : nullptr;
      if (op == 0xDF && modrm < 0xE0) return "x87 aliases (DF C0+i and the like)";
      if (op == 0xD9 && modrm >= 0xD8 && modrm < 0xE0) return "x87 alias D9 D8+i";
      if (op == 0xDC && modrm >= 0xD0 && modrm < 0xE0) return "x87 aliases DC D0-DF";
      if (op == 0xDD && modrm >= 0xC8 && modrm < 0xD0) return "x87 alias DD C8+i";
      if (op == 0xDE && modrm >= 0xD0 && modrm < 0xD8) return "x87 alias DE D0+i";
      if (op == 0xDB && (modrm == 0xE0 || modrm == 0xE1 || modrm == 0xE4)) return "287 forms";
      return nullptr;
    }
    if ((op == 0xC6 || op == 0xC7) && modrm == 0xF8) return "XABORT/XBEGIN";
    return nullptr;
  }
  // From here on the second opcode byte alone decides, so a listed opcode is left out under every
  // prefix and with every ModRM.
  if (op2 == 0x38 || op2 == 0x3A) return "the 0F 38 and 0F 3A maps";
  if (op2 == 0x01 || op2 == 0x05 || op2 == 0x07 || op2 == 0x37) return "system forms, SYSCALL/SYSRET, GETSEC";
  if (op2 >= 0x19 && op2 <= 0x1F) return "hint NOPs";
  if (op2 == 0x18 || op2 == 0x0D) return "hint NOPs and prefetch aliases";
  if (op2 == 0x78 || op2 == 0x79 || op2 == 0xC7 || op2 == 0xAE) return "VMX, RDRAND/RDSEED, XSAVE forms";
  if (op2 == 0xB8 || op2 == 0xBC || op2 == 0xBD || op2 == 0xB9 || op2 == 0xFF) return "POPCNT/TZCNT/LZCNT, UD1, UD0";
  if (op2 == 0x7C || op2 == 0x7D || op2 == 0xD0 || op2 == 0xF0 || op2 == 0x12 || op2 == 0x16) return "SSE3";
  if (op2 == 0x0F) return "3DNow! (capstone's own reading)";
  if (op2 == 0x24 || op2 == 0x26) return "test registers";
  (void)modrm;
  return nullptr;
}

// Only lengths are judged: a case that either decoder rejects is passed over, so a disagreement
// about validity does not fail the test.
TEST(X86Ia32Sweep, LengthsAgreeWithCapstone) {
  csh handle;
  ASSERT_EQ(cs_open(CS_ARCH_X86, CS_MODE_32, &handle), CS_ERR_OK);
  // The fixed seed makes every run generate the same bytes, so a reported mismatch can be
  // reproduced.
  std::mt19937 random(36);
  const int prefixes[] = {-1, 0x66, 0xF2, 0xF3};  // -1: none
  int compared = 0, mismatches = 0;
  // Values below 256 are one-byte opcodes; from 256 on, the low byte follows an 0F escape, so
  // 0x158 becomes 0F 58.
  for (uint32_t index = 0; index < 512; ++index) {
    for (int prefix : prefixes) {
      // The prefixes are tried on the 0F map only, where they select among SSE forms.
      if (prefix >= 0 && index < 256) continue;
      for (int tail = 0; tail < 24; ++tail) {
        std::vector<uint8_t> bytes;
        if (prefix >= 0) bytes.push_back(static_cast<uint8_t>(prefix));
        if (index >= 256) bytes.push_back(0x0F);
        bytes.push_back(static_cast<uint8_t>(index));
        // The longest ModRM, SIB, disp32 and imm32 tail takes 10 bytes, so 14 leave neither
        // decoder short of input.
        for (int k = 0; k < 14; ++k) bytes.push_back(static_cast<uint8_t>(random()));
        // Counting back 14 from the end finds the ModRM position whatever precedes it: index 2 of
        // the 16 bytes of an unprefixed 0F case. Setting the top two bits makes mod 3.
        if (tail < 4) bytes[bytes.size() - 14] = static_cast<uint8_t>(0xC0 | random());  // register forms
        const size_t at = prefix >= 0 ? 1 : 0;
        // A prefix byte would make the random byte after it the opcode, which ExpectedDifference
        // would not look at; 0F has its own half of the index range. Skipping only after the draws
        // keeps the bytes of later cases independent of what is skipped.
        if (index < 256 && (X86MainTable()[index].uAttribute == kX86Prefix || index == 0x0F)) continue;
        if (ExpectedDifference(bytes, at)) continue;
        X86Disassembler ours;
        char text[256];
        const uint32_t length = ours.Disassemble(32, 32, 0, bytes.data(), bytes.size(), text, sizeof text);
        cs_insn* insn = nullptr;
        const size_t count = cs_disasm(handle, bytes.data(), bytes.size(), 0, 1, &insn);
        const std::string ourText = text;
        if (count == 1) {
          if (ourText.find("(invalid)") == std::string::npos && length != 0) {
            ++compared;
            if (length != insn[0].size) {
              ++mismatches;
              ADD_FAILURE() << std::hex << "opcode " << index << " ours " << length << " " << ourText
                            << " capstone " << insn[0].size << " " << insn[0].mnemonic << " " << insn[0].op_str;
            }
          }
          // capstone allocates the instruction only when it decodes one, so the release belongs
          // inside this branch.
          cs_free(insn, count);
        }
        if (mismatches > 40) break;
      }
    }
  }
  cs_close(&handle);
  // Guards against a pass in which nearly everything was skipped; the loops generate 1280 opcode
  // and prefix pairs times 24 tails, 30720 cases before exclusions.
  EXPECT_GT(compared, 5000);
}

// The same cases against `objdump -D -b binary -m i386`, in one run: each
// case is cut to our length and followed by 15 NOPs, so that objdump is
// back in step at the next case whatever it made of this one. Cases where
// objdump prints "(bad)" or splits off a prefix it does not apply are not
// compared; the expected differences are those listed above.
TEST(X86Ia32Sweep, LengthsAgreeWithObjdump) {
  ASSERT_TRUE(HasTool(HOST_OBJDUMP)) << "binutils objdump is needed";
  // This must stay the same seed and order of draws as in the capstone test for the cases to be
  // the same.
  std::mt19937 random(36);
  const int prefixes[] = {-1, 0x66, 0xF2, 0xF3};
  struct Case {
    size_t offset;
    uint32_t length;
    std::string text;
    std::string bytes;
  };
  std::vector<Case> cases;
  std::vector<unsigned char> stream;
  for (uint32_t index = 0; index < 512; ++index) {
    for (int prefix : prefixes) {
      if (prefix >= 0 && index < 256) continue;
      for (int tail = 0; tail < 24; ++tail) {
        std::vector<uint8_t> bytes;
        if (prefix >= 0) bytes.push_back(static_cast<uint8_t>(prefix));
        if (index >= 256) bytes.push_back(0x0F);
        bytes.push_back(static_cast<uint8_t>(index));
        for (int k = 0; k < 14; ++k) bytes.push_back(static_cast<uint8_t>(random()));
        if (tail < 4) bytes[bytes.size() - 14] = static_cast<uint8_t>(0xC0 | random());
        const size_t at = prefix >= 0 ? 1 : 0;
        if (index < 256 && (X86MainTable()[index].uAttribute == kX86Prefix || index == 0x0F)) continue;
        if (ExpectedDifference(bytes, at)) continue;
        X86Disassembler ours;
        char text[256];
        const uint32_t length = ours.Disassemble(32, 32, 0, bytes.data(), bytes.size(), text, sizeof text);
        // Our length decides where the case is cut, so one we cannot decode has no place in the
        // stream.
        if (length == 0 || std::string(text).find("(invalid)") != std::string::npos) continue;
        std::string hex;
        for (uint32_t k = 0; k < length; ++k) {
          // Two digits, a blank and the terminator fill the four bytes exactly.
          char byte[4];
          std::snprintf(byte, sizeof byte, "%02X ", bytes[k]);
          hex += byte;
        }
        // The offset must be taken before the bytes are appended, as it is the address at which
        // objdump should start a line for this case.
        cases.push_back({stream.size(), length, text, hex});
        stream.insert(stream.end(), bytes.begin(), bytes.begin() + length);
        // An x86 instruction has at most 15 bytes and here takes at least one from the case, so it
        // can swallow at most 14 NOPs. A 2-byte case at offset 0 puts the next one at 17.
        stream.insert(stream.end(), 15, 0x90);
      }
    }
  }
  const std::vector<ObjdumpLine> lines = ObjdumpRawBinary(HOST_OBJDUMP, {"-m", "i386"}, stream);
  ASSERT_FALSE(lines.empty());
  std::map<uint64_t, const ObjdumpLine*> byAddress;
  // The map points into `lines`, which must stay alive and unchanged while it is used.
  for (const ObjdumpLine& line : lines) byAddress[line.uAddress] = &line;
  int compared = 0, mismatches = 0;
  for (const Case& c : cases) {
    const auto found = byAddress.find(c.offset);
    if (found == byAddress.end()) continue;
    const ObjdumpLine& line = *found->second;
    if (line.mnemonic.find("(bad)") != std::string::npos || line.operands.find("(bad)") != std::string::npos) continue;
    // A prefix objdump prints on a line of its own ("data16", "repz" ...).
    if (line.uLength == 1 && c.length > 1 && (c.bytes.rfind("66 ", 0) == 0 || c.bytes.rfind("F2 ", 0) == 0 ||
                                              c.bytes.rfind("F3 ", 0) == 0)) {
      continue;
    }
    ++compared;
    // The count goes up only when the lengths differ, and goes on past 40, where just the printing
    // stops.
    if (line.uLength != c.length && ++mismatches <= 40) {
      ADD_FAILURE() << c.bytes << "ours " << c.length << " " << c.text << " objdump " << line.uLength << " "
                    << line.mnemonic << " " << line.operands;
    }
  }
  // Reports the full total, including mismatches beyond the 40 printed.
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(compared, 5000);
}

}  // namespace
