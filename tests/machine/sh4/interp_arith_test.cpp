// Arithmetic, logic and shift handlers: results and T at the edges, the
// division-step state in SR, multiplies and the saturating
// multiply-accumulates.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "interp_fixture.h"

namespace {

// One register-to-register or immediate form. The destination is r1 (r0
// for the R0 forms, n = 0); the source is r2.
struct AluCase {
  const char* text;
  uint16_t opcode;
  uint32_t rn;
  uint32_t rm;
  uint32_t t;
  uint32_t expected;
  uint32_t expectedT;
  // The R0 forms give 0 here as their last initialiser; rows that omit it use r1.
  int n = 1;
};

// Comparison and test rows repeat rn as the expected result, because these forms write T alone. In
// addc both, 0xFFFFFFFF + 0xFFFFFFFF + 1 is 0x1FFFFFFFF, so the result is 0xFFFFFFFF and the carry
// is 1. In negc 0 with T=1, 0 - 0 - 1 borrows and gives 0xFFFFFFFF. The first cmp/str row matches
// on the second byte, 0x34; the second row swaps the two digits of each byte, so no whole byte
// agrees.
const AluCase kAlu[] = {
    {"add", 0x312C, 0x7FFFFFFF, 1, 1, 0x80000000, 1},
    {"add #-1", 0x71FF, 0, 0, 0, 0xFFFFFFFF, 0},
    {"addc carry from T", 0x312E, 0xFFFFFFFF, 0, 1, 0, 1},
    {"addc carry from sum", 0x312E, 0xFFFFFFFF, 1, 0, 0, 1},
    {"addc both", 0x312E, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFF, 1},
    {"addc none", 0x312E, 1, 1, 1, 3, 0},
    {"addv positive overflow", 0x312F, 0x7FFFFFFF, 1, 0, 0x80000000, 1},
    {"addv negative overflow", 0x312F, 0x80000000, 0x80000000, 0, 0, 1},
    {"addv mixed signs", 0x312F, 0x7FFFFFFF, 0xFFFFFFFF, 1, 0x7FFFFFFE, 0},
    {"sub", 0x3128, 0, 1, 1, 0xFFFFFFFF, 1},
    {"subc borrow from T", 0x312A, 0, 0, 1, 0xFFFFFFFF, 1},
    {"subc borrow from difference", 0x312A, 0, 0xFFFFFFFF, 1, 0, 1},
    {"subc none", 0x312A, 5, 3, 1, 1, 0},
    {"subv negative overflow", 0x312B, 0x80000000, 1, 0, 0x7FFFFFFF, 1},
    {"subv positive overflow", 0x312B, 0x7FFFFFFF, 0xFFFFFFFF, 0, 0x80000000, 1},
    {"subv none", 0x312B, 5, 3, 1, 2, 0},
    {"neg", 0x612B, 0, 1, 0, 0xFFFFFFFF, 0},
    {"negc 0 with T=0", 0x612A, 7, 0, 0, 0, 0},
    {"negc 0 with T=1", 0x612A, 7, 0, 1, 0xFFFFFFFF, 1},
    {"negc 1 with T=0", 0x612A, 7, 1, 0, 0xFFFFFFFF, 1},
    {"dt 1", 0x4110, 1, 0, 0, 0, 1},
    {"dt 0", 0x4110, 0, 0, 1, 0xFFFFFFFF, 0},
    {"cmp/eq #-128", 0x8880, 0xFFFFFF80, 0, 0, 0xFFFFFF80, 1, 0},
    {"cmp/eq #-128 vs 0x80", 0x8880, 0x80, 0, 1, 0x80, 0, 0},
    {"cmp/eq", 0x3120, 5, 5, 0, 5, 1},
    {"cmp/hs max", 0x3122, 0xFFFFFFFF, 1, 0, 0xFFFFFFFF, 1},
    {"cmp/hs equal", 0x3122, 7, 7, 0, 7, 1},
    {"cmp/ge -1 vs 1", 0x3123, 0xFFFFFFFF, 1, 1, 0xFFFFFFFF, 0},
    {"cmp/ge equal", 0x3123, 0x80000000, 0x80000000, 0, 0x80000000, 1},
    {"cmp/hi max", 0x3126, 0xFFFFFFFF, 0xFFFFFFFE, 0, 0xFFFFFFFF, 1},
    {"cmp/hi equal", 0x3126, 7, 7, 1, 7, 0},
    {"cmp/gt -1 vs 0", 0x3127, 0xFFFFFFFF, 0, 1, 0xFFFFFFFF, 0},
    {"cmp/gt 1 vs -1", 0x3127, 1, 0xFFFFFFFF, 0, 1, 1},
    {"cmp/pz 0", 0x4111, 0, 0, 0, 0, 1},
    {"cmp/pz min", 0x4111, 0x80000000, 0, 1, 0x80000000, 0},
    {"cmp/pl 0", 0x4115, 0, 0, 1, 0, 0},
    {"cmp/pl 1", 0x4115, 1, 0, 0, 1, 1},
    {"cmp/str one equal byte", 0x212C, 0x12345678, 0xAB34CDEF, 0, 0x12345678, 1},
    {"cmp/str no equal byte", 0x212C, 0x12345678, 0x21436587, 1, 0x12345678, 0},
    {"exts.b", 0x612E, 0, 0x12345680, 0, 0xFFFFFF80, 0},
    {"exts.w", 0x612F, 0, 0x12348000, 0, 0xFFFF8000, 0},
    {"extu.b", 0x612C, 0, 0xFFFFFF80, 0, 0x80, 0},
    {"extu.w", 0x612D, 0, 0xFFFF8000, 0, 0x8000, 0},
    {"and", 0x2129, 0xFF00FF00, 0x0FF00FF0, 0, 0x0F000F00, 0},
    {"and #0x80 keeps bit 7 only", 0xC980, 0xFFFFFFFF, 0, 0, 0x80, 0, 0},
    {"or", 0x212B, 0xFF000000, 0x000000FF, 0, 0xFF0000FF, 0},
    {"or #0x80", 0xCB80, 0x01, 0, 0, 0x81, 0, 0},
    {"xor", 0x212A, 0xFFFF0000, 0xFF00FF00, 0, 0x00FFFF00, 0},
    {"xor #0xff", 0xCAFF, 0xFFFFFF0F, 0, 0, 0xFFFFFFF0, 0, 0},
    {"not", 0x6127, 0, 0x0F0F0F0F, 1, 0xF0F0F0F0, 1},
    {"tst zero", 0x2128, 0xF0, 0x0F, 0, 0xF0, 1},
    {"tst nonzero", 0x2128, 0xF0, 0x10, 1, 0xF0, 0},
    {"tst #0x80", 0xC880, 0xFFFFFF7F, 0, 0, 0xFFFFFF7F, 1, 0},
    {"rotl", 0x4104, 0x80000001, 0, 0, 0x00000003, 1},
    {"rotr", 0x4105, 0x80000001, 0, 0, 0xC0000000, 1},
    {"rotcl out", 0x4124, 0x80000000, 0, 0, 0, 1},
    {"rotcl in", 0x4124, 0x00000001, 0, 1, 3, 0},
    {"rotcr out", 0x4125, 0x00000001, 0, 0, 0, 1},
    {"rotcr in", 0x4125, 0, 0, 1, 0x80000000, 0},
    {"shal", 0x4120, 0xC0000000, 0, 0, 0x80000000, 1},
    {"shar", 0x4121, 0x80000001, 0, 0, 0xC0000000, 1},
    {"shll", 0x4100, 0x40000000, 0, 1, 0x80000000, 0},
    {"shlr", 0x4101, 0x80000001, 0, 0, 0x40000000, 1},
    {"shll2 keeps T", 0x4108, 0xC0000001, 0, 1, 4, 1},
    {"shlr2", 0x4109, 0x80000003, 0, 0, 0x20000000, 0},
    {"shll8", 0x4118, 0x12345678, 0, 0, 0x34567800, 0},
    {"shlr8", 0x4119, 0x12345678, 0, 1, 0x00123456, 1},
    {"shll16", 0x4128, 0x12345678, 0, 0, 0x56780000, 0},
    {"shlr16", 0x4129, 0x87654321, 0, 0, 0x00008765, 0},
    // SHAD/SHLD take (Rm AND 31) leftwards for Rm >= 0 and 32 - (Rm AND 31)
    // rightwards for Rm < 0; a negative multiple of 32 shifts everything out.
    {"shad by 0", 0x412C, 0x80000001, 0, 0, 0x80000001, 0},
    {"shad by 31", 0x412C, 1, 31, 0, 0x80000000, 0},
    {"shad by 32 is 0", 0x412C, 0x12345678, 32, 0, 0x12345678, 0},
    {"shad by -1", 0x412C, 0x80000000, 0xFFFFFFFF, 0, 0xC0000000, 0},
    {"shad by -31", 0x412C, 0x80000000, 0xFFFFFFE1, 0, 0xFFFFFFFF, 0},
    {"shad by -32 negative", 0x412C, 0x80000000, 0xFFFFFFE0, 0, 0xFFFFFFFF, 0},
    {"shad by -32 positive", 0x412C, 0x7FFFFFFF, 0xFFFFFFE0, 0, 0, 0},
    {"shld by 31", 0x412D, 1, 31, 0, 0x80000000, 0},
    {"shld by 32 is 0", 0x412D, 0x12345678, 32, 0, 0x12345678, 0},
    {"shld by -1", 0x412D, 0x80000000, 0xFFFFFFFF, 0, 0x40000000, 0},
    {"shld by -32", 0x412D, 0xFFFFFFFF, 0xFFFFFFE0, 1, 0, 1},
};

class AluTest : public InterpTest, public ::testing::WithParamInterface<AluCase> {};

TEST_P(AluTest, ResultAndT) {
  const AluCase& c = GetParam();
  cpu_->R[c.n] = c.rn;
  cpu_->R[2] = c.rm;
  cpu_->uT = c.t;
  Exec(c.opcode);
  EXPECT_EQ(cpu_->R[c.n], c.expected) << c.text;
  EXPECT_EQ(cpu_->uT, c.expectedT) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Forms, AluTest, ::testing::ValuesIn(kAlu),
                         RowName());

// The source operand is read before the destination is written.
TEST_F(InterpTest, SameRegisterOperands) {
  // 0x80000000 + 0x80000000 + 1 is 0x100000001: the low word is 1 and the carry goes to T.
  cpu_->R[1] = 0x80000000;
  cpu_->uT = 1;
  Exec(0x311E);  // addc r1,r1
  EXPECT_EQ(cpu_->R[1], 1u);
  EXPECT_EQ(cpu_->uT, 1u);
  // The register is both the value and the count. Its low five bits are 1, so the right shift is
  // 32 - 1 = 31, and the sign fills the whole word.
  cpu_->R[1] = 0xFFFFFFE1;
  Exec(0x411C);  // shad r1,r1: shift right by 31
  EXPECT_EQ(cpu_->R[1], 0xFFFFFFFFu);
  // T is still 1 from the addc, since shad leaves it alone: 5 - 5 - 1 gives -1 and a borrow.
  cpu_->R[1] = 5;
  Exec(0x311A);  // subc r1,r1 with T = 1
  EXPECT_EQ(cpu_->R[1], 0xFFFFFFFFu);
  EXPECT_EQ(cpu_->uT, 1u);
}

struct DivStateCase {
  const char* text;
  uint16_t opcode;
  uint32_t rn;
  uint32_t rm;
  // Expected Q, M and T. DIV0S copies the sign of Rn to Q and that of Rm to M, and sets T when the
  // two differ; DIV0U clears all three. For rn 0x80000000 and rm 1 that gives Q = 1, M = 0 and T =
  // 1.
  uint32_t q;
  uint32_t m;
  uint32_t t;
};

const DivStateCase kDiv0[] = {
    {"div0s ++", 0x2127, 0x7FFFFFFF, 0x00000001, 0, 0, 0},
    {"div0s -+", 0x2127, 0x80000000, 0x00000001, 1, 0, 1},
    {"div0s +-", 0x2127, 0x00000001, 0xFFFFFFFF, 0, 1, 1},
    {"div0s --", 0x2127, 0xFFFFFFFF, 0x80000000, 1, 1, 0},
    {"div0u", 0x0019, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0},
};

class Div0Test : public InterpTest, public ::testing::WithParamInterface<DivStateCase> {};

TEST_P(Div0Test, SetsQMAndT) {
  const DivStateCase& c = GetParam();
  // Q and M start set and T starts as the opposite of its expected value, so a handler that leaves
  // T alone fails, as does one that leaves Q or M alone where 0 is expected. S is set to show that
  // it is preserved.
  cpu_->SR |= kSrQ | kSrM | kSrS;
  cpu_->uT = 1 - c.t;
  cpu_->R[1] = c.rn;
  cpu_->R[2] = c.rm;
  Exec(c.opcode);
  EXPECT_EQ((cpu_->SR & kSrQ) != 0, c.q == 1) << c.text;
  EXPECT_EQ((cpu_->SR & kSrM) != 0, c.m == 1) << c.text;
  EXPECT_EQ(cpu_->uT, c.t) << c.text;
  EXPECT_EQ(cpu_->SR & (kSrS | 0x700000F0), kSrS | 0x700000F0u) << c.text << ": other SR bits kept";
}

INSTANTIATE_TEST_SUITE_P(Forms, Div0Test, ::testing::ValuesIn(kDiv0),
                         RowName());

class DivisionTest : public InterpTest {
 protected:
  void Put(std::vector<uint16_t> program) {
    std::memcpy(code_, program.data(), program.size() * sizeof program[0]);
    program_ = program.size();
  }
  void Run() {
    cpu_->PC = kCode;
    // One Step per opcode is enough because the programs have no branches.
    for (size_t i = 0; i < program_; ++i) ASSERT_EQ(cpu_->Step(), kSh4StatusOk);
  }
  size_t program_ = 0;
};

// r1:r0 (high:low) / r2 by DIV0U and 32 rounds of ROTCL r0; DIV1 r2,r1; the
// quotient is shifted into r0 by a last ROTCL.
TEST_F(DivisionTest, UnsignedSixtyFourByThirtyTwo) {
  // DIV0U leaves T = 0, which the first ROTCL shifts into r0. Each later ROTCL takes in the
  // quotient bit that DIV1 left in T and sends the next dividend bit through T to r1, so the two
  // instructions must stay paired and in this order.
  std::vector<uint16_t> program = {0x0019};  // div0u
  for (int round = 0; round < 32; ++round) {
    program.push_back(0x4024);  // rotcl r0
    program.push_back(0x3124);  // div1 r2,r1
  }
  // After 32 rounds the last quotient bit is still in T. This 33rd rotation brings it in and
  // pushes out the 0 that the first one shifted in.
  program.push_back(0x4024);
  Put(program);
  // The high word of the dividend must be below the divisor, or the quotient would not fit into 32
  // bits. The fourth and fifth rows are right at that limit, 0x7FFFFFFF against 0x80000000 and
  // 0xFFFFFFFE against 0xFFFFFFFF.
  const struct {
    uint64_t dividend;
    uint32_t divisor;
  } cases[] = {
      {100, 7},
      {0xFFFFFFFFull, 1},
      {0x00000001FFFFFFFFull, 2},
      {0x7FFFFFFF00000000ull, 0x80000000},
      {0xFFFFFFFEFFFFFFFFull, 0xFFFFFFFF},
      {0x123456789ABCDEFull, 0x12345679},
  };
  for (const auto& c : cases) {
    cpu_->R[0] = static_cast<uint32_t>(c.dividend);
    cpu_->R[1] = static_cast<uint32_t>(c.dividend >> 32);
    cpu_->R[2] = c.divisor;
    Run();
    EXPECT_EQ(cpu_->R[0], static_cast<uint32_t>(c.dividend / c.divisor))
        << std::hex << c.dividend << " / " << c.divisor;
  }
}

// Signed r2 / r0: the dividend is sign-extended into r1:r2 and turned
// into one's complement when negative, DIV0S seeds Q, M and T, and the last
// ROTCL/ADDC turns the quotient back into two's complement.
TEST_F(DivisionTest, SignedThirtyTwoByThirtyTwo) {
  // For -7 in r2, the ROTCL of the copy puts the sign in T, SUBC r1,r1 makes r1 0xFFFFFFFF and
  // keeps T = 1, and SUBC r3,r2 with r3 = 0 turns 0xFFFFFFF9 into 0xFFFFFFF8. The XOR can stand
  // between them because it does not touch T. r3 must stay 0 up to the closing ADDC, which then
  // adds T alone.
  std::vector<uint16_t> program = {
      0x6323,  // mov r2,r3
      0x4324,  // rotcl r3
      0x311A,  // subc r1,r1
      0x233A,  // xor r3,r3
      0x323A,  // subc r3,r2
      0x2107,  // div0s r0,r1
  };
  for (int round = 0; round < 32; ++round) {
    program.push_back(0x4224);  // rotcl r2
    program.push_back(0x3104);  // div1 r0,r1
  }
  program.push_back(0x4224);  // rotcl r2
  program.push_back(0x323E);  // addc r3,r2
  Put(program);
  // The smallest int32_t divided by -1 must stay out of this list, as must a zero divisor: the
  // expected value comes from the host's division, which is undefined for both.
  const struct {
    int32_t dividend;
    int32_t divisor;
  } cases[] = {
      {7, 2}, {-7, 2}, {7, -2}, {-7, -2}, {-6, 2}, {100, -7}, {-1, 1}, {0, 5},
      {0x7FFFFFFF, 3}, {-0x7FFFFFFF - 1, 1}, {-0x7FFFFFFF - 1, 0x7FFFFFFF},
  };
  for (const auto& c : cases) {
    cpu_->R[2] = static_cast<uint32_t>(c.dividend);
    cpu_->R[0] = static_cast<uint32_t>(c.divisor);
    Run();
    // Both sides truncate toward zero, so -7 / 2 must give -3 and not -4.
    EXPECT_EQ(static_cast<int32_t>(cpu_->R[2]), c.dividend / c.divisor)
        << c.dividend << " / " << c.divisor;
  }
}

struct MulCase {
  const char* text;
  uint16_t opcode;
  uint32_t rn;
  uint32_t rm;
  // Expected MACH and MACL. The test presets MACH to 0xAAAAAAAA, so a row that expects this value
  // says that the form leaves MACH alone.
  uint32_t mach;
  uint32_t macl;
};

// The word forms use the low halves only: muls.w multiplies -1 by 2 whatever the upper halves
// 0x1234 and 0x5678 hold. For mul.l, 0x10000 * 0x10001 is 0x100010000, of which the low 32 bits
// are kept.
const MulCase kMul[] = {
    {"dmuls.l", 0x312D, 0xFFFFFFFF, 0x00000002, 0xFFFFFFFF, 0xFFFFFFFE},
    {"dmuls.l min*min", 0x312D, 0x80000000, 0x80000000, 0x40000000, 0},
    {"dmulu.l", 0x3125, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 0x00000001},
    {"mul.l keeps mach", 0x0127, 0x10000, 0x10001, 0xAAAAAAAA, 0x00010000},
    {"muls.w", 0x212F, 0x1234FFFF, 0x56780002, 0xAAAAAAAA, 0xFFFFFFFE},
    {"muls.w min*min", 0x212F, 0x8000, 0x8000, 0xAAAAAAAA, 0x40000000},
    {"mulu.w", 0x212E, 0x1234FFFF, 0x5678FFFF, 0xAAAAAAAA, 0xFFFE0001},
};

class MulTest : public InterpTest, public ::testing::WithParamInterface<MulCase> {};

TEST_P(MulTest, Product) {
  const MulCase& c = GetParam();
  cpu_->R[1] = c.rn;
  cpu_->R[2] = c.rm;
  cpu_->MACH = 0xAAAAAAAA;
  cpu_->MACL = 0x55555555;
  Exec(c.opcode);
  EXPECT_EQ(cpu_->MACH, c.mach) << c.text;
  EXPECT_EQ(cpu_->MACL, c.macl) << c.text;
  EXPECT_EQ(cpu_->R[1], c.rn) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Forms, MulTest, ::testing::ValuesIn(kMul),
                         RowName());

struct MacCase {
  const char* text;
  bool longs;       // MAC.L, else MAC.W
  uint32_t s;
  uint32_t a;       // element at r2 (the m operand)
  uint32_t b;       // element at r1
  uint32_t mach;
  uint32_t macl;
  uint32_t expectedMach;
  uint32_t expectedMacl;
};

// With S set, MAC.L stays between -2^47 (0xFFFF8000:00000000) and 2^47 - 1 (0x00007FFF:FFFFFFFF).
// In the row that hits 2^47, the product 0x80000000 is added to 0x7FFF80000000, which makes
// 0x800000000000, one more than fits, so the maximum is stored. MAC.W with S clear adds to all 64
// bits, hence 5:0xFFFFFFFF plus 1 gives 6:0; with S set it clamps MACL to 32 bits and MACH keeps
// its value.
const MacCase kMac[] = {
    {"mac.l plain", true, 0, 0xFFFFFFFF, 3, 0, 10, 0, 7},
    {"mac.l full 64-bit sum", true, 0, 0x40000000, 0x40000000, 0x7FFFFFFF, 0, 0x8FFFFFFF, 0},
    {"mac.l S=1 below the limit", true, 1, 0x00008000, 0x00010000, 0x00007FFF, 0, 0x00007FFF, 0x80000000},
    {"mac.l S=1 sum of exactly 2^47", true, 1, 0x00008000, 0x00010000, 0x00007FFF, 0x80000000, 0x00007FFF,
     0xFFFFFFFF},
    {"mac.l S=1 saturates high", true, 1, 1, 1, 0x00007FFF, 0xFFFFFFFF, 0x00007FFF, 0xFFFFFFFF},
    {"mac.l S=1 saturates low", true, 1, 0xFFFFFFFF, 1, 0xFFFF8000, 0, 0xFFFF8000, 0},
    {"mac.l S=1 minimum is kept", true, 1, 0, 0, 0xFFFF8000, 0, 0xFFFF8000, 0},
    {"mac.l S=1 large product", true, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0x00007FFF, 0xFFFFFFFF},
    {"mac.w S=0 negative product", false, 0, 0xFFFF, 2, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF},
    {"mac.w S=0 carry into mach", false, 0, 1, 1, 5, 0xFFFFFFFF, 6, 0},
    {"mac.w S=1 saturates high, mach kept", false, 1, 1, 1, 0x12345678, 0x7FFFFFFF, 0x12345678, 0x7FFFFFFF},
    {"mac.w S=1 saturates low", false, 1, 0xFFFF, 1, 0x12345678, 0x80000000, 0x12345678, 0x80000000},
    {"mac.w S=1 no overflow", false, 1, 0xFFFF, 2, 0x12345678, 5, 0x12345678, 3},
};

class MacTest : public InterpTest, public ::testing::WithParamInterface<MacCase> {};

TEST_P(MacTest, Accumulates) {
  const MacCase& c = GetParam();
  const uint32_t size = c.longs ? 4 : 2;
  // A 32-bit store serves the word form too: guest memory is little-endian, so the low half of the
  // value lies at the address MAC.W reads.
  Write32(kData, c.a);
  Write32(kData + 0x100, c.b);
  cpu_->R[2] = kData;
  cpu_->R[1] = kData + 0x100;
  SetSrBits(kSrS, c.s == 1);
  cpu_->MACH = c.mach;
  cpu_->MACL = c.macl;
  Exec(c.longs ? 0x012F : 0x412F);
  EXPECT_EQ(cpu_->MACH, c.expectedMach) << c.text;
  EXPECT_EQ(cpu_->MACL, c.expectedMacl) << c.text;
  EXPECT_EQ(cpu_->R[2], kData + size) << c.text;
  EXPECT_EQ(cpu_->R[1], kData + 0x100 + size) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Forms, MacTest, ::testing::ValuesIn(kMac),
                         RowName());

// With m = n the two elements are consecutive and the register moves twice.
TEST_F(InterpTest, MacWithOneRegisterReadsConsecutiveElements) {
  // Different values show that two addresses were read: taking one element twice would give 9 or
  // 25 in place of 15.
  Write32(kData, 3);
  Write32(kData + 4, 5);
  cpu_->R[1] = kData;
  cpu_->MACH = cpu_->MACL = 0;
  Exec(0x011F);  // mac.l @r1+,@r1+
  EXPECT_EQ(cpu_->MACL, 15u);
  EXPECT_EQ(cpu_->R[1], kData + 8);

  // 0xFFFD is -3 as a signed word, so the sum is -21 and its sign fills MACH.
  Write16(kData, 0xFFFD);
  Write16(kData + 2, 7);
  cpu_->R[1] = kData;
  cpu_->MACH = cpu_->MACL = 0;
  Exec(0x411F);  // mac.w @r1+,@r1+
  EXPECT_EQ(cpu_->MACL, static_cast<uint32_t>(-21));
  EXPECT_EQ(cpu_->MACH, 0xFFFFFFFFu);
  EXPECT_EQ(cpu_->R[1], kData + 4);
}

struct ByteOpCase {
  const char* text;
  uint16_t opcode;
  uint8_t before;
  uint8_t after;
  // T starts as 1. AND, OR and XOR leave it so; TST.B writes it, 1 when the byte and the immediate
  // share no set bit: 0x7F & 0x80 is 0, while 0x80 & 0x80 is not.
  uint32_t expectedT;
};

const ByteOpCase kByteOps[] = {
    {"and.b #0x0f", 0xCD0F, 0xA5, 0x05, 1},
    {"or.b #0xf0", 0xCFF0, 0x05, 0xF5, 1},
    {"xor.b #0xff", 0xCEFF, 0x0F, 0xF0, 1},
    {"tst.b #0x80 clear", 0xCC80, 0x7F, 0x7F, 1},
    {"tst.b #0x80 set", 0xCC80, 0x80, 0x80, 0},
};

class ByteOpTest : public InterpTest, public ::testing::WithParamInterface<ByteOpCase> {};

TEST_P(ByteOpTest, ReadModifyWriteAtR0PlusGbr) {
  const ByteOpCase& c = GetParam();
  // The operand address is R0 + GBR, here kData + 0x233. The byte after it holds 0x99 and must
  // survive, which shows that the store does not spill into it.
  cpu_->GBR = kData + 0x200;
  cpu_->R[0] = 0x33;
  *Mem(kData + 0x233) = c.before;
  *Mem(kData + 0x234) = 0x99;
  cpu_->uT = 1;
  Exec(c.opcode);
  EXPECT_EQ(*Mem(kData + 0x233), c.after) << c.text;
  EXPECT_EQ(*Mem(kData + 0x234), 0x99) << c.text;
  EXPECT_EQ(cpu_->uT, c.expectedT) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Forms, ByteOpTest, ::testing::ValuesIn(kByteOps),
                         RowName());

TEST_F(InterpTest, TasSetsTOnZeroAndAlwaysSetsBit7) {
  // T reports the byte as it was before the write: the first TAS finds 0 and sets T, the second
  // finds the 0x80 that the first stored and clears T.
  cpu_->R[1] = kData + 5;
  *Mem(kData + 5) = 0;
  Exec(0x411B);  // tas.b @r1
  EXPECT_EQ(cpu_->uT, 1u);
  EXPECT_EQ(*Mem(kData + 5), 0x80);
  Exec(0x411B);
  EXPECT_EQ(cpu_->uT, 0u);
  EXPECT_EQ(*Mem(kData + 5), 0x80);
}

}  // namespace
