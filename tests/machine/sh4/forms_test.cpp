/*
 * Checks the instruction table and the decoder built on it. One CPU, initialised once for the
 * suite, completes the table and is then used only to look up forms, so the tests can share it. An
 * opcode leads to a form, whose slot selects the handler and whose operand fields extract the
 * register numbers that the register-use helpers work with. ParseFormField is checked by itself on
 * pattern strings.
 */
#include "machine/sh4/forms.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "machine/sh4/sh4.h"

namespace {

class FormsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cpu_ = new Sh4Cpu;
    cpu_->Init();
  }
  static void TearDownTestSuite() {
    delete cpu_;
    cpu_ = nullptr;
  }
  static const InstructionForm& FormOf(uint32_t opcode) {
    const InstructionForm* form = cpu_->GetInstructionForm(opcode);
    EXPECT_NE(form, nullptr) << std::hex << opcode;
    return *form;
  }
  static Sh4Cpu* cpu_;
};

Sh4Cpu* FormsTest::cpu_ = nullptr;

TEST(ParseFormField, FirstRunOfTheLetter) {
  // The first pattern character is bit 15. In 0100mmmm1nnn1110 the m run covers bits 11 to 8,
  // hence shift 8 and mask 0x0F00.
  struct Case {
    const char* pattern;
    char letter;
    uint32_t shift, mask;
  } cases[] = {
      {"0100mmmm1nnn1110", 'm', 8, 0x0F00},   {"0100mmmm1nnn1110", 'n', 4, 0x0070},
      {"1111mmm010111101", 'm', 9, 0x0E00},   {"1111nn0111111101", 'n', 10, 0x0C00},
      {"1010dddddddddddd", 'd', 0, 0x0FFF},   {"1110nnnniiiiiiii", 'i', 0, 0x00FF},
      {"0000000000001001", 'n', 0, 0},        {"1110nnnniiiiiiii", 'd', 0, 0},
  };
  for (const Case& c : cases) {
    // The 99s show that a letter missing from the pattern still writes both members, as 0.
    FormField field{99, 99};
    ParseFormField(field, c.pattern, c.letter);
    EXPECT_EQ(field.uShift, c.shift) << c.pattern << ' ' << c.letter;
    EXPECT_EQ(field.uMask, c.mask) << c.pattern << ' ' << c.letter;
  }
}

TEST_F(FormsTest, DecodeCoversExactlyTheTable) {
  uint32_t decoded = 0;
  for (uint32_t opcode = 0; opcode < 65536; ++opcode) {
    const InstructionForm* form = cpu_->GetInstructionForm(opcode);
    if (form == nullptr) continue;
    ++decoded;
    // The opcode matches its form's pattern, and no other form's.
    uint32_t matches = 0;
    // Letters in a pattern accept either bit value. Going through the whole table, without
    // stopping at the first match, also catches two patterns that overlap.
    for (const InstructionForm& candidate : g_aInstructionForms) {
      bool match = true;
      for (int bit = 0; bit < 16 && match; ++bit) {
        const char c = candidate.pszPattern[bit];
        const uint32_t value = (opcode >> (15 - bit)) & 1;
        if ((c == '0' && value) || (c == '1' && !value)) match = false;
      }
      if (match) {
        ++matches;
        EXPECT_EQ(&candidate, form) << std::hex << opcode;
      }
    }
    EXPECT_EQ(matches, 1u) << std::hex << opcode;
  }
  EXPECT_EQ(decoded, 59001u);
  EXPECT_EQ(65536u - decoded, 6535u);
}

TEST_F(FormsTest, SlotsAndCycleCosts) {
  std::map<uint32_t, int> histogram;
  for (size_t k = 0; k < kFormCount; ++k) {
    // Slot and table position must agree, since other tests here index g_aInstructionForms by slot
    // number.
    EXPECT_EQ(g_aInstructionForms[k].uSlot, k);
    ++histogram[g_aInstructionForms[k].uCycles];
  }
  const std::map<uint32_t, int> expected = {{1, 161}, {2, 26}, {3, 10}, {4, 7},
                                            {5, 2},   {7, 1},  {9, 1},  {10, 1}};
  EXPECT_EQ(histogram, expected);
}

TEST_F(FormsTest, SpecificDecodes) {
  EXPECT_EQ(cpu_->GetInstructionForm(0xFFFD), nullptr);
  EXPECT_EQ(FormOf(0xF3FD).uSlot, 206u);  // FSCHG
  EXPECT_EQ(FormOf(0xFBFD).uSlot, 205u);  // FRCHG
  // FTRV names a vector in bits 11 and 10 alone: 0xF5FD & 0x0C00 is 0x0400, and shifting right by
  // 10 gives 1.
  const uint32_t ftrv[] = {0xF1FD, 0xF5FD, 0xF9FD, 0xFDFD};
  for (uint32_t n = 0; n < 4; ++n) {
    const InstructionForm& form = FormOf(ftrv[n]);
    EXPECT_EQ(form.uSlot, 204u);
    EXPECT_EQ(form.n.Get(ftrv[n]), n);
  }
  // The bank register has three bits. Bit 7 is a fixed 1, and reading it as part of n would give
  // 14 instead of 6.
  const InstructionForm& ldcBank = FormOf(0x43EE);  // LDC R3,R6_BANK
  EXPECT_EQ(ldcBank.uSlot, 122u);
  EXPECT_EQ(ldcBank.m.Get(0x43EE), 3u);
  EXPECT_EQ(ldcBank.n.Get(0x43EE), 6u);
}

TEST_F(FormsTest, DecodeBuildCompletesRegisterFlags) {
  // 0x98 and 0x90 differ by 0x08, the Rm flag that the immediate form lacks; the FMOV.S load
  // carries it too.
  EXPECT_EQ(g_aInstructionForms[3].uFlags, 0x98u);      // MOV Rm,Rn
  EXPECT_EQ(g_aInstructionForms[172].uFlags, 0x5800u);  // FMOV FRm,FRn
  EXPECT_EQ(g_aInstructionForms[173].uFlags, 0x45008u); // FMOV.S @Rm,FRn: Rm only
  EXPECT_EQ(g_aInstructionForms[0].uFlags, 0x90u);      // MOV #imm,Rn
  EXPECT_EQ(g_aInstructionForms[138].uFlags, 0u);       // NOP
}

// Register use of a few instructions, in both the read and the write sense.
TEST_F(FormsTest, RegisterUseHelpers) {
  struct Case {
    const char* what;
    uint32_t opcode;
    uint32_t reg;
    // Modifies covers every write, while overwrites means a write that does not need the old
    // value. The r3 of mov.l @r3+,r5 is stepped by 4, so it is read and modified but not
    // overwritten; r5 is overwritten without being read.
    bool reads, modifies, overwrites;
  } cases[] = {
      {"mov.l @r3+,r5 reads r3", 0x6536, 3, true, true, false},
      {"mov.l @r3+,r5 writes r5", 0x6536, 5, false, true, true},
      {"mac.l @r2+,@r4+ r4", 0x042F, 4, true, true, false},
      {"mac.l @r2+,@r4+ r2", 0x042F, 2, true, true, false},
      {"and #1,r0", 0xC901, 0, true, true, false},
      {"mov.b @(4,r7),r0 reads r7", 0x8474, 7, true, false, false},
      {"mov.b @(4,r7),r0 writes r0", 0x8474, 0, false, true, true},
      {"mov.l r2,@-r9", 0x2926, 9, true, true, false},
      {"mov.l r2,@-r9 source", 0x2926, 2, true, false, false},
      {"mov.l @(8,gbr),r0", 0xC602, 0, false, true, true},
      {"mova @(8,pc),r0", 0xC702, 0, false, true, true},
      {"add r1,r1", 0x311C, 1, true, true, false},
      {"nop", 0x0009, 0, false, false, false},
  };
  for (const Case& c : cases) {
    const InstructionForm& form = FormOf(c.opcode);
    EXPECT_EQ(form.ReadsRegister(c.reg, c.opcode), c.reads) << c.what;
    EXPECT_EQ(form.ModifiesRegister(c.reg, c.opcode), c.modifies) << c.what;
    EXPECT_EQ(form.OverwritesRegister(c.reg, c.opcode), c.overwrites) << c.what;
  }
}

}  // namespace
