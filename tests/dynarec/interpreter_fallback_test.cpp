// The interpreter fallback and the CPU-state sequences: guest registers held
// in host registers reach the handler and come back from it, TRAPA leaves
// with its own PC and bank, and an SR write switches the registers in place.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "jit_machine.h"
#include "machine/memory/guest_access.h"

namespace {

using namespace x64;

constexpr uint32_t kData = 0x8C020000;  // RAM the memory forms use

struct CpuState {
  std::array<uint32_t, 16> r;
  std::array<uint32_t, 8> bank;
  uint32_t t, sr, mach, macl, fpul, pc, sgr, spc, ssr;
  std::array<uint8_t, 32> data;

  friend bool operator==(const CpuState&, const CpuState&) = default;
};

std::string Describe(const CpuState& s) {
  char part[160];
  std::snprintf(part, sizeof part, "T=%u SR=%08x MAC=%08x:%08x FPUL=%08x PC=%08x SGR=%08x SPC=%08x",
                s.t, s.sr, s.mach, s.macl, s.fpul, s.pc, s.sgr, s.spc);
  return DescribeRegisters("R", s.r) + DescribeRegisters("B", s.bank) + part;
}

class FallbackTest : public JitMachine {
 protected:
  CpuState Capture() const {
    CpuState s{};
    std::memcpy(s.r.data(), cpu->R, sizeof cpu->R);
    std::memcpy(s.bank.data(), cpu->R_BANK, sizeof cpu->R_BANK);
    s.t = cpu->uT;
    s.sr = cpu->SR & ~kSrT;
    s.mach = cpu->MACH;
    s.macl = cpu->MACL;
    s.fpul = cpu->FPUL;
    s.pc = cpu->PC;
    s.sgr = cpu->SGR;
    s.spc = cpu->SPC;
    s.ssr = cpu->SSR;
    std::memcpy(s.data.data(), ram + (kData & 0xFFFFFF), s.data.size());
    return s;
  }

  void Restore(const CpuState& s) {
    std::memcpy(cpu->R, s.r.data(), sizeof cpu->R);
    std::memcpy(cpu->R_BANK, s.bank.data(), sizeof cpu->R_BANK);
    cpu->uT = s.t;
    cpu->SR = s.sr;
    cpu->uGprBank = (s.sr & kSrMd) && (s.sr & kSrRb) ? 1 : 0;
    cpu->MACH = s.mach;
    cpu->MACL = s.macl;
    cpu->FPUL = s.fpul;
    cpu->PC = s.pc;
    cpu->SGR = s.sgr;
    cpu->SPC = s.spc;
    cpu->SSR = s.ssr;
    std::memcpy(ram + (kData & 0xFFFFFF), s.data.data(), s.data.size());
  }
};

struct FallbackCase {
  const char* name;
  uint16_t opcode;
};

// Forms that stay on the handler call, with operands chosen so that Rm and
// Rn differ (and overlap in the last rows).
const FallbackCase kFallbackCases[] = {
    {"swap.w r2,r3", 0x6329},     {"xtrct r2,r3", 0x232D},     {"addc r2,r3", 0x332E},
    {"addv r2,r3", 0x332F},       {"cmp/str r2,r3", 0x232C},   {"negc r2,r3", 0x632A},
    {"subc r2,r3", 0x333A},       {"subv r2,r3", 0x333B},      {"rotr r3", 0x4305},
    {"rotcr r3", 0x4325},         {"shad r2,r3", 0x432C},      {"shld r2,r3", 0x432D},
    {"div1 r2,r3", 0x3324},       {"div0s r2,r3", 0x2327},     {"div0u", 0x0019},
    {"mac.l @r2+,@r3+", 0x032F},  {"mac.w @r2+,@r3+", 0x432F}, {"clrmac", 0x0028},
    {"sett", 0x0018},             {"sts fpul,r3", 0x035A},     {"sts.l fpul,@-r3", 0x4352},
    {"lds.l @r2+,fpul", 0x4256},  {"tas.b @r3", 0x431B},       {"and.b #0x5a,@(r0,gbr)", 0xCD5A},
    {"xtrct r3,r3", 0x233D},      {"mac.w @r3+,@r3+", 0x433F},
};

TEST_F(FallbackTest, HandlerCallsSeeAndLeaveTheSameStateAsTheInterpreter) {
  std::mt19937 random(9);
  for (const FallbackCase& c : kFallbackCases) {
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      CpuState initial{};
      for (uint32_t& r : initial.r) r = random();
      // R2 and R3 address the data for the memory forms; otherwise R3 names an
      // unmapped area, so no run leaves memory behind that the next one reads.
      initial.r[0] = random() & 0x1C;
      initial.r[2] = kData + 8 + 4 * (random() % 3);
      initial.r[3] = round % 2 == 0 ? kData + 4 * (random() % 4) : 0x10000000 | (random() & 0x03FFFFFF);
      initial.t = random() & 1;
      initial.sr = (random() & (kSrQ | kSrM | kSrS)) | kSrMd;
      initial.mach = random();
      initial.macl = random();
      initial.fpul = random();
      for (uint8_t& byte : initial.data) byte = static_cast<uint8_t>(random());
      cpu->GBR = kData;

      Restore(initial);
      cpu->PC = kCodeAddress;
      Interpret(c.opcode);
      const CpuState expected = Capture();

      // R0, R2 and R3 in host registers, some dirty; R1 in the CPU object.
      Restore(initial);
      PlaceOpcode(c.opcode);
      const std::vector<bool> dirty = {round % 2 == 0, round % 4 < 2, true};
      Begin(Hold(initial.r, {0, 2, 3}, dirty));
      const InstructionForm* form = cpu->GetInstructionForm(c.opcode);
      dynarec.CompileHandlerCall(c.opcode, form);
      EXPECT_EQ(dynarec.uCompilePc, kCodeAddress + 2);
      for (int r : {0, 2, 3}) {
        if (form->ModifiesRegister(r, c.opcode)) {
          EXPECT_TRUE(regs.IsHostRegDirty(regs.GetHostReg(r))) << "R" << r << " modified";
        }
      }
      End();
      Run();
      const CpuState actual = Capture();
      EXPECT_EQ(actual, expected) << "\n  got " << Describe(actual) << "\n want " << Describe(expected);
      if (HasFailure()) return;
    }
  }
}

// TRAPA copies R15 to SGR and switches to bank 1: a dirty R15 must reach the
// CPU first, and the host-held R0-R7 must come back from the new bank.
TEST_F(FallbackTest, TrapaSeesDirtyRegistersAndLeavesWithTheVectorPc) {
  constexpr uint16_t kTrapa = 0xC321;  // trapa #0x21
  for (bool lastNode : {true, false}) {
    SCOPED_TRACE(lastNode ? "last node" : "earlier node");
    CpuState initial{};
    for (int k = 0; k < 16; ++k) initial.r[k] = 0x1000u * static_cast<uint32_t>(k + 1);
    for (int k = 0; k < 8; ++k) initial.bank[k] = 0xB000u + static_cast<uint32_t>(k);
    initial.sr = kSrMd;  // bank 0 in privileged mode
    initial.t = 1;
    cpu->VBR = 0x8C000000;

    Restore(initial);
    cpu->PC = kCodeAddress;
    Interpret(kTrapa);
    const CpuState expected = Capture();
    ASSERT_EQ(expected.pc, 0x8C000100u);
    ASSERT_EQ(expected.sgr, initial.r[15]);

    Restore(initial);
    PlaceOpcode(kTrapa);
    dynarec.bLastNode = lastNode ? 1 : 0;
    dynarec.uCompileFlags = 0;
    Begin(Hold(initial.r, {15, 1, 3, 9}, {true, true, false, true}));
    dynarec.CompileHandlerCall(kTrapa, cpu->GetInstructionForm(kTrapa));
    if (lastNode) {
      EXPECT_EQ(dynarec.uCompileFlags, E_COMPILE_DYNAMIC_EXIT);
      EXPECT_TRUE(dynarec.pendingExits.empty());
    } else {
      // Registers spilled, then a jump to the block's final return (its
      // rel32 left at zero falls through to End here).
      EXPECT_EQ(dynarec.uCompileFlags, 0u);
      EXPECT_EQ(dynarec.pendingExits.count(kFinalReturnKey), 1u);
      for (int r = 0; r < 16; ++r) EXPECT_EQ(regs.GetHostReg(r), kNoReg) << "R" << r;
    }
    End();
    Run();
    const CpuState actual = Capture();
    EXPECT_EQ(actual, expected) << "\n  got " << Describe(actual) << "\n want " << Describe(expected);
  }
}

TEST_F(FallbackTest, BlockEndingFormInADelaySlotLeavesTheExitToTheBranch) {
  constexpr uint16_t kFschg = 0xF3FD;
  PlaceOpcode(kFschg);
  dynarec.bDelaySlot = 1;
  dynarec.bLastNode = 0;
  Begin({{4, 12, true, 44}});
  dynarec.CompileHandlerCall(kFschg, cpu->GetInstructionForm(kFschg));
  EXPECT_EQ(dynarec.uCompileFlags, 0u);
  EXPECT_TRUE(dynarec.pendingExits.empty());
  EXPECT_EQ(regs.GetHostReg(4), 12);
  End();
  Run();
  EXPECT_EQ(cpu->R[4], 44u);
  EXPECT_EQ(cpu->FPSCR & kFpscrSz, kFpscrSz);
}

// An SR write that sets MD and RB: the instructions after it see bank 1 in
// the host registers, and bank 0 keeps the dirty values.
TEST_F(FallbackTest, SrChangeSwitchesHostHeldRegistersToTheNewBank) {
  for (int k = 0; k < 8; ++k) {
    cpu->R[k] = 0x100u + static_cast<uint32_t>(k);
    cpu->R_BANK[k] = 0x200u + static_cast<uint32_t>(k);
  }
  cpu->SR = kSrMd;
  cpu->uGprBank = 0;
  Begin({{1, 3, true, 0xD1}, {2, 12, false, 0x102}, {9, 13, true, 0xD9}});
  e.mov(mem32(&cpu->SR), kSrMd | kSrRb | kSrT);
  dynarec.EmitSrChanged();
  e.add(Gpr32(regs.GetHostReg(1)), 0x10);  // R1 of bank 1
  End();
  Run();
  EXPECT_EQ(cpu->uGprBank, 1u);
  EXPECT_EQ(cpu->uT, 1u);
  EXPECT_EQ(cpu->R[1], 0x211u);
  EXPECT_EQ(cpu->R[2], 0x202u);
  EXPECT_EQ(cpu->R[9], 0xD9u);
  EXPECT_EQ(cpu->R_BANK[1], 0xD1u);
  EXPECT_EQ(cpu->R_BANK[2], 0x102u);
}

TEST_F(FallbackTest, ReadSrFoldsTIntoSr) {
  cpu->SR = kSrMd | kSrQ;
  cpu->uT = 1;
  Begin({{5, 14, false, 0}});
  dynarec.EmitReadSr();
  e.mov(Gpr32(regs.GetHostReg(5)), eax);
  End();
  Run();
  EXPECT_EQ(cpu->R[5], kSrMd | kSrQ | kSrT);
}

TEST_F(FallbackTest, FlushDirtyAndSnapshotKeepTheAllocation) {
  Begin({{1, 3, true, 11}, {2, 12, false, 22}, {6, 15, true, 66}});
  for (int r : {1, 2, 6}) cpu->R[r] = 0;
  int snapshot[16];
  dynarec.SnapshotRegs(snapshot);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(snapshot[r], r == 1 ? 3 : r == 2 ? 12 : r == 6 ? 15 : kNoReg) << "R" << r;
  }
  dynarec.EmitFlushDirty();
  EXPECT_EQ(regs.GetHostReg(6), 15);
  EXPECT_TRUE(regs.IsHostRegDirty(15));
  // Returns without End: only what the flush stored reaches the CPU.
  for (R64 reg : {r15, r14, r13, r12, rbp, rbx}) e.pop(reg);
  e.ret();
  Run();
  EXPECT_EQ(cpu->R[1], 11u);
  EXPECT_EQ(cpu->R[2], 0u);  // clean: the CPU object already holds it
  EXPECT_EQ(cpu->R[6], 66u);
}

TEST_F(FallbackTest, PushIfUsedOnlyForHeldRegisters) {
  Begin({{1, 3, false, 1}});
  const uint32_t from = dynarec.uCodeOffset;
  dynarec.EmitPushIfUsed(3);
  dynarec.EmitPushIfUsed(12);
  dynarec.EmitPopIfUsed(12);
  dynarec.EmitPopIfUsed(3);
  EXPECT_EQ(Text(from), "push rbx; pop rbx");
}

}  // namespace
