// The code shapes the translators promise, decoded with capstone: the
// elisions, the short forms and the memory-operand forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dynarec/translator_frame.h"
#include "jit_machine.h"

namespace {

using namespace x64;

// `guest` is an SH-4 register number and `host` an x86 encoding number: 3 is ebx and 12 is r12d,
// as the listings below spell them.
struct Held {
  int guest;
  int host;
};

class TranslatorShapeTest : public JitMachine {
 protected:
  void SetUp() override {
    JitMachine::SetUp();
    UseTranslators({translate::TransferTranslators(), translate::ArithmeticTranslators()});
  }

  // The listing of one translated instruction, with the registers in `held`
  // and every other one in the CPU object.
  std::string Listing(uint16_t opcode, const std::vector<Held>& held) {
    // Clearing the register map keeps one row's placements out of the next, so a guest register
    // missing from `held` is taken from its CPU cell.
    Restart();
    regs.Clear();
    for (const Held& h : held) regs.Place(h.guest, h.host, false);
    Translate(opcode);
    return Text();
  }

  // The expected operand carries the cell's absolute address, known only at run time, so the rows
  // are built inside the test.
  std::string R(int r) { return Cell(&cpu->R[r]); }
  std::string T() { return "byte ptr [" + Hex(&cpu->uT) + "]"; }

  static std::string Hex(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return text;
  }
  static std::string Cell(const void* address) { return "dword ptr [" + Hex(address) + "]"; }
};

TEST_F(TranslatorShapeTest, ElisionsShortFormsAndMemoryOperands) {
  struct Row {
    const char* name;
    uint16_t opcode;
    std::vector<Held> held;
    std::string listing;
  };
  // Whole listings are compared, so an extra instruction fails a row just like a wrong one. The T
  // forms rest on x86 flags: add r14d, r14d moves bit 31 into the carry, which setb stores. Held
  // swap.b rotates r13w because r13 has no high-byte register, while eax can use xchg ah, al.
  const std::vector<Row> rows = {
      {"mov r5,r5 held", 0x6553, {{5, 3}}, ""},
      {"mov r5,r5 in memory", 0x6553, {}, "mov eax, " + R(5) + "; mov " + R(5) + ", eax"},
      {"xor r3,r3 held", 0x233A, {{3, 3}}, "xor ebx, ebx"},
      {"and r3,r3 held", 0x2339, {{3, 12}}, ""},
      {"or r3,r3 held", 0x233B, {{3, 12}}, ""},
      {"and #0,r0 held", 0xC900, {{0, 13}}, "xor r13d, r13d"},
      {"cmp/eq #0,r0 held", 0x8800, {{0, 3}}, "test ebx, ebx; sete " + T()},
      {"shll2 r4 held", 0x4408, {{4, 14}}, "lea r14d, [r14*4]"},
      {"shll r4 held", 0x4400, {{4, 14}}, "add r14d, r14d; setb " + T()},
      {"sub r1,r2 in memory", 0x3218, {}, "mov eax, " + R(1) + "; sub " + R(2) + ", eax"},
      {"dt r6 held", 0x4610, {{6, 5}}, "dec ebp; sete " + T()},
      {"add #-1,r6 held", 0x76FF, {{6, 15}}, "dec r15d"},
      {"swap.b r1,r2 held", 0x6218, {{1, 3}, {2, 13}}, "mov r13d, ebx; rol r13w, 8"},
      {"swap.b r1,r2 in memory", 0x6218, {}, "mov eax, " + R(1) + "; xchg ah, al; mov " + R(2) + ", eax"},
  };
  for (const Row& row : rows) EXPECT_EQ(Listing(row.opcode, row.held), row.listing) << row.name;
}

// MOV.L @R3+,R3: the load replaces R3, so no increment follows the read.
TEST_F(TranslatorShapeTest, PostIncrementIntoItsOwnRegisterHasNoIncrement) {
  for (int host : {3, 12}) {
    // Both register fields of 0x6336 are 3; 0x6236 below changes the destination to R2.
    const std::string listing = Listing(0x6336, {{3, host}});
    const std::string name = host == 3 ? "ebx" : "r12d";
    EXPECT_EQ(listing.find("add " + name), std::string::npos) << listing;
    EXPECT_EQ(listing.find("inc " + name), std::string::npos) << listing;
  }
  // The counter-check: with another destination the add must appear, which shows that the searches
  // above look for the spelling the translator uses.
  const std::string other = Listing(0x6236, {{3, 3}, {2, 12}});  // mov.l @r3+,r2
  EXPECT_NE(other.find("add ebx, 4"), std::string::npos) << other;
}

}  // namespace
