// The division idiom compiled as one division against the interpreter's 65
// instructions: Rq, Rr, T, SR.Q and SR.M for random signed and unsigned
// operands, quotients that do not fit (which must not fault), aliased
// registers, and every register placement.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dynarec/analyzer/div_idiom_detector.h"
#include "jit_machine.h"
#include "machine/memory/guest_access.h"

namespace {

using namespace x64;

struct Registers {
  uint32_t q, d, r;
};

struct Result {
  uint32_t rq, rd, rr, t, qm;
  friend bool operator==(const Result&, const Result&) = default;
};

std::string Describe(const Result& x) {
  char text[96];
  std::snprintf(text, sizeof text, "Rq=%08x Rd=%08x Rr=%08x T=%u Q=%u M=%u", x.rq, x.rd, x.rr, x.t,
                x.qm >> 8 & 1, x.qm >> 9 & 1);
  return text;
}

// Counts the DIV1 steps that the interpreter's handler slot runs, to see
// which path the compiled idiom took.
uint32_t g_div1Steps = 0;
Sh4Handler g_realDiv1 = nullptr;
void CountingDiv1(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  ++g_div1Steps;
  g_realDiv1(cpu, opcode, form);
}

class DivIdiomTest : public JitMachine {
 protected:
  void SetUp() override {
    JitMachine::SetUp();
    g_realDiv1 = cpu->pfnOps[kSlotDiv1];
  }

  // DIV0U or DIV0S Rd,Rr, then 32 x (ROTCL Rq; DIV1 Rd,Rr) at kCodeAddress.
  void PlaceIdiom(bool isSigned, Registers regs) {
    uint32_t at = kCodeAddress;
    GuestWrite16(at, isSigned ? 0x2007 | regs.r << 8 | regs.d << 4 : 0x0019);
    for (uint32_t step = 0; step < 32; ++step) {
      GuestWrite16(at += 2, 0x4024 | regs.q << 8);
      GuestWrite16(at += 2, 0x3004 | regs.r << 8 | regs.d << 4);
    }
    dynarec.uCompilePc = kCodeAddress;
  }

  void Load(Registers regs, uint32_t q, uint32_t d, uint32_t r, uint32_t t) {
    for (int k = 0; k < 16; ++k) cpu->R[k] = 0x0E0E0000u + static_cast<uint32_t>(k);
    cpu->R[regs.q] = q;
    cpu->R[regs.d] = d;
    cpu->R[regs.r] = r;
    cpu->uT = t;
    cpu->SR = kSrMd | kSrQ;  // Q and M as the code before left them
  }

  Result Read(Registers regs) const {
    return {cpu->R[regs.q], cpu->R[regs.d], cpu->R[regs.r], cpu->uT, cpu->SR & (kSrQ | kSrM)};
  }

  Result Interpreted(Registers regs) {
    cpu->PC = kCodeAddress;
    for (uint32_t k = 0; k < kDivIdiomLength; ++k) {
      const uint16_t opcode = static_cast<uint16_t>(GuestRead16(cpu->PC));
      Interpret(opcode);
    }
    EXPECT_EQ(cpu->PC, kCodeAddress + 130);
    return Read(regs);
  }

  // `homes[k]`: the host register of q, d, r (in that order), or -1.
  Result Compiled(bool isSigned, Registers regs, const int homes[3], uint32_t* div1Steps) {
    std::vector<Placement> placements;
    const uint32_t guests[3] = {regs.q, regs.d, regs.r};
    for (int k = 0; k < 3; ++k) {
      bool placed = homes[k] == kNoReg;
      for (const Placement& p : placements) placed |= p.guest == static_cast<int>(guests[k]);
      if (placed) continue;
      placements.push_back({static_cast<int>(guests[k]), homes[k], k != 1, cpu->R[guests[k]]});
      if (k != 1) cpu->R[guests[k]] = 0xDEADBEEF;  // dirty: the host register holds the value
    }
    // An onlooker in a host register of its own.
    for (int host : {14, 13, 3}) {
      if (host != homes[0] && host != homes[1] && host != homes[2]) {
        placements.push_back({11, host, true, cpu->R[11]});
        break;
      }
    }
    const uint32_t cycles = dynarec.uPendingCycles;
    Begin(placements);
    isSigned ? dynarec.EmitDiv0sIdiom() : dynarec.EmitDiv0uIdiom();
    EXPECT_EQ(dynarec.uPendingCycles, cycles + 65);
    EXPECT_EQ(dynarec.uCompilePc, kCodeAddress + 130);
    End();
    g_div1Steps = 0;
    cpu->pfnOps[kSlotDiv1] = CountingDiv1;
    Run();
    cpu->pfnOps[kSlotDiv1] = g_realDiv1;
    *div1Steps = g_div1Steps;
    EXPECT_EQ(cpu->R[11], 0x0E0E000Bu) << "onlooker";
    return Read(regs);
  }

  // Runs one case both ways; returns the DIV1 steps the compiled code ran
  // through the interpreter (0 on the fast path, 32 on the exact one).
  uint32_t Check(bool isSigned, Registers regs, uint32_t q, uint32_t d, uint32_t r,
                 const int homes[3], uint32_t t = 0) {
    PlaceIdiom(isSigned, regs);
    Load(regs, q, d, r, t);
    const Result expected = Interpreted(regs);
    Load(regs, q, d, r, t);
    uint32_t steps = 0;
    const Result actual = Compiled(isSigned, regs, homes, &steps);
    EXPECT_EQ(actual, expected) << (isSigned ? "signed " : "unsigned ") << std::hex << r << ":" << q
                                << " / " << d << "\n  got " << Describe(actual) << "\n want "
                                << Describe(expected);
    return steps;
  }
};

constexpr Registers kPartRegisters{1, 0, 2};  // rotcl r1; div1 r0,r2
constexpr int kInRegisters[3] = {12, 3, 15};
constexpr int kInMemory[3] = {kNoReg, kNoReg, kNoReg};

TEST_F(DivIdiomTest, UnsignedExamples) {
  // R2:R1 = 0:7 and 0:9 by 3. After 32 steps R1 holds the quotient
  // shifted right by one and T its low bit; R2 the remainder, less the
  // divisor when that bit is 0.
  EXPECT_EQ(Check(false, kPartRegisters, 7, 3, 0, kInRegisters), 0u);
  EXPECT_EQ(cpu->R[1], 1u);
  EXPECT_EQ(cpu->uT, 0u);
  EXPECT_EQ(cpu->R[2], 0xFFFFFFFEu);
  EXPECT_EQ(Check(false, kPartRegisters, 9, 3, 0, kInMemory), 0u);
  EXPECT_EQ(cpu->R[1], 1u);
  EXPECT_EQ(cpu->uT, 1u);
  EXPECT_EQ(cpu->R[2], 0u);
}

TEST_F(DivIdiomTest, SignedWithMixedSigns) {
  // -7 / 2 sign-extended into R2:R1: the steps give the floor quotient -4
  // (R1 = -2, T = 0) and the remainder 1 - 2, which the guest's own
  // finishing code turns into -3.
  EXPECT_EQ(Check(true, kPartRegisters, 0xFFFFFFF9, 2, 0xFFFFFFFF, kInRegisters), 0u);
  EXPECT_EQ(cpu->R[1], 0xFFFFFFFEu);
  EXPECT_EQ(cpu->R[2], 0xFFFFFFFFu);
  EXPECT_EQ(cpu->uT, 0u);
  EXPECT_EQ(Check(true, kPartRegisters, 7, 0xFFFFFFFE, 0, kInMemory), 0u);
  EXPECT_EQ(Check(true, kPartRegisters, 0xFFFFFFF9, 0xFFFFFFFE, 0xFFFFFFFF, kInRegisters), 0u);
  EXPECT_EQ(Check(true, kPartRegisters, 0xFFFFFFF8, 2, 0xFFFFFFFF, kInRegisters), 0u);  // exact
  EXPECT_EQ(Check(true, kPartRegisters, 8, 0xFFFFFFFE, 0, kInRegisters), 0u);           // exact
}

TEST_F(DivIdiomTest, QuotientsThatDoNotFitRunTheExactSteps) {
  struct Case {
    bool isSigned;
    uint32_t q, d, r;
  };
  const Case cases[] = {
      {false, 5, 0, 0},                        // divisor 0
      {false, 5, 0, 123},
      {false, 0, 7, 7},                        // high word equal to the divisor
      {false, 0xFFFFFFFF, 1, 0xFFFFFFFF},
      {true, 5, 0, 0},
      {true, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFF},  // divisor -1
      {true, 0, 0xFFFFFFFF, 0x80000000},            // the 64-bit division's own overflow
      {true, 0, 1, 0x40000000},
      {true, 0, 0x10000, 0x40000000},
      {true, 0xFFFFFFFF, 2, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + ":" + std::to_string(c.q) + " / " + std::to_string(c.d));
    EXPECT_EQ(Check(c.isSigned, kPartRegisters, c.q, c.d, c.r, kInRegisters), 32u);
  }
}

TEST_F(DivIdiomTest, RandomOperandsAndPlacements) {
  std::mt19937_64 random(12);
  const Registers sets[] = {kPartRegisters, {5, 9, 12}, {0, 15, 7}};
  const int homes[][3] = {{12, 3, 15}, {kNoReg, kNoReg, kNoReg}, {5, kNoReg, 13}, {kNoReg, 14, kNoReg}};
  uint32_t fast = 0;
  uint32_t exact = 0;
  // Operands from small to full width, and high words near the divisor so
  // that both paths and the boundary between them are reached.
  auto operand = [&random]() -> uint32_t {
    const uint64_t bits = random();
    const uint32_t value = static_cast<uint32_t>(bits >> 32) >> (bits % 33 == 32 ? 31 : bits % 32);
    return (bits >> 8 & 1) ? 0u - value : value;
  };
  for (int round = 0; round < 3000; ++round) {
    const bool isSigned = round % 2 == 1;
    const Registers regs = sets[round % 3];
    const uint32_t d = operand();
    const uint32_t q = operand();
    uint32_t r;
    switch (random() % 4) {
      case 0: r = static_cast<int32_t>(q) < 0 && isSigned ? 0xFFFFFFFF : 0; break;  // extended dividend
      case 1: r = d - 1 + static_cast<uint32_t>(random() % 3); break;               // at the boundary
      case 2: r = operand() >> (random() % 32); break;
      default: r = operand(); break;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const uint32_t steps =
        Check(isSigned, regs, q, d, r, homes[round % 4], static_cast<uint32_t>(random() & 1));
    (steps == 0 ? fast : exact) += 1;
    if (HasFailure()) return;
  }
  EXPECT_GT(fast, 1000u);
  EXPECT_GT(exact, 300u);
}

TEST_F(DivIdiomTest, AliasedRegistersRunTheExactSteps) {
  // rotcl r2; div1 r0,r2 and rotcl r1; div1 r1,r2: the single division
  // does not describe them, the 65 instructions do.
  for (Registers regs : {Registers{2, 0, 2}, Registers{1, 1, 2}, Registers{3, 4, 4}}) {
    for (bool isSigned : {false, true}) {
      SCOPED_TRACE(std::to_string(regs.q) + std::to_string(regs.d) + std::to_string(regs.r));
      EXPECT_EQ(Check(isSigned, regs, 0x12345678, 0x1234, 0x10, kInRegisters), 32u);
      EXPECT_EQ(Check(isSigned, regs, 0x9ABCDEF0, 0x87654321, 0x5, kInMemory), 32u);
    }
  }
}

}  // namespace
