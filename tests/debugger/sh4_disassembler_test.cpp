// The SH-4 disassembler: its own cases, every opcode against binutils, and
// the lines' bounds.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "debugger/sh4_disassembler.h"
#include "machine/sh4/sh4.h"
#include "support/objdump.h"

namespace {

// These tests build a fresh CPU and disassembler each time, then compare the text for an opcode
// and an address with what is expected. The expectations come from a fixed table, from the length
// limit, and from binutils' listing of all 65536 opcodes. For that last one, small helpers rewrite
// our operands into binutils' notation before comparing. The tests share two globals, the
// g_Sh4Links table and the g_pSh4Disassembler pointer, so setup and teardown put the links back to
// their defaults.
class Sh4DisassemblerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Sh4Links = DefaultSh4Links();
    cpu_ = std::make_unique<Sh4Cpu>();
    cpu_->Init();
    disassembler_ = std::make_unique<Sh4Disassembler>();
    disassembler_->Init(cpu_.get());
  }
  void TearDown() override {
    // The disassembler goes first, while the CPU it was given still exists; the links are reset
    // after it, so the next test starts from the defaults whatever its destructor did.
    disassembler_.reset();
    g_Sh4Links = DefaultSh4Links();
  }

  // The buffer is far larger than the longest line, so a line that grew too long shows up whole in
  // the length checks instead of being cut to fit.
  std::string Text(uint32_t opcode, uint32_t pc = 0) const {
    char line[512];
    disassembler_->Disassemble(opcode, line, sizeof line, pc);
    return line;
  }

  std::unique_ptr<Sh4Cpu> cpu_;
  std::unique_ptr<Sh4Disassembler> disassembler_;
};

TEST_F(Sh4DisassemblerTest, KnownLines) {
  struct Case {
    uint32_t opcode;
    uint32_t pc;
    const char* text;
  };
  // Branch targets count from the address plus 4: 0xAFFE holds -2, so 8C010000 + 4 - 2 * 2 is the
  // branch itself. Long literals first round the address down to a multiple of 4: 0xD001 at
  // 8C010002 gives 8C010000 + 4 + 1 * 4 = 8C010008. Word literals do not round: 0x9001 there gives
  // 8C010002 + 4 + 1 * 2, the same address. The 0xFF immediates print as -1 for mov and cmp/eq,
  // but as 255 for and, or and trapa.
  const Case cases[] = {
      {0xFFFF, 0, "unknown ffff"},
      {0x004B, 0, "unknown 4b"},
      {0xE0FF, 0, "mov #-1,R0"},
      {0xC9FF, 0, "and #255,R0"},
      {0xCBFF, 0, "or #255,R0"},
      {0xC3FF, 0, "trapa #255"},
      {0x70FE, 0, "add #-2,R0"},
      {0x88FF, 0, "cmp/eq #-1,R0"},
      {0xAFFE, 0x8C010000, "bra 8c010000"},
      {0x8BFE, 0x8C010000, "bf 8c010000"},
      {0xBFFF, 0x8C010000, "bsr 8c010002"},
      {0x8D7F, 0x8C010000, "bt/s 8c010102"},
      {0xD001, 0x8C010002, "mov.l @(8C010008),R0"},
      {0x9001, 0x8C010002, "mov.w @(8C010008),R0"},
      {0xC7FF, 0x8C010002, "mova @(8C010400),R0"},
      {0xF0FD, 0, "fsca FPUL,DR0"},
      {0xFEBD, 0, "fcnvds DR7,FPUL"},
      {0xFEAD, 0, "fcnvds FPUL,DR7"},
      {0xF7ED, 0, "fipr FV3,FV1"},
      {0xFDFD, 0, "ftrv XMTRX,FV3"},
      {0x1F0F, 0, "mov.l R0,@(15,R15)"},
      {0x85FF, 0, "mov.w @(15,R15),R0"},
      {0xC6FF, 0, "mov.l @(255,GBR),R0"},
      {0x4F26, 0, "lds @R15+,PR"},
      {0x4F52, 0, "sts FPUL,@-R15"},
      {0x4F62, 0, "sts.l FPSCR,@-R15"},
      {0x612B, 0, "neg R2,R1"},
      {0x6127, 0, "not R2,R1"},
      {0xF17D, 0, "fsra FR1"},
      {0x4FF2, 0, "stc.l DBR,@-R15"},
      {0x41C7, 0, "ldc.l @R1+,R4_BANK"},
      {0x0009, 0, "nop"},
      // The longest line: an eight-digit address and a two-digit register.
      {0x9FFF, 0xFFFFFDFC, "mov.w @(FFFFFFFE),R15"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.opcode, c.pc), c.text) << std::hex << c.opcode;
  }
}

// Only the low 16 bits name the instruction, and FPSCR's modes change no
// text; no line passes 21 characters, also where the address wraps.
TEST_F(Sh4DisassemblerTest, EveryOpcodeBoundedAndIndependentOfContext) {
  // 8C010002 is not a multiple of 4, which exercises the rounding for long literals, and from the
  // addresses near FFFFFFFF forward targets pass the end and wrap to low ones.
  const uint32_t pcs[] = {0, 0x8C010002, 0x7FFFFFFE, 0xFFFFFFFE, 0xFFFFFF00};
  size_t longest = 0;
  for (uint32_t pc : pcs) {
    for (uint32_t opcode = 0; opcode < 65536; ++opcode) {
      cpu_->FPSCR = 0;
      const std::string plain = Text(opcode, pc);
      longest = std::max(longest, plain.size());
      ASSERT_LE(plain.size(), kSh4DisassemblyMaxLength) << std::hex << opcode << " " << plain;
      cpu_->FPSCR = kFpscrSz | kFpscrPr | kFpscrFr;
      ASSERT_EQ(Text(opcode | 0xABCD0000, pc), plain) << std::hex << opcode;
    }
  }
  // Equality, not just the bound checked above: some opcode must reach the limit, so the constant
  // cannot be larger than needed.
  EXPECT_EQ(longest, kSh4DisassemblyMaxLength);
}

TEST_F(Sh4DisassemblerTest, ShortBufferStaysTerminated) {
  char line[8];
  // With no zero byte in the buffer beforehand, a terminator found later can only have been
  // written by Disassemble.
  std::memset(line, 'x', sizeof line);
  disassembler_->Disassemble(0x9FFF, line, sizeof line, 0xFFFFFE00);
  // Eight bytes hold seven characters and the terminator, so the text ends just before the opening
  // parenthesis.
  EXPECT_STREQ(line, "mov.w @");
  disassembler_->Disassemble(0xFFFF, line, 4, 0);
  EXPECT_STREQ(line, "unk");
}

TEST_F(Sh4DisassemblerTest, InitCloseAndDestroy) {
  EXPECT_EQ(g_pSh4Disassembler, disassembler_.get());
  EXPECT_EQ(disassembler_->bInitialized, 1);
  // The table has 256 slots, of which the first kFormCount hold formatters and the rest must stay
  // null.
  for (size_t slot = kFormCount; slot < 256; ++slot) EXPECT_EQ(disassembler_->pfnFormatters[slot], nullptr);
  for (size_t slot = 0; slot < kFormCount; ++slot) ASSERT_NE(disassembler_->pfnFormatters[slot], nullptr);
  EXPECT_NE(disassembler_->pfnFormatters[0], disassembler_->pfnFormatters[1]);

  // A second Init starts from empty slots.
  disassembler_->pfnFormatters[250] = disassembler_->pfnFormatters[0];
  disassembler_->Init(cpu_.get());
  EXPECT_EQ(disassembler_->pfnFormatters[250], nullptr);

  disassembler_->Close();
  // Close only drops the initialized flag: the object stays the current one, and its formatters
  // still work, as the nop shows.
  EXPECT_EQ(disassembler_->bInitialized, 0);
  EXPECT_EQ(g_pSh4Disassembler, disassembler_.get());
  EXPECT_EQ(Text(0x0009), "nop");

  // Deleting an object that is not the current one leaves the pointer alone.
  { Sh4Disassembler other; }
  EXPECT_EQ(g_pSh4Disassembler, disassembler_.get());
  EXPECT_NE(g_Sh4Links.Disassemble, DefaultSh4Links().Disassemble);

  // Deleting the current object, unlike the temporary one above, clears the global pointer and
  // puts the default Disassemble link back.
  disassembler_.reset();
  EXPECT_EQ(g_pSh4Disassembler, nullptr);
  EXPECT_EQ(g_Sh4Links.Disassemble, DefaultSh4Links().Disassemble);
}

// --- Against binutils ---------------------------------------------------------

std::string Lower(std::string text) {
  std::string result;
  for (char c : text) {
    // Blanks are dropped and case is folded, so spacing and capitals never count as a difference.
    // The cast matters because tolower is undefined for negative char values.
    if (c != ' ') result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

// binutils' spellings of the forms we print otherwise on purpose.
const std::map<uint32_t, std::string> kBinutilsMnemonics = {
    {103, "bf.s"},  {105, "bt.s"},  {133, "lds.l"}, {134, "lds.l"}, {135, "lds.l"},
    {197, "lds.l"}, {198, "lds.l"}, {202, "sts.l"}, {173, "fmov"},  {174, "fmov"},
    {175, "fmov"},  {176, "fmov"},  {177, "fmov"},  {178, "fmov"},  {194, "fcnvsd"},
    {208, "fsrra"},
};

bool IsForm(uint32_t form, std::initializer_list<uint32_t> forms) {
  for (uint32_t f : forms) {
    if (f == form) return true;
  }
  return false;
}

// The bytes one displacement unit stands for. The result 4 is also the fallback, so it means
// something only for the displacement forms that AsBinutilsOperands passes in.
uint32_t AccessSize(uint32_t form) {
  if (IsForm(form, {16, 19, 28, 31})) return 1;
  if (IsForm(form, {17, 20, 29, 32})) return 2;
  return 4;
}

std::string ReplaceNumbers(const std::string& text, const std::regex& pattern, const char* prefix,
                           uint32_t scale, int base) {
  // The pattern's first group must be the number. Only that group is replaced; the text around it
  // is copied: "@(15,r15)" with scale 2 becomes "@(30,r15)".
  std::string result;
  auto begin = std::sregex_iterator(text.begin(), text.end(), pattern);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    result += text.substr(last, it->position(1) - last) + prefix;
    const uint64_t value = std::stoull(it->str(1), nullptr, base) * scale;
    char digits[24];
    std::snprintf(digits, sizeof digits, base == 16 ? "%llx" : "%llu",
                  static_cast<unsigned long long>(value));
    result += digits;
    // Continuing right after the number, not after the whole match, keeps matched text such as the
    // comma for the next copy.
    last = it->position(1) + it->length(1);
  }
  return result + text.substr(last);
}

// Our operands in binutils' notation: displacements scaled, DR and FV by
// register number, literal and branch targets as 0x addresses.
std::string AsBinutilsOperands(uint32_t form, std::string operands) {
  // Lowercase comes first because the patterns below look for lowercase hex digits, "dr" and "fv".
  operands = Lower(operands);
  if (IsForm(form, {16, 17, 18, 19, 20, 21, 28, 29, 30, 31, 32, 33})) {
    operands = ReplaceNumbers(operands, std::regex(R"(@\((\d+),)"), "", AccessSize(form), 10);
  }
  // "@(8c010008),r0" becomes "0x8c010008,r0".
  if (IsForm(form, {1, 2, 34})) operands = std::regex_replace(operands, std::regex(R"(@\(([0-9a-f]+)\))"), "0x$1");
  if (IsForm(form, {102, 103, 104, 105, 106, 108})) operands = "0x" + operands;
  // A DR number counts pairs and an FV number groups of four, so dr7 becomes dr14 and, below, fv3
  // becomes fv12.
  operands = ReplaceNumbers(operands, std::regex(R"(\bdr(\d+))"), "", 2, 10);
  operands = ReplaceNumbers(operands, std::regex(R"(\bfv(\d+))"), "", 4, 10);
  return operands;
}

TEST_F(Sh4DisassemblerTest, EveryOpcodeAgainstBinutils) {
  ASSERT_TRUE(HasTool(SH4_OBJDUMP)) << "sh4-linux-gnu-objdump is needed (make setup installs it)";
  const std::vector<ObjdumpLine> theirs = ObjdumpEverySh4Opcode(SH4_OBJDUMP);
  // The loop indexes this list by opcode, so a short list must end the test here.
  ASSERT_EQ(theirs.size(), 65536u);

  uint32_t formatted = 0, unknown = 0, theyDecode = 0;
  for (uint32_t opcode = 0; opcode < 65536; ++opcode) {
    const ObjdumpLine& line = theirs[opcode];
    if (line.mnemonic != ".word") ++theyDecode;
    // Twice the opcode is where each two-byte word lies when all of them follow one another from
    // address 0; relative targets agree only if both sides use the same address.
    const std::string ours = Text(opcode, 2 * opcode);
    const InstructionForm* form = cpu_->GetInstructionForm(opcode);
    if (form == nullptr) {
      ++unknown;
      char expected[16];
      std::snprintf(expected, sizeof expected, "unknown %x", opcode);
      ASSERT_EQ(ours, expected);
      // LDC and LDC.L to SGR: binutils knows them, the SH7750 does not.
      if (line.mnemonic != ".word") {
        EXPECT_TRUE((opcode & 0xF0FF) == 0x403A || (opcode & 0xF0FF) == 0x4036) << std::hex << opcode;
      }
      continue;
    }
    ++formatted;
    // An instruction without operands, such as nop, has no blank; the whole text is then the
    // mnemonic.
    const size_t blank = ours.find(' ');
    std::string mnemonic = ours.substr(0, blank);
    const std::string operands = blank == std::string::npos ? "" : ours.substr(blank + 1);
    if (auto it = kBinutilsMnemonics.find(form->uSlot); it != kBinutilsMnemonics.end()) {
      // An entry in the table must still be a real difference, so one that is no longer needed
      // fails here.
      EXPECT_NE(mnemonic, it->second);
      mnemonic = it->second;
    }
    EXPECT_EQ(mnemonic, line.mnemonic) << std::hex << opcode << " form " << std::dec << form->uSlot;
    EXPECT_EQ(AsBinutilsOperands(form->uSlot, operands), Lower(line.operands))
        << std::hex << opcode << " ours: " << ours << " binutils: " << line.operands;
  }
  // The first two counts add up to 65536. Binutils decodes 32 more than we do: the two SGR loads,
  // each with 16 registers.
  EXPECT_EQ(formatted, 59001u);
  EXPECT_EQ(unknown, 6535u);
  EXPECT_EQ(theyDecode, 59033u);
}

}  // namespace
