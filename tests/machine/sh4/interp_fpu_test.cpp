// Floating-point handlers: FPSCR and the host SSE word, rounding by RM, both
// precisions, pair moves, both banks and the vector forms.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "guest_cpu_fixture.h"

namespace {

constexpr uint32_t kPr = 0x00080000;
constexpr uint32_t kSz = 0x00100000;
constexpr uint32_t kFr = 0x00200000;
constexpr uint32_t kNearest = 0x00040000;   // DN set, RM = 0
constexpr uint32_t kTruncate = 0x00040001;  // the reset value: RM = 1

uint32_t HostWord() { return _mm_getcsr() & ~0x3Fu; }  // without the sticky flags

class InterpFpuTest : public GuestCpuTest {
 protected:
  void SetF(uint32_t n, float value) { cpu_->FR[n] = std::bit_cast<uint32_t>(value); }
  float GetF(uint32_t n) const { return std::bit_cast<float>(cpu_->FR[n]); }
  void SetD(uint32_t n, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    cpu_->FR[n] = static_cast<uint32_t>(bits >> 32);
    cpu_->FR[n + 1] = static_cast<uint32_t>(bits);
  }
  uint64_t GetDBits(uint32_t n) const {
    return static_cast<uint64_t>(cpu_->FR[n]) << 32 | cpu_->FR[n + 1];
  }
  double GetD(uint32_t n) const { return std::bit_cast<double>(GetDBits(n)); }
  // Fills both banks with recognisable patterns: FRi = i, XFi = 0x100 + i.
  void FillBanks() {
    for (uint32_t i = 0; i < 16; ++i) {
      cpu_->FR[i] = i;
      cpu_->XF[i] = 0x100 + i;
    }
  }
  // Calls a handler the way generated code does: no Step around it.
  void CallDirect(uint16_t opcode) {
    const InstructionForm* form = cpu_->GetInstructionForm(opcode);
    ASSERT_NE(form, nullptr);
    GuestWrite16(cpu_->PC, opcode);
    cpu_->pfnOps[form->uSlot](cpu_.get(), opcode, form);
  }
};

// --- FPSCR -------------------------------------------------------------------------

TEST_F(InterpFpuTest, FpscrWriteMasksSwitchesBankAndPicksTheSseWord) {
  FillBanks();
  cpu_->R[1] = 0x00280001;  // FR, PR, RM = 1
  Exec(0x416A);             // lds r1,fpscr
  EXPECT_EQ(cpu_->FPSCR, 0x00280001u);
  EXPECT_EQ(cpu_->uFprBank, 1u);
  EXPECT_EQ(cpu_->FR[0], 0x100u);
  EXPECT_EQ(cpu_->XF[15], 15u);
  EXPECT_EQ(cpu_->uMxcsr, 0x7F80u);
  Exec(0x026A);  // sts fpscr,r2
  EXPECT_EQ(cpu_->R[2], 0x00280001u);

  cpu_->R[1] = 0xFFFFFFFF;
  Exec(0x416A);
  EXPECT_EQ(cpu_->FPSCR, 0x003FFFFFu);
  EXPECT_EQ(cpu_->uFprBank, 1u) << "FR unchanged: no second exchange";
  EXPECT_EQ(cpu_->FR[0], 0x100u);

  // lds.l @r4+,fpscr: RM = 2 also truncates; FR = 0 swaps back.
  GuestWrite32(kData, 0x00000002);
  cpu_->R[4] = kData;
  Exec(0x4466);
  EXPECT_EQ(cpu_->R[4], kData + 4);
  EXPECT_EQ(cpu_->FPSCR, 2u);
  EXPECT_EQ(cpu_->uMxcsr, 0x7F80u);
  EXPECT_EQ(cpu_->FR[0], 0u);

  cpu_->R[1] = 0;
  Exec(0x416A);
  EXPECT_EQ(cpu_->uMxcsr, 0x1F80u);

  // sts.l fpscr,@-r6
  cpu_->FPSCR = 0x00123456;
  cpu_->R[6] = kData + 0x20;
  Exec(0x4662);
  EXPECT_EQ(cpu_->R[6], kData + 0x1C);
  EXPECT_EQ(GuestRead32(kData + 0x1C), 0x00123456u);
}

TEST_F(InterpFpuTest, FpscrWriteLoadsTheHostWordAtOnce) {
  // Generated code calls the handler under the guest's word and does not
  // reload it: the handler itself must.
  SetFpscr(kNearest);
  _mm_setcsr(0x1F80);
  cpu_->R[1] = kTruncate;
  CallDirect(0x416A);
  EXPECT_EQ(HostWord(), 0x7F80u);
  cpu_->R[1] = kNearest;
  CallDirect(0x416A);
  EXPECT_EQ(HostWord(), 0x1F80u);
  // Step puts the host's word back after any handler.
  cpu_->R[1] = kTruncate;
  Exec(0x416A);
  EXPECT_EQ(HostWord(), 0x1F80u);
}

TEST_F(InterpFpuTest, FscaRestoresTheWordItFound) {
  SetFpscr(kTruncate);
  _mm_setcsr(0x7F80);
  cpu_->FPUL = 0x2000;  // 45 degrees
  CallDirect(0xF2FD);   // fsca fpul,dr2
  const uint32_t after = HostWord();
  _mm_setcsr(0x1F80);
  EXPECT_EQ(after, 0x7F80u);
}

// --- rounding follows FPSCR.RM ----------------------------------------------------------

struct RoundingCase {
  const char* name;
  uint16_t opcode;
  uint32_t pr;
  void (*setup)(Sh4Cpu* cpu);
  uint64_t nearest;   // result bits with RM = 0
  uint64_t truncate;  // with RM = 1
  int result;         // FR (or DR with PR = 1) that holds the result; -1: FPUL
};

void Put(Sh4Cpu* cpu, uint32_t n, uint32_t bits) { cpu->FR[n] = bits; }
void PutD(Sh4Cpu* cpu, uint32_t n, uint64_t bits) {
  cpu->FR[n] = static_cast<uint32_t>(bits >> 32);
  cpu->FR[n + 1] = static_cast<uint32_t>(bits);
}

const RoundingCase kRounding[] = {
    // 1 + 0.75 ulp
    {"fadd fr1,fr0", 0xF010, 0,
     [](Sh4Cpu* c) { Put(c, 0, 0x3F800000), Put(c, 1, 0x33C00000); }, 0x3F800001, 0x3F800000,
     0},
    {"fsub fr1,fr0", 0xF011, 0,
     [](Sh4Cpu* c) { Put(c, 0, 0x3F800000), Put(c, 1, 0xB3C00000); }, 0x3F800001, 0x3F800000,
     0},
    // 1/3
    {"fdiv fr1,fr0", 0xF013, 0,
     [](Sh4Cpu* c) { Put(c, 0, 0x3F800000), Put(c, 1, 0x40400000); }, 0x3EAAAAAB, 0x3EAAAAAA,
     0},
    // (1 + 2^-23)^2 = 1 + 2^-22 + 2^-46
    {"fmul fr0,fr0 (up)", 0xF002, 0, [](Sh4Cpu* c) { Put(c, 0, 0x3F800001); }, 0x3F800002,
     0x3F800002, 0},
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24: a tie, rounded to even
    {"fmul fr0,fr0 (tie)", 0xF002, 0, [](Sh4Cpu* c) { Put(c, 0, 0x3F800800); }, 0x3F801000,
     0x3F801000, 0},
    {"fmul fr1,fr0", 0xF012, 0,
     [](Sh4Cpu* c) { Put(c, 0, 0x3F800003), Put(c, 1, 0x3F800003); }, 0x3F800006, 0x3F800006,
     0},
    {"fsqrt fr0 (2)", 0xF06D, 0, [](Sh4Cpu* c) { Put(c, 0, 0x40000000); }, 0x3FB504F3,
     0x3FB504F3, 0},
    {"fsqrt fr0 (3)", 0xF06D, 0, [](Sh4Cpu* c) { Put(c, 0, 0x40400000); }, 0x3FDDB3D7,
     0x3FDDB3D7, 0},
    {"float fpul,fr0", 0xF02D, 0, [](Sh4Cpu* c) { c->FPUL = 0x7FFFFFFF; }, 0x4F000000,
     0x4EFFFFFF, 0},
    // FR0 x FR1 + FR2 = 1 + 1.5 ulp, formed exactly and rounded once: a tie
    {"fmac fr0,fr1,fr2", 0xF21E, 0,
     [](Sh4Cpu* c) { Put(c, 0, 0x3F800000), Put(c, 1, 0x33800000), Put(c, 2, 0x3F800001); },
     0x3F800002, 0x3F800001, 2},
    {"fcnvds dr2,fpul", 0xF2BD, 1,
     [](Sh4Cpu* c) { PutD(c, 2, 0x3FF0000010400000); }, 0x3F800001, 0x3F800000, -1},
    {"fcnvds dr2,fpul (negative)", 0xF2BD, 0,
     [](Sh4Cpu* c) { PutD(c, 2, 0xBFF0000010400000); }, 0xBF800001, 0xBF800000, -1},
    // 1/10
    {"fdiv dr2,dr0", 0xF023, 1,
     [](Sh4Cpu* c) { PutD(c, 0, 0x3FF0000000000000), PutD(c, 2, 0x4024000000000000); },
     0x3FB999999999999A, 0x3FB9999999999999, 0},
    {"fadd dr2,dr0", 0xF020, 1,
     [](Sh4Cpu* c) { PutD(c, 0, 0x3FF0000000000000), PutD(c, 2, 0x3CA8000000000000); },
     0x3FF0000000000001, 0x3FF0000000000000, 0},
    {"fsqrt dr0", 0xF06D, 1, [](Sh4Cpu* c) { PutD(c, 0, 0x4000000000000000); },
     0x3FF6A09E667F3BCD, 0x3FF6A09E667F3BCC, 0},
};

TEST_F(InterpFpuTest, ArithmeticRoundsAsRmSays) {
  for (const RoundingCase& c : kRounding) {
    for (uint32_t rm = 0; rm < 2; ++rm) {
      SCOPED_TRACE(std::string(c.name) + (rm ? " truncating" : " to nearest"));
      SetFpscr((rm ? kTruncate : kNearest) | (c.pr ? kPr : 0));
      c.setup(cpu_.get());
      Exec(c.opcode);
      const uint64_t expected = rm ? c.truncate : c.nearest;
      if (c.result < 0)
        EXPECT_EQ(cpu_->FPUL, expected) << std::hex << cpu_->FPUL;
      else if (c.pr)
        EXPECT_EQ(GetDBits(c.result), expected) << std::hex << GetDBits(c.result);
      else
        EXPECT_EQ(cpu_->FR[c.result], expected) << std::hex << cpu_->FR[c.result];
    }
  }
  EXPECT_EQ(HostWord(), 0x1F80u);
}

// --- values in both precisions ------------------------------------------------------------

TEST_F(InterpFpuTest, DoublePrecisionUsesRegisterPairs) {
  SetFpscr(kNearest | kPr);
  struct Case {
    const char* name;
    uint16_t opcode;  // all on DR4 (n field 4 or 5) and DR6 (m field 6 or 7)
    double n, m, result;
  } cases[] = {
      {"fadd", 0xF460, 1.5, 2.25, 3.75},
      {"fsub", 0xF461, 1.5, 2.25, -0.75},
      {"fmul", 0xF462, 1.5, -2.25, -3.375},
      {"fdiv", 0xF463, 3.375, 1.5, 2.25},
      {"fadd with odd fields", 0xF570, 1e300, 1e300, 2e300},
      {"fsqrt", 0xF46D, 6.25, 0, 2.5},
      {"fdiv by zero divides", 0xF463, -1.0, 0.0, -std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetD(4, c.n);
    SetD(6, c.m);
    Exec(c.opcode);
    EXPECT_EQ(GetD(4), c.result);
    EXPECT_EQ(GetD(6), c.m);
  }
  // float fpul,dr8 and ftrc dr8,fpul are exact for every 32-bit integer.
  cpu_->FPUL = 0x80000000;
  Exec(0xF82D);
  EXPECT_EQ(GetD(8), -2147483648.0);
  SetD(8, -2147483647.0);
  Exec(0xF83D);
  EXPECT_EQ(cpu_->FPUL, 0x80000001u);
  // fcnvsd fpul,dr10 ignores PR.
  SetFpscr(kNearest);
  cpu_->FPUL = 0x3FC00000;  // 1.5f
  Exec(0xFAAD);
  EXPECT_EQ(GetD(10), 1.5);
}

TEST_F(InterpFpuTest, SingleDivisionByZeroKeepsTheDividend) {
  // The hardware would give an infinity; this interpreter keeps FRn.
  SetFpscr(kNearest);
  for (uint32_t zero : {0x00000000u, 0x80000000u}) {
    SetF(0, 7.0f);
    cpu_->FR[1] = zero;
    Exec(0xF013);  // fdiv fr1,fr0
    EXPECT_EQ(GetF(0), 7.0f);
  }
  SetF(1, 0.5f);
  Exec(0xF013);
  EXPECT_EQ(GetF(0), 14.0f);
}

TEST_F(InterpFpuTest, ComparisonsHandleZerosAndNaNs) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    uint16_t opcode;
    float n, m;
    uint32_t t;
  } cases[] = {
      {"eq +0 -0", 0xF014, 0.0f, -0.0f, 1},
      {"eq nan nan", 0xF004, nan, nan, 0},
      {"eq equal", 0xF014, 2.5f, 2.5f, 1},
      {"eq different", 0xF014, 2.5f, 2.0f, 0},
      {"gt", 0xF015, 3.0f, 2.0f, 1},
      {"gt equal", 0xF015, 2.0f, 2.0f, 0},
      {"gt smaller", 0xF015, -3.0f, 2.0f, 0},
      {"gt nan", 0xF015, nan, 2.0f, 0},
  };
  SetFpscr(kNearest);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetF(0, c.n);
    SetF(1, c.m);
    cpu_->uT = 1 - c.t;
    Exec(c.opcode);  // fcmp/xx fr1,fr0 (or fr0,fr0)
    EXPECT_EQ(cpu_->uT, c.t);
  }
  // Double precision compares the whole pair: equal high words, low words differ.
  SetFpscr(kNearest | kPr);
  PutD(cpu_.get(), 0, 0x3FF0000000000001);
  PutD(cpu_.get(), 2, 0x3FF0000000000000);
  Exec(0xF024);  // fcmp/eq dr2,dr0
  EXPECT_EQ(cpu_->uT, 0u);
  Exec(0xF025);  // fcmp/gt dr2,dr0
  EXPECT_EQ(cpu_->uT, 1u);
}

TEST_F(InterpFpuTest, FtrcTruncatesToSixtyFourBitsAndKeepsTheLowHalf) {
  struct Case {
    const char* name;
    uint32_t pr;
    uint64_t bits;  // FR2 (single) or DR2
    uint32_t fpul;
  } cases[] = {
      {"2^31 single", 0, 0x4F000000, 0x80000000},
      {"-1.5 single", 0, 0xBFC00000, 0xFFFFFFFF},
      {"2.99 single", 0, 0x403F5C29, 2},
      {"1e30 single", 0, 0x7149F2CA, 0},  // 2^99.6: past 2^63, 0
      {"NaN single", 0, 0x7FC00000, 0},
      {"2^32 + 5 double", 1, 0x41F0000000500000, 5},
      {"-2^40 - 3 double", 1, 0xC270000000003000, 0xFFFFFFFD},
      {"2^63 double", 1, 0x43E0000000000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFpscr(kNearest | (c.pr ? kPr : 0));
    if (c.pr)
      PutD(cpu_.get(), 2, c.bits);
    else
      cpu_->FR[2] = static_cast<uint32_t>(c.bits);
    Exec(0xF23D);  // ftrc fr2,fpul / ftrc dr2,fpul
    EXPECT_EQ(cpu_->FPUL, c.fpul) << std::hex << cpu_->FPUL;
  }
}

TEST_F(InterpFpuTest, SignOperationsAreBitOperations) {
  SetFpscr(kNearest | kPr);
  cpu_->FR[2] = 0xFFC00001;  // a NaN with a payload stays as it is
  cpu_->FR[3] = 0x80000000;
  Exec(0xF25D);  // fabs dr2
  EXPECT_EQ(cpu_->FR[2], 0x7FC00001u);
  EXPECT_EQ(cpu_->FR[3], 0x80000000u);
  Exec(0xF34D);  // fneg with an odd field: the sign of DR2
  EXPECT_EQ(cpu_->FR[2], 0xFFC00001u);
  EXPECT_EQ(cpu_->FR[3], 0x80000000u);
  SetFpscr(kNearest);
  Exec(0xF35D);  // fabs fr3
  EXPECT_EQ(cpu_->FR[3], 0u);
  Exec(0xF34D);  // fneg fr3
  EXPECT_EQ(cpu_->FR[3], 0x80000000u);
}

// --- moves ----------------------------------------------------------------------------------

TEST_F(InterpFpuTest, PairMovesReachBothBanks) {
  struct Case {
    const char* name;
    uint16_t opcode;  // fmov with SZ = 1
    uint32_t* (*target)(Sh4Cpu*);
    uint32_t expectedHigh;
  } cases[] = {
      {"dr2 to dr4", 0xF42C, [](Sh4Cpu* c) { return &c->FR[4]; }, 2},
      {"xd2 to dr4", 0xF43C, [](Sh4Cpu* c) { return &c->FR[4]; }, 0x102},
      {"dr2 to xd4", 0xF52C, [](Sh4Cpu* c) { return &c->XF[4]; }, 2},
      {"xd2 to xd4", 0xF53C, [](Sh4Cpu* c) { return &c->XF[4]; }, 0x102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillBanks();
    SetFpscr(kNearest | kSz);
    Exec(c.opcode);
    EXPECT_EQ(c.target(cpu_.get())[0], c.expectedHigh);
    EXPECT_EQ(c.target(cpu_.get())[1], c.expectedHigh + 1);
  }
  // With SZ = 0 the same opcode moves one register.
  FillBanks();
  SetFpscr(kNearest);
  Exec(0xF43C);  // fmov fr3,fr4
  EXPECT_EQ(cpu_->FR[4], 3u);
  EXPECT_EQ(cpu_->FR[5], 5u);
}

TEST_F(InterpFpuTest, MemoryMovesInBothSizes) {
  for (uint32_t i = 0; i < 8; ++i) GuestWrite32(kData + 4 * i, 0xD0 + i);
  FillBanks();
  SetFpscr(kNearest | kSz);
  // fmov @r1+,xd6 (n field 7): two longs, r1 + 8.
  cpu_->R[1] = kData;
  Exec(0xF719);
  EXPECT_EQ(cpu_->XF[6], 0xD0u);
  EXPECT_EQ(cpu_->XF[7], 0xD1u);
  EXPECT_EQ(cpu_->R[1], kData + 8);
  // fmov @(r0,r1),dr8
  cpu_->R[0] = 8;
  Exec(0xF816);
  EXPECT_EQ(cpu_->FR[8], 0xD4u);
  EXPECT_EQ(cpu_->FR[9], 0xD5u);
  // fmov xd4,@-r15 (m field 5): XF4 at r15 - 8, XF5 at r15 - 4.
  cpu_->R[15] = kData + 0x100;
  Exec(0xFF5B);
  EXPECT_EQ(cpu_->R[15], kData + 0xF8);
  EXPECT_EQ(GuestRead32(kData + 0xF8), 0x104u);
  EXPECT_EQ(GuestRead32(kData + 0xFC), 0x105u);
  // fmov dr8,@r2 and fmov dr8,@(r0,r2)
  cpu_->R[2] = kData + 0x40;
  Exec(0xF28A);
  Exec(0xF287);
  EXPECT_EQ(GuestRead32(kData + 0x40), 0xD4u);
  EXPECT_EQ(GuestRead32(kData + 0x44), 0xD5u);
  EXPECT_EQ(GuestRead32(kData + 0x48), 0xD4u);
  EXPECT_EQ(GuestRead32(kData + 0x4C), 0xD5u);

  SetFpscr(kNearest);
  // fmov.s @r1+,fr3: one long, r1 + 4.
  cpu_->R[1] = kData;
  Exec(0xF319);
  EXPECT_EQ(cpu_->FR[3], 0xD0u);
  EXPECT_EQ(cpu_->R[1], kData + 4);
  Exec(0xF318);  // fmov.s @r1,fr3
  EXPECT_EQ(cpu_->FR[3], 0xD1u);
  // fmov.s fr3,@-r15 and fmov.s fr3,@(r0,r2)
  Exec(0xFF3B);
  EXPECT_EQ(cpu_->R[15], kData + 0xF4);
  EXPECT_EQ(GuestRead32(kData + 0xF4), 0xD1u);
  Exec(0xF237);
  EXPECT_EQ(GuestRead32(kData + 0x48), 0xD1u);
  EXPECT_EQ(GuestRead32(kData + 0x4C), 0xD5u) << "a single store writes one long";
  EXPECT_EQ(GuestPages::UnmappedAccesses(), 0u);
}

TEST_F(InterpFpuTest, RegisterTransfersAndConstants) {
  SetFpscr(kNearest | kPr);  // none of these depends on PR
  Exec(0xF79D);              // fldi1 fr7
  EXPECT_EQ(cpu_->FR[7], 0x3F800000u);
  Exec(0xF78D);  // fldi0 fr7
  EXPECT_EQ(cpu_->FR[7], 0u);
  cpu_->R[4] = 0x7F800001;
  Exec(0x445A);  // lds r4,fpul
  Exec(0xF90D);  // fsts fpul,fr9
  EXPECT_EQ(cpu_->FR[9], 0x7F800001u) << "a signalling NaN passes untouched";
  cpu_->FR[10] = 0x12345678;
  Exec(0xFA1D);  // flds fr10,fpul
  Exec(0x065A);  // sts fpul,r6
  EXPECT_EQ(cpu_->R[6], 0x12345678u);
  cpu_->R[6] = kData + 0x10;
  Exec(0x4652);  // sts.l fpul,@-r6
  EXPECT_EQ(GuestRead32(kData + 0xC), 0x12345678u);
  Exec(0x4656);  // lds.l @r6+,fpul
  EXPECT_EQ(cpu_->R[6], kData + 0x10);
  EXPECT_EQ(cpu_->FPUL, 0x12345678u);
}

TEST_F(InterpFpuTest, BankAndSizeSwitches) {
  FillBanks();
  SetFpscr(kNearest);
  Exec(0xFBFD);  // frchg
  EXPECT_EQ(cpu_->FPSCR, kNearest | kFr);
  EXPECT_EQ(cpu_->FR[3], 0x103u);
  EXPECT_EQ(cpu_->XF[3], 3u);
  Exec(0xFBFD);
  EXPECT_EQ(cpu_->FR[3], 3u);
  EXPECT_EQ(cpu_->uMxcsr, 0x1F80u);
  Exec(0xF3FD);  // fschg
  EXPECT_EQ(cpu_->FPSCR, kNearest | kSz);
  EXPECT_EQ(cpu_->FR[3], 3u);
  EXPECT_EQ(cpu_->XF[3], 0x103u);
  Exec(0xF3FD);
  EXPECT_EQ(cpu_->FPSCR, kNearest);
}

// --- vector forms and approximations ----------------------------------------------------------

TEST_F(InterpFpuTest, FiprAndFtrv) {
  SetFpscr(kNearest);
  const float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  for (int i = 0; i < 4; ++i) {
    SetF(4 + i, a[i]);
    SetF(8 + i, b[i]);
  }
  Exec(0xF9ED);  // fipr fv4,fv8
  EXPECT_EQ(GetF(11), 70.0f);
  EXPECT_EQ(GetF(8), 5.0f);

  // XMTRX by columns: row r, column c is XF[4c + r] = 10 r + c.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) cpu_->XF[4 * c + r] = std::bit_cast<uint32_t>(10.0f * r + c);
  for (int i = 0; i < 4; ++i) SetF(12 + i, a[i]);
  Exec(0xFDFD);  // ftrv xmtrx,fv12: every row from the old vector
  for (int r = 0; r < 4; ++r) {
    float expected = 0;
    for (int c = 0; c < 4; ++c) expected += (10.0f * r + c) * a[c];
    EXPECT_EQ(GetF(12 + r), expected) << r;
  }
}

TEST_F(InterpFpuTest, FscaAndFsrra) {
  SetFpscr(kNearest);
  struct Case {
    uint32_t fpul;
    float sine, cosine;
  } exact[] = {{0, 0.0f, 1.0f}, {0x4000, 1.0f, 0.0f}, {0x14000, 1.0f, 0.0f},
               {0xC000, -1.0f, 0.0f}, {0x8000, 0.0f, -1.0f}};
  for (const Case& c : exact) {
    SCOPED_TRACE(c.fpul);
    cpu_->FPUL = c.fpul;
    Exec(0xF4FD);  // fsca fpul,dr4
    EXPECT_NEAR(GetF(4), c.sine, 1e-7);
    EXPECT_NEAR(GetF(5), c.cosine, 1e-7);
  }
  cpu_->FPUL = 0x4000;
  Exec(0xF4FD);
  EXPECT_EQ(cpu_->FR[4], 0x3F800000u);
  EXPECT_EQ(cpu_->FR[5], 0xB33BBD2Eu);  // cos of the single-precision pi / 2
  const uint32_t sine = cpu_->FR[4], cosine = cpu_->FR[5];
  cpu_->FPUL = 0x7FFF4000;  // the upper half plays no part
  Exec(0xF4FD);
  EXPECT_EQ(cpu_->FR[4], sine);
  EXPECT_EQ(cpu_->FR[5], cosine);

  SetF(6, 4.0f);
  Exec(0xF67D);  // fsrra fr6
  EXPECT_EQ(GetF(6), 0.5f);
  SetF(6, 0.0625f);
  Exec(0xF67D);
  EXPECT_EQ(GetF(6), 4.0f);
}

TEST(Sh4FpuHelpers, FrPointerAndPackDouble) {
  auto cpu = std::make_unique<Sh4Cpu>();
  EXPECT_EQ(cpu->GetFRPointer(3), &cpu->FR[3]);
  EXPECT_EQ(cpu->GetFRPointer(15), &cpu->FR[15]);
  EXPECT_EQ(cpu->GetFRPointer(16), &cpu->XF[0]);
  EXPECT_EQ(cpu->GetFRPointer(31), &cpu->XF[15]);
  EXPECT_LT(reinterpret_cast<uintptr_t>(cpu->GetFRPointer(31)), 0x80000000u);
  EXPECT_EQ(PackDouble(0x3FF00000, 0), 1.0);
  EXPECT_EQ(PackDouble(0xC0090000, 0), -3.125);
  EXPECT_EQ(PackDouble(0x3FF00000, 1), 1.0 + std::ldexp(1.0, -52));
}

}  // namespace
