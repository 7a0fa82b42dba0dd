// Branches, delay slots, control and system registers, TRAPA, RTE, SLEEP
// and interrupt entry, executed through DebugStep and RunSlice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest_cpu_fixture.h"

namespace {

constexpr uint16_t kNop = 0x0009;
constexpr uint16_t kRte = 0x002B;
constexpr uint16_t kLdsR3Mach = 0x430A;  // delay-slot marker: MACH = R3
constexpr uint32_t kMarker = 0x5107C0DE;
constexpr uint32_t kVbr = 0x8C000000;

std::vector<uint32_t> g_biosCalls;
std::vector<uint32_t> g_flushes;
uint32_t g_priority = 0;

void RecordBiosCall(uint32_t address) {
  g_biosCalls.push_back(address);
  g_pSh4Cpu->PC = g_pSh4Cpu->PR;  // the service returns to PR
}
void RecordFlush(uint32_t address) { g_flushes.push_back(address); }
uint32_t FixedPriority(uint32_t) { return g_priority; }

class InterpSystemTest : public GuestCpuTest {
 protected:
  void SetUp() override {
    GuestCpuTest::SetUp();
    g_biosCalls.clear();
    g_flushes.clear();
    g_priority = 0;
    g_Sh4Links.BiosCall = RecordBiosCall;
    g_Sh4Links.FlushStoreQueue = RecordFlush;
    g_Sh4Links.GetInterruptPriority = FixedPriority;
    pages_.Map(kVbr);
    cpu_->VBR = kVbr;
    cpu_->R[3] = kMarker;
  }
};

// --- branches and delay slots ---------------------------------------------------

struct BranchCase {
  const char* name;
  uint16_t opcode;
  uint32_t t;
  uint32_t r5;          // BRAF, BSRF, JMP and JSR take R5
  uint32_t target;      // PC after the branch (and its slot) completed
  bool delayed;
  uint32_t pr;          // PR afterwards (0x1234 when untouched)
};

constexpr uint32_t C = 0x8C010000;  // the branch's own address
const BranchCase kBranches[] = {
    {"bf taken", 0x8B04, 0, 0, C + 4 + 8, false, 0x1234},
    {"bf not taken", 0x8B04, 1, 0, C + 2, false, 0x1234},
    {"bf backwards", 0x8BFE, 0, 0, C, false, 0x1234},
    {"bt taken", 0x8980, 1, 0, C + 4 - 256, false, 0x1234},
    {"bt not taken", 0x8980, 0, 0, C + 2, false, 0x1234},
    {"bf/s taken", 0x8F10, 0, 0, C + 4 + 0x20, true, 0x1234},
    {"bf/s not taken still runs the slot", 0x8F10, 1, 0, C + 4, true, 0x1234},
    {"bt/s taken", 0x8D7F, 1, 0, C + 4 + 0xFE, true, 0x1234},
    {"bt/s not taken", 0x8D7F, 0, 0, C + 4, true, 0x1234},
    {"bra forward", 0xA7FF, 0, 0, C + 4 + 0xFFE, true, 0x1234},
    {"bra 12-bit negative", 0xA800, 0, 0, C + 4 - 0x1000, true, 0x1234},
    {"braf r5", 0x0523, 0, 0xFFFFFF00, C + 4 - 0x100, true, 0x1234},
    {"bsr", 0xB010, 0, 0, C + 4 + 0x20, true, C + 4},
    {"bsrf r5", 0x0503, 0, 0x40, C + 4 + 0x40, true, C + 4},
    {"jmp @r5", 0x452B, 0, 0x8C0ABCDE, 0x8C0ABCDE, true, 0x1234},
    {"jsr @r5", 0x450B, 0, 0x8C0ABCDE, 0x8C0ABCDE, true, C + 4},
    {"rts", 0x000B, 0, 0, 0x1234, true, 0x1234},
};

TEST_F(InterpSystemTest, BranchTargetsAndDelaySlots) {
  for (const BranchCase& c : kBranches) {
    SCOPED_TRACE(c.name);
    cpu_->PC = C;
    cpu_->uT = c.t;
    cpu_->R[5] = c.r5;
    cpu_->PR = 0x1234;
    cpu_->MACH = 0;
    Load({c.opcode, kLdsR3Mach});
    cpu_->DebugStep();
    EXPECT_EQ(cpu_->bDelayPending, c.delayed ? 1 : 0);
    if (c.delayed) {
      EXPECT_EQ(cpu_->PC, C + 2) << "the slot follows the branch itself";
      EXPECT_EQ(cpu_->uDelayTarget, c.target);
      cpu_->DebugStep();
      EXPECT_EQ(cpu_->MACH, kMarker) << "delay slot did not run";
      EXPECT_EQ(cpu_->bDelayPending, 0);
    } else {
      EXPECT_EQ(cpu_->MACH, 0u);
    }
    EXPECT_EQ(cpu_->PC, c.target);
    EXPECT_EQ(cpu_->PR, c.pr);
    EXPECT_EQ(cpu_->uStatus, 0u);
  }
}

TEST_F(InterpSystemTest, RegisterTargetIsTakenBeforeTheSlot) {
  // jsr @r3 whose slot overwrites r3: the jump goes to the old value.
  cpu_->R[3] = 0x8C011000;
  cpu_->MACL = 0x8C012000;
  Load({0x430B, 0x031A});  // jsr @r3; sts macl,r3
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->PC, 0x8C011000u);
  EXPECT_EQ(cpu_->R[3], 0x8C012000u);
}

TEST_F(InterpSystemTest, BootRomVectorCallsHappenWhenTheBranchCompletes) {
  g_bBiosHle = 1;
  cpu_->R[1] = 0x8C0000B0;
  Load({0x410B, kLdsR3Mach});  // jsr @r1
  cpu_->DebugStep();
  EXPECT_TRUE(g_biosCalls.empty()) << "no call before the slot";
  EXPECT_EQ(cpu_->uDelayTarget, 0x8C0000B0u);
  cpu_->DebugStep();
  EXPECT_EQ(g_biosCalls, std::vector<uint32_t>{0x8C0000B0});
  EXPECT_EQ(cpu_->MACH, kMarker);
  EXPECT_EQ(cpu_->PC, C + 4) << "execution goes on where the service left PC";

  // bsr from 0x8C000100 back to the vector behaves the same.
  g_biosCalls.clear();
  cpu_->PC = 0x8C000100;
  Load({0xBFD6, kNop}, 0x8C000100);  // bsr 0x8C0000B0
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_EQ(g_biosCalls, std::vector<uint32_t>{0x8C0000B0});
  EXPECT_EQ(cpu_->PC, 0x8C000104u);

  // Just past the vectors: an ordinary jump.
  g_biosCalls.clear();
  cpu_->PC = C;
  cpu_->R[1] = 0x8C000100;
  Load({0x412B, kNop});  // jmp @r1
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_TRUE(g_biosCalls.empty());
  EXPECT_EQ(cpu_->PC, 0x8C000100u);

  // Without the high-level boot ROM the guest jumps to the vector itself.
  g_bBiosHle = 0;
  cpu_->PC = C;
  cpu_->R[1] = 0x8C0000B0;
  Load({0x410B, kNop});
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_TRUE(g_biosCalls.empty());
  EXPECT_EQ(cpu_->PC, 0x8C0000B0u);
}

// --- control and system registers ------------------------------------------------

struct RegisterMove {
  const char* name;
  uint32_t Sh4Cpu::*reg;
  uint16_t load;      // LDC/LDS R4,reg (0: none)
  uint16_t loadInc;   // LDC.L/LDS.L @R4+,reg (0: none)
  uint16_t store;     // STC/STS reg,R6
  uint16_t storeDec;  // STC.L/STS.L reg,@-R6
};

const RegisterMove kMoves[] = {
    {"GBR", &Sh4Cpu::GBR, 0x441E, 0x4417, 0x0612, 0x4613},
    {"VBR", &Sh4Cpu::VBR, 0x442E, 0x4427, 0x0622, 0x4623},
    {"SSR", &Sh4Cpu::SSR, 0x443E, 0x4437, 0x0632, 0x4633},
    {"SPC", &Sh4Cpu::SPC, 0x444E, 0x4447, 0x0642, 0x4643},
    {"DBR", &Sh4Cpu::DBR, 0x44FA, 0x44F6, 0x06FA, 0x46F2},
    {"SGR", &Sh4Cpu::SGR, 0, 0, 0x063A, 0x4632},
    {"MACH", &Sh4Cpu::MACH, 0x440A, 0x4406, 0x060A, 0x4602},
    {"MACL", &Sh4Cpu::MACL, 0x441A, 0x4416, 0x061A, 0x4612},
    {"PR", &Sh4Cpu::PR, 0x442A, 0x4426, 0x062A, 0x4622},
};

TEST_F(InterpSystemTest, ControlAndSystemRegisterMoves) {
  for (const RegisterMove& move : kMoves) {
    SCOPED_TRACE(move.name);
    if (move.load) {
      cpu_->R[4] = 0x11223344;
      EXPECT_EQ(Exec(move.load), 0u);
      EXPECT_EQ((*cpu_).*move.reg, 0x11223344u);
    }
    if (move.loadInc) {
      GuestWrite32(kData + 0x10, 0xCAFEF00D);
      cpu_->R[4] = kData + 0x10;
      Exec(move.loadInc);
      EXPECT_EQ((*cpu_).*move.reg, 0xCAFEF00Du);
      EXPECT_EQ(cpu_->R[4], kData + 0x14);
    }
    (*cpu_).*move.reg = 0x89ABCDEF;
    const uint32_t pc = cpu_->PC;
    Exec(move.store);
    EXPECT_EQ(cpu_->R[6], 0x89ABCDEFu);
    EXPECT_EQ(cpu_->PC, pc + 2);
    cpu_->R[6] = kData + 0x40;
    Exec(move.storeDec);
    EXPECT_EQ(cpu_->R[6], kData + 0x3C);
    EXPECT_EQ(GuestRead32(kData + 0x3C), 0x89ABCDEFu);
  }
  EXPECT_EQ(GuestPages::UnmappedAccesses(), 0u);
}

TEST_F(InterpSystemTest, SrMovesCarryTAndSwitchBanks) {
  SetSR(0x40000000);  // privileged, bank 0
  for (uint32_t n = 0; n < 8; ++n) {
    cpu_->R[n] = 0xB0 + n;
    cpu_->R_BANK[n] = 0xB1 + (n << 8);
  }
  // sett; stc sr,r6: bit 0 shows T.
  Exec(0x0018);
  Exec(0x0602);
  EXPECT_EQ(cpu_->R[6], 0x40000001u);
  // stc.l sr,@-r9 folds T too.
  cpu_->R[9] = kData + 0x20;
  Exec(0x4903);
  EXPECT_EQ(GuestRead32(kData + 0x1C), 0x40000001u);

  // ldc r9,sr with RB set switches to bank 1; R0_BANK then reads bank 0.
  cpu_->R[9] = 0x60000000;
  Exec(0x490E);
  EXPECT_EQ(cpu_->uGprBank, 1u);
  EXPECT_EQ(cpu_->uT, 0u);
  EXPECT_EQ(cpu_->R[2], 0x2B1u);
  Exec(0x0682);  // stc r0_bank,r6
  EXPECT_EQ(cpu_->R[6], 0xB0u);

  // ldc r9,sr with bit 0 set: T follows.
  cpu_->R[9] = 0x60000001;
  Exec(0x490E);
  EXPECT_EQ(cpu_->uT, 1u);

  // ldc.l @r2+,sr from bank 1 back to bank 0: r2 of bank 1 steps first.
  GuestWrite32(kData + 0x30, 0x40000000);
  cpu_->R[2] = kData + 0x30;
  Exec(0x4207);
  EXPECT_EQ(cpu_->uGprBank, 0u);
  EXPECT_EQ(cpu_->R_BANK[2], kData + 0x34);
  EXPECT_EQ(cpu_->R[2], 0xB2u);
}

TEST_F(InterpSystemTest, BankedRegisterMoves) {
  SetSR(0x40000000);
  cpu_->R[4] = 0xABCD0000;
  Exec(0x44EE);  // ldc r4,r6_bank
  EXPECT_EQ(cpu_->R_BANK[6], 0xABCD0000u);
  GuestWrite32(kData, 0x01020304);
  cpu_->R[4] = kData;
  Exec(0x44B7);  // ldc.l @r4+,r3_bank
  EXPECT_EQ(cpu_->R_BANK[3], 0x01020304u);
  EXPECT_EQ(cpu_->R[4], kData + 4);
  cpu_->R[9] = kData + 0x80;
  Exec(0x49E3);  // stc.l r6_bank,@-r9
  EXPECT_EQ(cpu_->R[9], kData + 0x7C);
  EXPECT_EQ(GuestRead32(kData + 0x7C), 0xABCD0000u);
  Exec(0x09B2);  // stc r3_bank,r9
  EXPECT_EQ(cpu_->R[9], 0x01020304u);
}

TEST_F(InterpSystemTest, FlagFormsAndFormsWithoutEffect) {
  struct Case {
    const char* name;
    uint16_t opcode;
    uint32_t sr, t, mach;  // expected afterwards
  } cases[] = {
      {"clrmac", 0x0028, 0x40000002, 1, 0},
      {"clrs", 0x0048, 0x40000000, 1, 7},
      {"sets", 0x0058, 0x40000002, 1, 7},
      {"clrt", 0x0008, 0x40000002, 0, 7},
      {"sett", 0x0018, 0x40000002, 1, 7},
      {"nop", 0x0009, 0x40000002, 1, 7},
      {"ldtlb", 0x0038, 0x40000002, 1, 7},
      {"ocbi @r4", 0x0493, 0x40000002, 1, 7},
      {"ocbp @r4", 0x04A3, 0x40000002, 1, 7},
      {"ocbwb @r4", 0x04B3, 0x40000002, 1, 7},
      {"pref @r4 (RAM)", 0x0483, 0x40000002, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSR(0x40000003);
    cpu_->MACH = cpu_->MACL = 7;
    cpu_->R[4] = kData;
    const uint32_t pc = cpu_->PC;
    Exec(c.opcode);
    EXPECT_EQ(cpu_->SR & ~kSrT, c.sr);
    EXPECT_EQ(cpu_->uT, c.t);
    EXPECT_EQ(cpu_->MACH, c.mach);
    EXPECT_EQ(cpu_->MACL, c.mach);
    EXPECT_EQ(cpu_->PC, pc + 2);
  }
  EXPECT_TRUE(g_flushes.empty());
  EXPECT_EQ(GuestPages::UnmappedAccesses(), 0u);
}

TEST_F(InterpSystemTest, PrefFlushesOnlyStoreQueueAddresses) {
  const uint32_t addresses[] = {0xE0000020, 0xE0000000, 0xE3FFFFFC, 0xE3FFFFFD,
                                0xDFFFFFFC, 0xE4000000, 0x8C000000};
  for (uint32_t address : addresses) {
    cpu_->R[7] = address;
    Exec(0x0783);  // pref @r7
  }
  EXPECT_EQ(g_flushes, (std::vector<uint32_t>{0xE0000020, 0xE0000000, 0xE3FFFFFC}));
}

// --- TRAPA, interrupts, RTE and SLEEP ----------------------------------------------

TEST_F(InterpSystemTest, TrapaEntersTheTrapVector) {
  SetSR(0x40000300);  // privileged, bank 0, M and Q set
  cpu_->uT = 1;
  cpu_->R[0] = 0xA0;
  cpu_->R_BANK[0] = 0xB0;
  cpu_->R[15] = 0x8C00EE00;
  cpu_->PC = C + 6;
  EXPECT_EQ(Exec(0xC320), 2u);  // trapa #0x20

  EXPECT_EQ(cpu_->PC, kVbr + 0x100);
  EXPECT_EQ(cpu_->SPC, C + 8);
  EXPECT_EQ(cpu_->SSR, 0x40000301u);
  EXPECT_EQ(cpu_->SGR, 0x8C00EE00u);
  EXPECT_EQ(cpu_->SR, 0x70000301u);
  EXPECT_EQ(cpu_->uGprBank, 1u);
  EXPECT_EQ(cpu_->R[0], 0xB0u);
  EXPECT_EQ(cpu_->uStatus, 2u);
  EXPECT_EQ(Recorded(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x1F000024, 0x160},
                                                                   {0x1F000020, 0x80}}));
  // The largest immediate.
  Recorded().clear();
  Exec(0xC3FF);
  EXPECT_EQ(Recorded().back(), std::make_pair(0x1F000020u, 0x3FCu));
}

TEST_F(InterpSystemTest, TrapaEndsTheSliceAndRteReturns) {
  // C:     trapa #1
  // C+2:   sts macl,r8       (runs after the return)
  // VBR+0x100: rte ; lds r3,mach
  SetSR(0x40000000);
  cpu_->R[3] = kMarker;
  Load({0xC301, 0x081A});
  Load({kRte, kLdsR3Mach}, kVbr + 0x100);
  cpu_->MACL = 0x77;
  EXPECT_EQ(cpu_->RunSlice(), 2u);
  EXPECT_EQ(cpu_->PC, kVbr + 0x100);
  cpu_->uStatus = 0;  // as the debugger does
  cpu_->DebugStep();  // rte
  EXPECT_EQ(cpu_->SR, 0x40000000u) << "the slot runs under the restored SR";
  EXPECT_EQ(cpu_->uGprBank, 0u);
  cpu_->DebugStep();  // its slot
  EXPECT_EQ(cpu_->MACH, kMarker);
  EXPECT_EQ(cpu_->PC, C + 2);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->R[8], 0x77u);
}

TEST_F(InterpSystemTest, InterruptEntryAndRteRestoreTheBank) {
  g_priority = 9;
  SetSR(0x40000051);  // bank 0, mask 5, T set
  for (uint32_t n = 0; n < 8; ++n) {
    cpu_->R[n] = n;
    cpu_->R_BANK[n] = 0x100 + n;
  }
  cpu_->R[15] = 0x8C00F000;
  cpu_->PC = C + 0x40;
  cpu_->QueueInterrupt(0x320);
  cpu_->AcceptInterrupt();
  EXPECT_EQ(cpu_->PC, kVbr + 0x600);
  EXPECT_EQ(cpu_->SPC, C + 0x40);
  EXPECT_EQ(cpu_->SSR, 0x40000051u);
  EXPECT_EQ(cpu_->SGR, 0x8C00F000u);
  EXPECT_EQ(cpu_->SR, 0x70000051u);
  EXPECT_EQ(cpu_->R[2], 0x102u);
  EXPECT_EQ(Recorded().back(), std::make_pair(0x1F000028u, 0x320u));

  // The handler: lds r3,mach runs in bank 1; rte's slot in bank 0 again.
  cpu_->R[3] = 0x33;
  Load({kLdsR3Mach, kRte, 0x4D1A}, kVbr + 0x600);  // ...; rte; lds r13,macl
  cpu_->R[13] = 0xDD;
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->MACH, 0x33u);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->uGprBank, 0u);
  EXPECT_EQ(cpu_->uT, 1u);
  EXPECT_EQ(cpu_->R[3], 3u);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->MACL, 0xDDu);
  EXPECT_EQ(cpu_->PC, C + 0x40);
  EXPECT_EQ(cpu_->R_BANK[3], 0x33u);
}

TEST_F(InterpSystemTest, SleepWakesAfterItselfOnAnInterrupt) {
  // C: sleep ; C+2: lds r3,mach.   VBR+0x600: rte ; nop
  g_priority = 9;
  SetSR(0x40000000);
  cpu_->R[3] = kMarker;
  Load({0x001B, kLdsR3Mach});
  Load({kRte, kNop}, kVbr + 0x600);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->bSleeping, 1);
  EXPECT_EQ(cpu_->PC, C + 2);
  // A sleeping slice runs nothing; the interrupt is accepted at its end.
  EXPECT_EQ(cpu_->RunSlice(), 0u);
  EXPECT_EQ(cpu_->MACH, 0u);
  cpu_->QueueInterrupt(0x400);
  EXPECT_EQ(cpu_->RunSlice(), 0u);
  EXPECT_EQ(cpu_->bSleeping, 0);
  EXPECT_EQ(cpu_->SPC, C + 2);
  EXPECT_EQ(cpu_->PC, kVbr + 0x600);
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->PC, C + 2) << "the guest resumes after the sleep";
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->MACH, kMarker);
}

}  // namespace
