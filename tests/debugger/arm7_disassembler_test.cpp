// The ARM7 disassembler: its own cases, the reads at the end of sound RAM,
// and its decoded fields against capstone and binutils.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "debugger/arm7_disassembler.h"
#include "machine/memory/memory_map.h"
#include "support/objdump.h"

namespace {

// Sound RAM on a heap block of exactly 2 MB, so the sanitizer sees any read
// past it.
class Arm7DisassemblerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_pSoundRam;
    g_pSoundRam = ram_.data();
  }
  void TearDown() override { g_pSoundRam = saved_; }

  void PutWord(uint32_t address, uint32_t word) {
    for (int b = 0; b < 4; ++b) ram_[(address + b) & 0x1FFFFF] = static_cast<uint8_t>(word >> (8 * b));
  }
  // The words one after another from address 0, and their bytes for objdump.
  std::vector<unsigned char> PutWords(const std::vector<uint32_t>& words) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < words.size(); ++i) {
      PutWord(static_cast<uint32_t>(4 * i), words[i]);
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(words[i] >> (8 * b)));
    }
    return bytes;
  }
  void PutHalf(uint32_t address, uint32_t half) {
    for (int b = 0; b < 2; ++b) ram_[(address + b) & 0x1FFFFF] = static_cast<uint8_t>(half >> (8 * b));
  }
  std::string Arm(uint32_t address, uint32_t options = 0) {
    char line[256];
    EXPECT_EQ(Arm7DisassembleArm(address, line, sizeof line, options), 4u);
    return line;
  }
  std::string Thumb(uint32_t address, uint32_t* length = nullptr, uint32_t options = 0) {
    char line[256];
    const uint32_t n = Arm7DisassembleThumb(address, line, sizeof line, options);
    if (length) *length = n;
    return line;
  }

  std::vector<uint8_t> ram_ = std::vector<uint8_t>(kSoundRamSize);
  uint8_t* saved_ = nullptr;
};

TEST_F(Arm7DisassemblerTest, ArmLines) {
  struct Case {
    uint32_t word;
    uint32_t address;
    const char* text;
  };
  const Case cases[] = {
      {0xE1A00000, 0, "mov r0, r0"},
      {0xE1A00060, 0, "mov r0, r0, rrx"},
      {0xE1A00070, 0, "mov r0, r0, ror r0"},
      {0xEAFFFFFE, 0x100, "b $00000100"},
      {0xE59F0008, 0x1000, "ldr r0, [$00001010] (=$cafef00d)"},
      {0xE51F0008, 0x1000, "ldr r0, [$00001000] (=$e51f0008)"},
      {0xE92D400F, 0, "stmfd sp!, {r0-r3,lr}"},
      {0xE8BD8003, 0, "ldmfd sp!, {r0,r1,pc}"},
      {0xE8900000, 0, "ldmia r0, {}"},
      {0xE8D00015, 0, "ldmia r0, {r0,r2,r4}^"},
      {0xE7000010, 0, "[ undefined ]"},
      {0xE1000090, 0, "swp r0, r0, [r0]"},
      {0xE1000F90, 0, "[ ??? ]"},
      // Shifts: lsl #0 prints nothing, lsr and asr #0 shift by 32.
      {0xE1A01002, 0, "mov r1, r2"},
      {0xE1A01022, 0, "mov r1, r2, lsr #0x20"},
      {0xE1A01042, 0, "mov r1, r2, asr #0x20"},
      {0xE1A01F82, 0, "mov r1, r2, lsl #0x1f"},
      {0xE0911312, 0, "adds r1, r1, r2, lsl r3"},
      {0x13A014FF, 0, "movne r1, #0xff000000"},
      {0xE3A01000, 0, "mov r1, #0x0"},
      {0xE7921103, 0, "ldr r1, [r2, r3, lsl #0x02]"},
      {0xE7121003, 0, "ldr r1, [r2, -r3]"},
      {0xE7121063, 0, "ldr r1, [r2, -r3, rrx]"},  // a rotate by 0 is RRX
      {0x76CA9065, 0, "strvcb r9, [r10], r5, rrx"},
      {0xE5B21004, 0, "ldr r1, [r2, #0x4]!"},
      {0xE4121004, 0, "ldr r1, [r2], -#0x4"},
      {0xE4F21001, 0, "ldrbt r1, [r2], #0x1"},
      {0xE1D210B4, 0, "ldrh r1, [r2, #0x4]"},
      {0xE19210F3, 0, "ldrsh r1, [r2, r3]"},
      {0xE0C210D4, 0, "strsb r1, [r2], #0x4"},
      // A post-indexed transfer at pc uses pc, then writes back: no literal.
      {0xE0DF10B4, 0x1000, "ldrh r1, [pc], #0x4"},
      {0xE0DF9EBE, 0x1000, "ldrh r9, [pc], #0xee"},
      {0xE1DF10B4, 0x1000, "ldrh r1, [pc, #0x4]"},
      {0xE0812392, 0, "umull r2, r1, r2, r3"},
      {0xE0E12392, 0, "smlal r2, r1, r2, r3"},
      {0xE0312392, 0, "mlas r1, r2, r3, r2"},
      {0xE12FFF1E, 0, "bx lr"},
      {0xEF123456, 0, "swi $123456"},
      {0xE10F1000, 0, "mrs r1, cpsr"},
      {0xE14F1000, 0, "mrs r1, spsr_fsxc"},
      {0xE129F001, 0, "msr cpsr_fc, r1"},
      {0xE328F20F, 0, "msr cpsr_f, #0xf0000000"},
      {0xEE010F10, 0, "mcr p15, 0, r0, c1, c0"},
      {0xEE110F30, 0, "mrc p15, 0, r0, c1, c0, 1"},
      {0xEE210302, 0, "cdp p3, 2, r0, c1, c2"},
      {0xED8F1201, 0x1000, "stc p2, r1, $0000100c"},
      {0xED9F1201, 0x1000, "[ ??? ]"},  // no row loads a coprocessor
      {0xECA21201, 0, "stc p2, r1, [r2], #0x4"},
      {0xED621201, 0, "stcl p2, r1, [r2, -#0x4]!"},
      {0xF0000000, 0, "andnv r0, r0, r0"},
  };
  PutWord(0x1010, 0xCAFEF00D);
  for (const Case& c : cases) {
    PutWord(c.address, c.word);
    EXPECT_EQ(Arm(c.address), c.text) << std::hex << c.word;
    PutWord(c.address, 0);
  }
}

TEST_F(Arm7DisassemblerTest, ThumbLines) {
  struct Case {
    uint32_t half;
    uint32_t next;
    uint32_t address;
    uint32_t length;
    const char* text;
  };
  const Case cases[] = {
      {0x4770, 0, 0, 2, "bx lr"},
      {0xF000, 0xF800, 0x100, 4, "bl $00000104"},
      {0xF7FF, 0xFFFE, 0x100, 4, "bl $00000100"},
      {0xF800, 0, 0, 2, "blh $0000"},
      {0xFFFF, 0, 0, 2, "blh $0ffe"},
      {0xB5F0, 0, 0, 2, "push {r4-r7,lr}"},
      {0xB500, 0, 0, 2, "push {lr}"},
      {0xBC03, 0, 0, 2, "pop {r0,r1}"},
      {0xBD00, 0, 0, 2, "pop {pc}"},
      {0xBD80, 0, 0, 2, "pop {r7,pc}"},
      {0xC8A5, 0, 0, 2, "ldmia r0!, {r0,r2,r5,r7}"},
      {0x0FC8, 0, 0, 2, "lsr r0, r1, #0x1f"},
      // A 5-bit count of 0 shifts LSR and ASR by 32; LSL #0 is no shift.
      {0x0808, 0, 0, 2, "lsr r0, r1, #0x20"},
      {0x1008, 0, 0, 2, "asr r0, r1, #0x20"},
      {0x0008, 0, 0, 2, "lsl r0, r1, #0x00"},
      {0x1C48, 0, 0, 2, "add r0, r1, #0x1"},
      {0x20FF, 0, 0, 2, "mov r0, #0xff"},
      {0x4448, 0, 0, 2, "add r0, r9"},
      {0x46C0, 0, 0, 2, "mov r8, r8"},
      {0x4400, 0, 0, 2, "[ ??? ]"},
      {0x4802, 0, 0x102, 2, "ldr r0, [$0000010c] (=$00000000)"},
      {0xA0FF, 0, 0x102, 2, "add r0, pc, #0x3fc (=$00000500)"},
      {0x6FFF, 0, 0, 2, "ldr r7, [r7, #0x7c]"},
      {0x7FFF, 0, 0, 2, "ldrb r7, [r7, #0x1f]"},
      {0x8FFF, 0, 0, 2, "ldrh r7, [r7, #0x3e]"},
      {0xB0FF, 0, 0, 2, "add sp, -#0x1fc"},
      {0xD0FE, 0, 0x101, 2, "beq $00000100"},
      {0xDE00, 0, 0, 2, "b $00000004"},
      {0xE7FE, 0, 0x100, 2, "b $00000100"},
      {0xDFAB, 0, 0, 2, "swi $ab"},
      {0xBE12, 0, 0, 2, "bkpt #0x12"},
      {0x5C88, 0, 0, 2, "ldrb r0, [r1, r2]"},
      {0x5E88, 0, 0, 2, "ldsh r0, [r1, r2]"},
      {0x5688, 0, 0, 2, "ldsb r0, [r1, r2]"},
      {0x5A88, 0, 0, 2, "ldrh r0, [r1, r2]"},
      {0xB100, 0, 0, 2, "[ ??? ]"},
  };
  for (const Case& c : cases) {
    PutHalf(c.address, c.half);
    PutHalf(c.address + 2, c.next);
    uint32_t length = 0;
    EXPECT_EQ(Thumb(c.address, &length), c.text) << std::hex << c.half;
    EXPECT_EQ(length, c.length) << std::hex << c.half;
    PutHalf(c.address, 0);
    PutHalf(c.address + 2, 0);
  }
}

TEST_F(Arm7DisassemblerTest, AddressPrefixAndMirroredAddresses) {
  PutWord(0x100, 0xEAFFFFFE);
  EXPECT_EQ(Arm(0x100, kArm7ShowAddress), "00000100 b $00000100");
  // Addresses above 2 MB read the same bytes; the text keeps the address.
  EXPECT_EQ(Arm(0x00800100, kArm7ShowAddress), "00800100 b $00800100");
  PutHalf(0x100, 0xF000);
  PutHalf(0x102, 0xF800);
  EXPECT_EQ(Thumb(0x200100, nullptr, kArm7ShowAddress), "00200100 bl $00200104");
}

TEST_F(Arm7DisassemblerTest, ReadsAtTheEndOfSoundRamWrap) {
  // A literal at 0x1FFFFD: three bytes at the end, one at the start.
  PutWord(0x1FFFFD, 0x44332211);
  PutWord(0x1FFF00, 0xE59F00F5);  // ldr r0, [pc, #0xf5] -> 0x1FFFFD
  EXPECT_EQ(Arm(0x1FFF00), "ldr r0, [$001ffffd] (=$44332211)");
  // A word listed at 0x1FFFFE takes its high half from the start of RAM.
  PutWord(0, 0);
  PutHalf(0x1FFFFE, 0x0000);
  PutHalf(0, 0xE1A0);
  EXPECT_EQ(Arm(0x1FFFFE), "mov r0, r0");
  // A BL pair at 0x1FFFFE finds its second half at 0.
  PutHalf(0x1FFFFE, 0xF000);
  PutHalf(0, 0xF801);
  EXPECT_EQ(Thumb(0x1FFFFE), "bl $00200004");
  // A Thumb literal whose word straddles the end.
  PutHalf(0x1FFFF8, 0x4800);  // ldr r0, [pc, #0] -> 0x1FFFFC
  PutWord(0x1FFFFC, 0x8899AABB);
  EXPECT_EQ(Thumb(0x1FFFF8), "ldr r0, [$001ffffc] (=$8899aabb)");
}

TEST_F(Arm7DisassemblerTest, TextHelpers) {
  char buffer[6];
  char* end = buffer + sizeof buffer;
  char* p = Arm7AppendText(buffer, end, "ab");
  p = Arm7AppendHex(p, end, 0xF, 2);
  EXPECT_STREQ(buffer, "ab0f");
  p = Arm7AppendHex(p, end, 0x1234, 0);  // only one more character fits
  EXPECT_STREQ(buffer, "ab0f1");
  EXPECT_EQ(p, buffer + 5);
  char minimal[16];
  Arm7AppendHex(minimal, minimal + sizeof minimal, 0, 0);
  EXPECT_STREQ(minimal, "0");
  Arm7AppendHex(minimal, minimal + sizeof minimal, 0xDEADBEEF, 0);
  EXPECT_STREQ(minimal, "deadbeef");
  char small[8];
  EXPECT_EQ(Arm7DisassembleArm(0, small, sizeof small, kArm7ShowAddress), 4u);
  EXPECT_STREQ(small, "0000000");
}

// --- Fields against capstone and binutils --------------------------------------

struct Fields {
  std::set<std::string> registers;
  std::multiset<uint32_t> numbers;  // immediates, shift amounts, targets, addresses; 0 left out
};

const char* const kRegisterNames[16] = {"r0", "r1", "r2",  "r3",  "r4",  "r5", "r6", "r7",
                                        "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc"};

int RegisterNumber(const std::string& name) {
  for (int r = 0; r < 16; ++r) {
    if (name == kRegisterNames[r]) return r;
  }
  if (name == "sb") return 9;
  if (name == "sl") return 10;
  if (name == "fp") return 11;
  if (name == "ip") return 12;
  return -1;
}

// Registers named in a text, ranges "rA-rB" expanded.
std::set<std::string> RegistersOf(const std::string& text) {
  std::set<std::string> result;
  static const std::regex kRegister(R"(\b(r1[0-5]|r[0-9]|sp|lr|pc|sb|sl|fp|ip)\b(-(r1[0-5]|r[0-9]|sp|lr|pc))?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kRegister); it != std::sregex_iterator(); ++it) {
    const int first = RegisterNumber(it->str(1));
    const int last = (*it)[3].matched ? RegisterNumber(it->str(3)) : first;
    for (int r = first; r <= last; ++r) result.insert(kRegisterNames[r]);
  }
  return result;
}

// --- Whole lines against binutils -------------------------------------------

// One spelling for our line and objdump's, for these listed reasons only:
// - mnemonics: ours are pre-UAL (condition before the size, "ldsb", "lsl"
//   without the flag "s"), objdump's UAL ("strbvc", "ldrsb", "lsls", and
//   "movs" for LSL #0);
// - registers r9-r12 are "sb", "sl", "fp", "ip" in objdump;
// - numbers: ours hex ("#0x1f", "-#0x4"), objdump's decimal ("#31", "#-4");
// - a literal: ours names its address and value ("[$00001010] (=$...)"),
//   objdump the offset from pc ("[pc, #8]");
// - register lists: ours joins runs ("r4-r7"), objdump lists each one;
// - a zero offset: objdump prints "#0" or "#-0" in some forms, ours in
//   others, and a zero offset changes nothing: it is dropped on both sides;
// - a halfword transfer with an immediate offset writing back to pc:
//   objdump leaves off the "!" of this unpredictable form;
// - a Thumb LDMIA whose base is in the list: objdump leaves off the "!"
//   (the loaded base wins over the write-back);
// - blanks after commas.
std::string Canonical(const std::string& line, uint32_t address, bool thumb, bool ours) {
  std::string text = line;
  if (const size_t loaded = text.find(" (="); loaded != std::string::npos) text.erase(loaded);
  const size_t blank = text.find(' ');
  std::string mnemonic = text.substr(0, blank);
  std::string operands = blank == std::string::npos ? "" : text.substr(blank + 1);
  static const char* const kConditions = "(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)?";
  static const std::regex kOurTransfer(std::string("^(ldr|str)") + kConditions + "(sb|sh|bt|b|h|t)?$");
  static const std::regex kTheirTransfer(std::string("^(ldr|str)(sb|sh|bt|b|h|t)?") + kConditions + "$");
  std::smatch match;
  if (ours && std::regex_match(mnemonic, match, kOurTransfer)) {
    mnemonic = match.str(1) + match.str(3) + "." + match.str(2);
  } else if (!ours && std::regex_match(mnemonic, match, kTheirTransfer)) {
    mnemonic = match.str(1) + match.str(2) + "." + match.str(3);
  }
  if (mnemonic == "ldsb" || mnemonic == "ldsh") mnemonic = "ldr" + mnemonic.substr(2) + ".";
  for (const char* from : {".hs", ".lo"}) {
    if (const size_t at = mnemonic.find(from); at != std::string::npos)
      mnemonic.replace(at, 3, std::string(from) == ".hs" ? ".cs" : ".cc");
  }
  if (thumb && !ours && (mnemonic == "lsls" || mnemonic == "lsrs" || mnemonic == "asrs" || mnemonic == "rors"))
    mnemonic.pop_back();
  if (thumb && !ours && mnemonic == "movs" && operands.find('#') == std::string::npos) {
    mnemonic = "lsl";
    operands += ", #0";
  }

  std::string out;
  for (size_t i = 0; i < operands.size();) {
    const char c = operands[i];
    if (c == ' ' && i > 0 && (operands[i - 1] == ',' || operands[i - 1] == '{')) { ++i; continue; }
    const bool oursNegative = c == '-' && i + 1 < operands.size() && operands[i + 1] == '#';  // "-#0x4"
    if (c == '#' || oursNegative) {
      out += '#';
      i += oursNegative ? 2 : 1;
      bool negative = oursNegative;
      if (operands[i] == '-') negative = true, ++i;
      size_t used = 0;
      const unsigned long value = std::stoul(operands.substr(i), &used, 0);
      out += (negative ? "-" : "") + std::to_string(value);
      i += used;
      continue;
    }
    if (c == '$' && operands.compare(i - 1, 2, "[$") == 0) {  // our literal's address
      const uint32_t target = static_cast<uint32_t>(std::stoul(operands.substr(i + 1, 8), nullptr, 16));
      const uint32_t pc = thumb ? (address & ~3u) + 4 : address + 8;
      const int32_t offset = static_cast<int32_t>(target - pc);
      out += offset == 0 ? "pc" : "pc,#" + std::to_string(offset);
      i += 9;
      continue;
    }
    out += c;
    ++i;
  }
  // Register names: aliases by number, runs spelled out.
  std::string named = std::regex_replace(out, std::regex(R"(\bsb\b)"), "r9");
  named = std::regex_replace(named, std::regex(R"(\bsl\b)"), "r10");
  named = std::regex_replace(named, std::regex(R"(\bfp\b)"), "r11");
  named = std::regex_replace(named, std::regex(R"(\bip\b)"), "r12");
  static const std::regex kRun(R"(\b(r1[0-5]|r[0-9]|sp|lr|pc)-(r1[0-5]|r[0-9]|sp|lr|pc)\b)");
  std::string spelled;
  auto last = named.cbegin();
  for (auto it = std::sregex_iterator(named.begin(), named.end(), kRun); it != std::sregex_iterator(); ++it) {
    spelled.append(last, named.cbegin() + it->position());
    const int first = RegisterNumber(it->str(1)), end = RegisterNumber(it->str(2));
    for (int r = first; r <= end; ++r) spelled += std::string(r > first ? "," : "") + kRegisterNames[r];
    last = named.cbegin() + it->position() + it->length();
  }
  spelled.append(last, named.cend());
  for (const char* zero : {",#0]", ",#-0]", "],#0", "],#-0"}) {
    const size_t at = spelled.find(zero);
    if (at != std::string::npos && (at + std::strlen(zero) == spelled.size() || zero[0] == ','))
      spelled.replace(at, std::strlen(zero), "]");
  }
  const bool halfword = mnemonic.rfind("ldrh", 0) == 0 || mnemonic.rfind("strh", 0) == 0 ||
                        mnemonic.rfind("ldrs", 0) == 0;
  static const std::regex kImmediateAtPc(R"(\[pc(,#-?\d+)?\]!$)");
  if (ours && halfword && std::regex_search(spelled, kImmediateAtPc)) spelled.pop_back();
  if (!ours && thumb && mnemonic == "ldmia" && spelled.find('!') == std::string::npos) spelled.insert(2, "!");
  return mnemonic + " " + spelled;
}

// Our fields: the hex numbers after "#0x" or "$" (not the loaded value of
// a literal), decimal coprocessor numbers when `decimals` is set.
Fields OurFields(std::string text, bool decimals) {
  Fields fields;
  const size_t loaded = text.find(" (=");
  if (loaded != std::string::npos) text = text.substr(0, loaded);
  fields.registers = RegistersOf(text);
  static const std::regex kHex(R"((#-?0x|\$)([0-9a-f]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kHex); it != std::sregex_iterator(); ++it) {
    const uint32_t value = static_cast<uint32_t>(std::stoul(it->str(2), nullptr, 16));
    if (value != 0) fields.numbers.insert(value);
  }
  if (decimals) {
    static const std::regex kDecimal(R"((^|[ ,pc])(\d+)(?=,|$))");
    const std::string operands = text.substr(text.find(' '));
    for (auto it = std::sregex_iterator(operands.begin(), operands.end(), kDecimal);
         it != std::sregex_iterator(); ++it) {
      const uint32_t value = static_cast<uint32_t>(std::stoul(it->str(2)));
      if (value != 0) fields.numbers.insert(value);
    }
  }
  return fields;
}

std::string CapstoneRegister(unsigned reg) {
  if (reg >= ARM_REG_R0 && reg <= ARM_REG_R12) return kRegisterNames[reg - ARM_REG_R0];
  if (reg == ARM_REG_SP) return "sp";
  if (reg == ARM_REG_LR) return "lr";
  if (reg == ARM_REG_PC) return "pc";
  if (reg == ARM_REG_APSR_NZCV) return "pc";  // mrc to pc sets the flags
  return {};
}

void AddNumber(Fields& fields, int64_t value) {
  const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
  if (magnitude != 0) fields.numbers.insert(magnitude);
}

// Capstone's fields in ours: pc-relative memory operands become the
// address they name (ARM pc reads 8 ahead, Thumb 4 ahead, word-aligned).
// `literal`: our text shows the address of a pc-relative operand;
// `rotatedImmediate`: an immediate and its rotation are one number.
Fields CapstoneFields(const cs_insn& insn, bool thumb, bool literal, bool rotatedImmediate,
                      bool coprocessor = false) {
  Fields fields;
  const cs_arm& arm = insn.detail->arm;
  const std::string mnemonic = insn.mnemonic;
  if (mnemonic.rfind("push", 0) == 0 || mnemonic.rfind("pop", 0) == 0) fields.registers.insert("sp");
  if (mnemonic == "adr") fields.registers.insert("pc");
  for (int i = 0; i < arm.op_count; ++i) {
    const cs_arm_op& op = arm.operands[i];
    switch (op.type) {
      case ARM_OP_REG: fields.registers.insert(CapstoneRegister(op.reg)); break;
      case ARM_OP_IMM:
        // capstone prints a non-canonical rotation as "#imm8, #rotation".
        if (rotatedImmediate && i + 1 < arm.op_count && arm.operands[i + 1].type == ARM_OP_IMM) {
          const uint32_t value = static_cast<uint32_t>(op.imm);
          const uint32_t rotate = static_cast<uint32_t>(arm.operands[i + 1].imm) & 31;
          AddNumber(fields, rotate == 0 ? value : (value >> rotate) | (value << (32 - rotate)));
          ++i;
          break;
        }
        // A coprocessor transfer's offset comes signed.
        AddNumber(fields, coprocessor ? static_cast<int64_t>(op.imm) : static_cast<uint32_t>(op.imm));
        break;
      case ARM_OP_PIMM:
      case ARM_OP_CIMM: AddNumber(fields, static_cast<uint32_t>(op.imm)); break;
      case ARM_OP_MEM:
        if (literal && op.mem.base == ARM_REG_PC && op.mem.index == ARM_REG_INVALID) {
          const uint32_t pc = thumb ? (static_cast<uint32_t>(insn.address) & ~3u) + 4
                                    : static_cast<uint32_t>(insn.address) + 8;
          AddNumber(fields, static_cast<uint32_t>(pc + (op.subtracted ? -op.mem.disp : op.mem.disp)));
          break;
        }
        fields.registers.insert(CapstoneRegister(op.mem.base));
        if (op.mem.index != ARM_REG_INVALID) fields.registers.insert(CapstoneRegister(op.mem.index));
        AddNumber(fields, op.mem.disp);
        break;
      default: break;
    }
    if (op.shift.type >= ARM_SFT_ASR_REG) {
      fields.registers.insert(CapstoneRegister(op.shift.value));
    } else if (op.shift.type != ARM_SFT_INVALID && op.shift.type != ARM_SFT_RRX) {
      AddNumber(fields, op.shift.value);
    }
  }
  fields.registers.erase("");
  return fields;
}

std::string Describe(const Fields& fields) {
  std::string text = "regs {";
  for (const std::string& r : fields.registers) text += r + " ";
  text += "} numbers {";
  char number[16];
  for (uint32_t n : fields.numbers) {
    std::snprintf(number, sizeof number, "%x ", n);
    text += number;
  }
  return text + "}";
}

struct Row {
  uint32_t mask;
  uint32_t value;
};

// The rows of both tables, for sampling words that pick each row.
const Row kArmRows[] = {
    {0x0E000010, 0x06000010}, {0x0FF000F0, 0x01200010}, {0x0F000000, 0x0A000000}, {0x0F000000, 0x0B000000},
    {0x0F000000, 0x0F000000}, {0x0FBF0FFF, 0x010F0000}, {0x0DB0F000, 0x0120F000}, {0x0FE000F0, 0x00000090},
    {0x0FE000F0, 0x00200090}, {0x0FA000F0, 0x00800090}, {0x0FA000F0, 0x00A00090}, {0x0FB00FF0, 0x01000090},
    {0x0FB000F0, 0x01000090}, {0x0C100000, 0x04000000}, {0x0C100000, 0x04100000}, {0x0E100090, 0x00000090},
    {0x0E100090, 0x00100090}, {0x0E100000, 0x08000000}, {0x0E100000, 0x08100000}, {0x0DE00000, 0x00000000},
    {0x0DE00000, 0x00200000}, {0x0DE00000, 0x00400000}, {0x0DE00000, 0x00600000}, {0x0DE00000, 0x00800000},
    {0x0DE00000, 0x00A00000}, {0x0DE00000, 0x00C00000}, {0x0DE00000, 0x00E00000}, {0x0DE00000, 0x01000000},
    {0x0DE00000, 0x01200000}, {0x0DE00000, 0x01400000}, {0x0DE00000, 0x01600000}, {0x0DE00000, 0x01800000},
    {0x0DE00000, 0x01A00000}, {0x0DE00000, 0x01C00000}, {0x0DE00000, 0x01E00000}, {0x0F000010, 0x0E000000},
    {0x0E100000, 0x0C000000}, {0x0F100010, 0x0E000010}, {0x0F100010, 0x0E100010}, {0x00000000, 0x00000000},
};
const Row kThumbRows[] = {
    {0xF800, 0x0000}, {0xF800, 0x0800}, {0xF800, 0x1000}, {0xFE00, 0x1800}, {0xFE00, 0x1A00}, {0xFE00, 0x1C00},
    {0xFE00, 0x1E00}, {0xF800, 0x2000}, {0xF800, 0x2800}, {0xF800, 0x3000}, {0xF800, 0x3800}, {0xFFC0, 0x4000},
    {0xFFC0, 0x4040}, {0xFFC0, 0x4080}, {0xFFC0, 0x40C0}, {0xFFC0, 0x4100}, {0xFFC0, 0x4140}, {0xFFC0, 0x4180},
    {0xFFC0, 0x41C0}, {0xFFC0, 0x4200}, {0xFFC0, 0x4240}, {0xFFC0, 0x4280}, {0xFFC0, 0x42C0}, {0xFFC0, 0x4300},
    {0xFFC0, 0x4340}, {0xFFC0, 0x4380}, {0xFFC0, 0x43C0}, {0xFF80, 0x4700}, {0xFCC0, 0x4400}, {0xFF00, 0x4400},
    {0xFF00, 0x4500}, {0xFF00, 0x4600}, {0xF800, 0x4800}, {0xFA00, 0x5000}, {0xFA00, 0x5800}, {0xFE00, 0x5200},
    {0xFE00, 0x5600}, {0xFE00, 0x5A00}, {0xFE00, 0x5E00}, {0xE800, 0x6000}, {0xE800, 0x6800}, {0xF800, 0x8000},
    {0xF800, 0x8800}, {0xF800, 0x9000}, {0xF800, 0x9800}, {0xF800, 0xA000}, {0xF800, 0xA800}, {0xFF00, 0xB000},
    {0xFFFF, 0xB500}, {0xFF00, 0xB400}, {0xFF00, 0xB500}, {0xFFFF, 0xBD00}, {0xFF00, 0xBD00}, {0xFF00, 0xBC00},
    {0xF800, 0xC000}, {0xF800, 0xC800}, {0xFF00, 0xDF00}, {0xF000, 0xD000}, {0xF800, 0xE000}, {0xF800, 0xF000},
    {0xF800, 0xF800}, {0xFF00, 0xBE00}, {0x0000, 0x0000},
};

template <size_t n>
size_t FirstRow(const Row (&rows)[n], uint32_t word) {
  for (size_t r = 0; r < n; ++r) {
    if ((word & rows[r].mask) == rows[r].value) return r;
  }
  return n - 1;
}

// ARM encodings of later architectures that the references decode and the
// rows print otherwise.
const char* ArmLaterArchitecture(uint32_t w) {
  if ((w >> 28) == 0xF) return "the unconditional space (BLX immediate, PLD, ...)";
  if ((w & 0x0C000000) == 0x0C000000 && ((w >> 8) & 0xE) == 0xA) return "VFP (coprocessors 10 and 11)";
  if ((w & 0x0FFFFFF0) == 0x012FFF30) return "BLX register";
  if ((w & 0x0FFF0FF0) == 0x016F0F10) return "CLZ";
  if ((w & 0x0E1000D0) == 0x000000D0) return "LDRD/STRD under the halfword rows";
  if ((w & 0x0E000010) == 0x06000010) return "the media space under row 0";
  if ((w & 0x0F9000F0) == 0x01000050 || (w & 0x0F900090) == 0x01000080 || (w & 0x0FF000F0) == 0x01200070) {
    return "QADD/SMLA<x><y>/BKPT (DSP and debug space under the S-clear compares)";
  }
  if ((w & 0x0F900000) == 0x01000000 && (w & 0x90) != 0x90 && (w & 0x0FBF0FFF) != 0x010F0000 &&
      (w & 0x0DB0F000) != 0x0120F000 && (w & 0x0FF000F0) != 0x01200010) {
    return "the misc space under the S-clear compares (MRS/MSR forms with other fields)";
  }
  if ((w & 0x0FE000F0) == 0x00400090 || (w & 0x0FE000F0) == 0x00600090) return "UMAAL/MLS";
  if ((w & 0x0F8000F0) == 0x01800090) return "LDREX/STREX";
  if ((w & 0x0FE00000) == 0x0C400000) return "MCRR/MRRC (unindexed, down, long coprocessor transfers)";
  return nullptr;
}

// "cdp p1, 1, pc, c3, ..." -> "cdp p1, 1, c15, c3, ...": the first register
// after a comma is CRd.
std::string CoprocessorRegisterAsNumber(const std::string& text) {
  std::smatch match;
  static const std::regex kFirst(R"(, (r1[0-5]|r[0-9]|sp|lr|pc),)");
  if (!std::regex_search(text, match, kFirst)) return text;
  return match.prefix().str() + ", c" + std::to_string(RegisterNumber(match.str(1))) + "," + match.suffix().str();
}

// Words no reference decodes as the rows print them.
const char* ArmUndefined(uint32_t w, size_t row) {
  if ((row == 15 || row == 16) && (w & 0x60) == 0) {
    return "the swap space under the halfword rows: undefined in ARMv4T, printed as byte transfers";
  }
  return nullptr;
}

// Thumb encodings of later architectures, and the rows the references do not
// check field by field.
const char* ThumbLaterArchitecture(uint32_t h) {
  if ((h & 0xFF80) == 0x4780) return "BLX register";
  if ((h & 0xFFE8) == 0xB660) return "CPS";
  if ((h & 0xFFF7) == 0xB650) return "SETEND";
  if ((h & 0xFF00) == 0xBA00) return "REV";
  if ((h & 0xFF00) == 0xB200) return "SXTH/UXTB";
  if ((h & 0xF500) == 0xB100) return "CBZ/CBNZ";
  if ((h & 0xFF00) == 0xBF00) return "IT and the hints";
  if ((h & 0xFF00) == 0xDE00) return "UDF (condition 14 of the conditional branch)";
  if ((h & 0xFCC0) == 0x4400 || (h & 0xFF00) == 0x4600) return "high-register forms with low registers";
  return nullptr;
}

bool IsCoprocessorRow(size_t row) { return row >= 35 && row <= 38; }

// Clears the fields the architecture wants zero (or sets those it wants one)
// in the rows where the references refuse other values.
uint32_t WithoutReservedFields(size_t row, uint32_t w) {
  if (row == 1) w |= 0x000FFF00;                                  // bx: SBO
  if (row == 6 && !(w & 0x02000000)) w &= ~0x00000FF0u;           // msr register: SBZ
  if (row == 7) w &= ~0x0000F000u;                                // mul: Rn SBZ
  if ((row == 15 || row == 16) && !(w & 0x00400000)) w &= ~0x00000F00u;  // halfword register offset
  if (row >= 27 && row <= 30) w = (w | 0x00100000) & ~0x0000F000u;      // compares set S; Rd SBZ
  if (row == 32 || row == 34) w &= ~0x000F0000u;                  // mov, mvn: Rn SBZ
  return w;
}

class ArmFieldCheck : public Arm7DisassemblerTest {
 protected:
  void SetUp() override {
    Arm7DisassemblerTest::SetUp();
    ASSERT_EQ(cs_open(CS_ARCH_ARM, CS_MODE_ARM, &arm_), CS_ERR_OK);
    ASSERT_EQ(cs_open(CS_ARCH_ARM, CS_MODE_THUMB, &thumb_), CS_ERR_OK);
    cs_option(arm_, CS_OPT_DETAIL, CS_OPT_ON);
    cs_option(thumb_, CS_OPT_DETAIL, CS_OPT_ON);
  }
  void TearDown() override {
    cs_close(&arm_);
    cs_close(&thumb_);
    Arm7DisassemblerTest::TearDown();
  }
  csh arm_ = 0;
  csh thumb_ = 0;
};

TEST_F(ArmFieldCheck, ArmRowsAgainstCapstoneAndBinutils) {
  ASSERT_TRUE(HasTool(ARM_OBJDUMP)) << "arm-linux-gnueabi-objdump is needed (make setup installs it)";
  std::mt19937 random(32);
  std::vector<uint32_t> words;
  // Several words per row under every condition, then the shift forms and lists.
  for (size_t row = 0; row < 40; ++row) {
    for (int sample = 0, tries = 0; sample < 48 && tries < 100000; ++tries) {
      const uint32_t condition = static_cast<uint32_t>(sample % 16) << 28;
      const uint32_t word = WithoutReservedFields(row, (random() & ~kArmRows[row].mask) | kArmRows[row].value);
      if (FirstRow(kArmRows, (word & 0x0FFFFFFF) | condition) != row) continue;
      words.push_back((word & 0x0FFFFFFF) | condition);
      ++sample;
    }
  }
  for (uint32_t shift : {0x00u, 0x20u, 0x40u, 0x60u, 0x10u, 0x30u, 0x50u, 0x70u, 0xF80u, 0x8A0u}) {
    words.push_back(0xE1A01002 | shift);
    words.push_back(0xE7921003 | (shift & ~0x10u));
  }
  for (uint32_t list : {0x0001u, 0x0003u, 0x0007u, 0x5555u, 0xFFFFu, 0x8421u, 0x6006u}) {
    words.push_back(0xE92D0000 | list);
    words.push_back(0xE8900000 | list);
  }
  const std::vector<unsigned char> bytes = PutWords(words);
  const std::vector<ObjdumpLine> binutils = ObjdumpRawBinary(ARM_OBJDUMP, {"-m", "armv4t", "-EL"}, bytes);
  ASSERT_EQ(binutils.size(), words.size());

  int compared = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t word = words[i];
    const uint32_t address = static_cast<uint32_t>(4 * i);
    const size_t row = FirstRow(kArmRows, word);
    const std::string ours = Arm(address);
    if (ArmLaterArchitecture(word) || ArmUndefined(word, row) || row == 0 || row == 12 || row == 39) continue;
    cs_insn* insn = nullptr;
    const size_t count = cs_disasm(arm_, &bytes[4 * i], 4, address, 1, &insn);
    // cdp and stc print the coprocessor register CRd through the register names.
    const std::string comparable = row == 35 || row == 36 ? CoprocessorRegisterAsNumber(ours) : ours;
    const Fields mine = OurFields(comparable, IsCoprocessorRow(row));
    const bool literal = ours.find('$') != std::string::npos && row > 4;
    // Words capstone refuses (reserved fields, unindexed forms) are checked
    // against binutils alone.
    if (count == 1) {
      const Fields theirs =
          CapstoneFields(insn[0], false, literal, row == 6 || (row >= 19 && row <= 34), IsCoprocessorRow(row));
      const std::string reference = std::string(insn[0].mnemonic) + " " + insn[0].op_str;
      cs_free(insn, count);
      // A literal or coprocessor address relative to pc names no register in our text.
      std::set<std::string> theirRegisters = theirs.registers;
      if (literal) theirRegisters.erase("pc");
      EXPECT_EQ(mine.registers, theirRegisters) << std::hex << word << " ours: " << ours << " capstone: " << reference;
      // mrs: the psr is no number; an unindexed coprocessor transfer's field
      // is an option, which the row prints as an offset.
      const bool unindexed = row == 36 && (word & 0x01200000) == 0;
      if (row != 5 && !unindexed) {
        EXPECT_EQ(Describe(mine), Describe(Fields{mine.registers, theirs.numbers}))
            << std::hex << word << " ours: " << ours << " capstone: " << reference;
      }
      ++compared;
    }
    // binutils names the coprocessor space by FPA, Maverick and iWMMXt.
    if (IsCoprocessorRow(row)) continue;
    std::set<std::string> binutilsRegisters = RegistersOf(binutils[i].operands);
    if (binutils[i].mnemonic.rfind("push", 0) == 0 || binutils[i].mnemonic.rfind("pop", 0) == 0) {
      binutilsRegisters.insert("sp");
    }
    if (literal) binutilsRegisters.erase("pc");
    EXPECT_EQ(mine.registers, binutilsRegisters)
        << std::hex << word << " ours: " << ours << " binutils: " << binutils[i].mnemonic << " " << binutils[i].operands;
  }
  EXPECT_GT(compared, 1000);
}

TEST_F(ArmFieldCheck, ThumbRowsAgainstCapstoneAndBinutils) {
  ASSERT_TRUE(HasTool(ARM_OBJDUMP));
  std::mt19937 random(34);
  std::vector<uint32_t> halves;  // pairs for BL, one halfword otherwise
  for (size_t row = 0; row < 62; ++row) {
    if (row == 60) continue;  // a lone second half is Thumb-2's prefix
    std::set<uint32_t> seen;
    for (int tries = 0; seen.size() < 24 && tries < 10000; ++tries) {
      const uint32_t half = (random() & 0xFFFF & ~kThumbRows[row].mask) | kThumbRows[row].value;
      if (FirstRow(kThumbRows, half) != row || !seen.insert(half).second) continue;
      halves.push_back(row == 59 ? half | (0xF800u | (random() & 0x7FF)) << 16 : half);
    }
  }
  for (uint32_t list : {0x00u, 0x01u, 0x03u, 0x07u, 0x55u, 0xFFu, 0x81u}) {
    halves.push_back(0xB400 | list);
    halves.push_back(0xBD00 | list);
    halves.push_back(0xC000 | list);
  }
  std::vector<unsigned char> bytes;
  std::vector<uint32_t> addresses;
  for (uint32_t item : halves) {
    const uint32_t address = static_cast<uint32_t>(bytes.size());
    addresses.push_back(address);
    PutHalf(address, item & 0xFFFF);
    bytes.push_back(static_cast<unsigned char>(item));
    bytes.push_back(static_cast<unsigned char>(item >> 8));
    if (item >> 16) {
      PutHalf(address + 2, item >> 16);
      bytes.push_back(static_cast<unsigned char>(item >> 16));
      bytes.push_back(static_cast<unsigned char>(item >> 24));
    }
  }
  const std::vector<ObjdumpLine> binutils =
      ObjdumpRawBinary(ARM_OBJDUMP, {"-m", "armv4t", "-EL", "-M", "force-thumb"}, bytes);
  std::map<uint64_t, const ObjdumpLine*> byAddress;
  for (const ObjdumpLine& line : binutils) byAddress[line.uAddress] = &line;

  int compared = 0;
  for (size_t i = 0; i < halves.size(); ++i) {
    const uint32_t half = halves[i] & 0xFFFF;
    const uint32_t address = addresses[i];
    const size_t row = FirstRow(kThumbRows, half);
    uint32_t length = 0;
    const std::string ours = Thumb(address, &length);
    ASSERT_EQ(length, row == 59 ? 4u : 2u) << ours;
    if (ThumbLaterArchitecture(half) || row == 62 || row == 28) continue;
    cs_insn* insn = nullptr;
    const size_t count = cs_disasm(thumb_, &bytes[address], length, address, 1, &insn);
    Fields mine = OurFields(ours, false);
    if (ours.rfind("push", 0) == 0 || ours.rfind("pop", 0) == 0) mine.registers.insert("sp");
    // An empty list capstone refuses; binutils still checks it.
    EXPECT_TRUE(count == 1 || ours.find("{}") != std::string::npos) << std::hex << half << " " << ours;
    if (count == 1) {
      EXPECT_EQ(insn[0].size, length) << std::hex << half;
      const bool literal = ours.find('$') != std::string::npos;
      const Fields theirs = CapstoneFields(insn[0], true, literal, false);
      const std::string reference = std::string(insn[0].mnemonic) + " " + insn[0].op_str;
      cs_free(insn, count);
      std::set<std::string> theirRegisters = theirs.registers;
      if (!mine.registers.count("pc")) theirRegisters.erase("pc");
      EXPECT_EQ(mine.registers, theirRegisters) << std::hex << half << " ours: " << ours << " capstone: " << reference;
      EXPECT_EQ(Describe(mine), Describe(Fields{mine.registers, theirs.numbers}))
          << std::hex << half << " ours: " << ours << " capstone: " << reference;
      ++compared;
    }
    ASSERT_TRUE(byAddress.count(address)) << std::hex << address;
    const ObjdumpLine& line = *byAddress[address];
    std::set<std::string> binutilsRegisters = RegistersOf(line.operands);
    if (line.mnemonic.rfind("push", 0) == 0 || line.mnemonic.rfind("pop", 0) == 0) binutilsRegisters.insert("sp");
    if (!mine.registers.count("pc")) binutilsRegisters.erase("pc");
    EXPECT_EQ(mine.registers, binutilsRegisters)
        << std::hex << half << " ours: " << ours << " binutils: " << line.mnemonic << " " << line.operands;
  }
  EXPECT_GT(compared, 1000);
}


// Lines that differ after Canonical, each with both texts; at most `shown`.
template <typename Ours>
std::vector<std::string> Disagreements(const std::vector<ObjdumpLine>& binutils, bool thumb, Ours ours) {
  std::vector<std::string> differ;
  for (const ObjdumpLine& line : binutils) {
    const uint32_t address = static_cast<uint32_t>(line.uAddress);
    const std::string mine = ours(address);
    const std::string theirs = line.mnemonic + " " + line.operands;
    if (Canonical(mine, address, thumb, true) != Canonical(theirs, address, thumb, false)) {
      char where[16];
      std::snprintf(where, sizeof where, "%08x: ", address);
      differ.push_back(where + mine + " | " + theirs);
    }
  }
  return differ;
}

std::string FirstOf(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < 20; ++i) text += lines[i] + "\n";
  return text;
}

// Every addressing mode of LDR/STR (immediate and register offsets with each
// shift type and the amounts that change its meaning) and of LDRH/STRH/LDRSB/
// LDRSH, at r2 and at pc, under two conditions: mnemonic and operands as
// objdump prints them.
TEST_F(Arm7DisassemblerTest, ArmTransfersAgainstBinutilsLineByLine) {
  ASSERT_TRUE(HasTool(ARM_OBJDUMP)) << "arm-linux-gnueabi-objdump is needed (make setup installs it)";
  std::vector<uint32_t> words = {0x76CA9065, 0xE0DF9EBE};
  for (uint32_t condition : {0xEu, 0x7u})
    for (uint32_t base : {2u, 15u})
      for (uint32_t flags = 0; flags < 32; ++flags) {  // P, U, B, W, L
        const uint32_t pubwl = ((flags >> 4) & 1) << 24 | ((flags >> 3) & 1) << 23 | ((flags >> 2) & 1) << 22 |
                               ((flags >> 1) & 1) << 21 | (flags & 1) << 20;
        const uint32_t common = condition << 28 | pubwl | base << 16 | 1u << 12;
        for (uint32_t offset : {0x000u, 0x004u, 0xFFFu}) words.push_back(common | 0x04000000 | offset);
        for (uint32_t type = 0; type < 4; ++type)
          for (uint32_t amount : {0u, 1u, 31u}) words.push_back(common | 0x06000000 | amount << 7 | type << 5 | 3);
        // Halfword and signed transfers: bit 22 picks an immediate offset.
        for (uint32_t sh = 1; sh < 4; ++sh) {
          if (sh != 1 && (flags & 1) == 0) continue;  // LDRD/STRD in later architectures
          const uint32_t halfword = (common & ~0x00400000u) | 0x90 | sh << 5;
          words.push_back(halfword | 3);  // register offset
          for (uint32_t offset : {0x00u, 0x04u, 0xEEu})
            words.push_back(halfword | 0x00400000 | (offset & 0xF0) << 4 | (offset & 0xF));
        }
      }
  const std::vector<unsigned char> bytes = PutWords(words);
  const std::vector<ObjdumpLine> binutils = ObjdumpRawBinary(ARM_OBJDUMP, {"-m", "armv4t", "-EL"}, bytes);
  ASSERT_EQ(binutils.size(), words.size());
  const std::vector<std::string> differ = Disagreements(binutils, false, [&](uint32_t a) { return Arm(a); });
  EXPECT_TRUE(differ.empty()) << differ.size() << " of " << words.size() << " differ:\n" << FirstOf(differ);
}

// Every halfword of the Thumb shift and single load/store forms, and of the
// push, pop and multiple transfers.
TEST_F(Arm7DisassemblerTest, ThumbTransfersAndShiftsAgainstBinutilsLineByLine) {
  ASSERT_TRUE(HasTool(ARM_OBJDUMP)) << "arm-linux-gnueabi-objdump is needed (make setup installs it)";
  std::vector<uint32_t> halves;
  const std::pair<uint32_t, uint32_t> ranges[] = {
      {0x0000, 0x1800},  // LSL, LSR, ASR by an immediate
      {0x4080, 0x4140},  // LSL, LSR, ASR by a register
      {0x41C0, 0x4200},  // ROR by a register
      {0x4800, 0xA000},  // literal, register and immediate offsets, halfwords, sp
      {0xB400, 0xB600},  // push
      {0xBC00, 0xBE00},  // pop
      {0xC000, 0xD000},  // STMIA, LDMIA
  };
  for (const auto& [first, end] : ranges)
    for (uint32_t half = first; half < end; ++half) halves.push_back(half);
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i < halves.size(); ++i) {
    PutHalf(static_cast<uint32_t>(2 * i), halves[i]);
    bytes.push_back(static_cast<unsigned char>(halves[i]));
    bytes.push_back(static_cast<unsigned char>(halves[i] >> 8));
  }
  const std::vector<ObjdumpLine> binutils =
      ObjdumpRawBinary(ARM_OBJDUMP, {"-m", "armv4t", "-EL", "-M", "force-thumb"}, bytes);
  ASSERT_EQ(binutils.size(), halves.size());
  const std::vector<std::string> differ = Disagreements(binutils, true, [&](uint32_t a) { return Thumb(a); });
  EXPECT_TRUE(differ.empty()) << differ.size() << " of " << halves.size() << " differ:\n" << FirstOf(differ);
}

}  // namespace
