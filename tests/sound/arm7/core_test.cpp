// The ARM7's modes and banks, exception entries and returns, the run loop
// and its bounds, and the memory map: the privileged behaviour qemu's user
// mode cannot show, checked against the architecture's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "arm7_fixture.h"
#include "frontend/settings.h"
#include "sound/aica/aica_area.h"

namespace {

// Encodings (checked with arm-linux-gnueabi-objdump).
constexpr uint32_t kMovR0_5 = 0xE3A00005;       // mov r0, #5
constexpr uint32_t kSwi = 0xEF000000;           // swi 0
constexpr uint32_t kMcr = 0xEE010F10;           // mcr p15, 0, r0, c1, c0, 0
constexpr uint32_t kLdc = 0xED902100;           // ldc p1, c2, [r0]
constexpr uint32_t kMovsPcLr = 0xE1B0F00E;      // movs pc, lr
constexpr uint32_t kCmpRd15 = 0xE150F001;       // cmp r0, r1 with the Rd field 15
constexpr uint32_t kLdmPcHat = 0xE8D08002;      // ldmia r0, {r1, pc}^
constexpr uint32_t kLdmUserHat = 0xE8D06000;    // ldmia r0, {sp, lr}^
constexpr uint32_t kStmUserHat = 0xE8C06000;    // stmia r0, {sp, lr}^
constexpr uint32_t kMsrCpsrFc = 0xE129F000;     // msr cpsr_fc, r0
constexpr uint32_t kLdrR1R2 = 0xE5921000;       // ldr r1, [r2]
constexpr uint32_t kSubPcPc8 = 0xE24FF008;      // sub pc, pc, #8 (to itself)
constexpr uint32_t kAddR0_1 = 0xE2800001;       // add r0, r0, #1
constexpr uint32_t kSubPcPc12 = 0xE24FF00C;     // sub pc, pc, #12 (back one)
constexpr uint32_t kUndefinedWord = 0xE7F000F0;  // udf #0: the architecture's undefined space
constexpr uint32_t kStrR1R2 = 0xE5821000;       // str r1, [r2]
constexpr uint32_t kNop = 0xE1A00000;           // mov r0, r0
constexpr uint16_t kThumbSwi = 0xDF00;          // swi 0 (Thumb)

constexpr uint32_t kModes[] = {kArm7User, kArm7Fiq, kArm7Irq, kArm7Supervisor, kArm7Abort, kArm7Undefined, kArm7System};

using Arm7Core = Arm7Fixture;

TEST_F(Arm7Core, ResetStartsAtZeroInSystemModeWithFiqsMasked) {
  regs().R[0] = 0x1234;
  cpu_.bRunning = 1;
  cpu_.Reset();
  EXPECT_EQ(cpu_.bRunning, 0);
  EXPECT_EQ(Cpsr(), 0x5Fu);
  EXPECT_EQ(regs().uMode, kArm7System);
  EXPECT_EQ(regs().R[13], 0x03007F00u);
  EXPECT_EQ(regs().irqBank.R13, 0x03007FA0u);
  EXPECT_EQ(regs().svcBank.R13, 0x03007FE0u);
  EXPECT_EQ(regs().R[0], 0u);
  EXPECT_EQ(regs().R[15], 4u);
  EXPECT_EQ(cpu_.uPC, 0u);
  EXPECT_FALSE(regs().bFiqEnabled);
  EXPECT_TRUE(regs().bIrqEnabled);
  EXPECT_EQ(cpu_.uBreakAddress, kArm7NoBreak);
  EXPECT_EQ(g_abArm7BitCount[0xB7], 6);

  Put(0, {kMovR0_5});
  cpu_.Step();
  EXPECT_EQ(regs().R[0], 5u);
  EXPECT_EQ(cpu_.uPC, 4u);
}

// Each mode's registers hold mode << 8 | register number; R8-R12 of all but
// FIQ mode are User mode's.
uint32_t Pattern(uint32_t mode, uint32_t reg) {
  if (reg < 13 && mode != kArm7Fiq) mode = kArm7User;
  if (mode == kArm7System) mode = kArm7User;
  return mode << 8 | reg;
}

void LoadPatterns(Arm7Cpu& cpu, uint32_t mode) {
  Arm7Registers& r = g_Arm7Regs;
  for (uint32_t reg = 8; reg < 15; ++reg) r.R[reg] = Pattern(mode, reg);
  r.usrBank = {Pattern(kArm7User, 13), Pattern(kArm7User, 14)};
  for (uint32_t reg = 8; reg < 13; ++reg) r.fiqBank.R[reg - 8] = Pattern(mode == kArm7Fiq ? kArm7User : kArm7Fiq, reg);
  r.fiqBank.R13 = Pattern(kArm7Fiq, 13);
  r.fiqBank.R14 = Pattern(kArm7Fiq, 14);
  r.fiqBank.SPSR = 0x10000000 | kArm7Fiq;
  for (auto [bank, m] : {std::pair{&r.irqBank, kArm7Irq}, {&r.svcBank, kArm7Supervisor}, {&r.abtBank, kArm7Abort},
                         {&r.undBank, kArm7Undefined}})
    *bank = {Pattern(m, 13), Pattern(m, 14), 0x10000000 | m};
  r.uMode = mode;
  // The current mode's saved status: N and the mode; User and System have
  // none.
  r.SPSR = mode == kArm7User || mode == kArm7System ? 0 : 0x80000000 | mode;
  r.CPSR = 0x20000000 | mode;  // C
  cpu.UnpackCpsr(true);
}

TEST_F(Arm7Core, SwitchModeBanksAndLoadsEveryPairOfModes) {
  for (uint32_t from : kModes) {
    for (uint32_t to : kModes) {
      for (bool save : {false, true}) {
        if (save && (to == kArm7User || to == kArm7System)) continue;  // entries go to privileged modes
        SCOPED_TRACE(testing::Message() << std::hex << "from 0x" << from << " to 0x" << to << (save ? " saving" : ""));
        cpu_.Reset();
        LoadPatterns(cpu_, from);
        const uint32_t oldCpsr = Cpsr();
        const uint32_t oldSpsr = regs().SPSR;
        cpu_.SwitchMode(to, save, true);

        EXPECT_EQ(regs().uMode, to);
        for (uint32_t reg = 8; reg < 15; ++reg) EXPECT_EQ(regs().R[reg], Pattern(to, reg)) << "R" << reg;
        // The new mode's saved status: the interrupted CPSR on an entry,
        // else its bank's.
        if (to != kArm7User && to != kArm7System) {
          if (save) {
            EXPECT_EQ(regs().SPSR, oldCpsr);
          } else if (to != from) {
            EXPECT_EQ(regs().SPSR, 0x10000000 | to);
          }
        }
        // The status the new mode runs with: entries keep the interrupted
        // one; FIQ mode keeps it always; other switches carry the old
        // mode's saved status (User and System's own CPSR).
        uint32_t expected = oldCpsr;
        if (!save && to != kArm7Fiq) expected = (from == kArm7User || from == kArm7System) ? oldCpsr : oldSpsr;
        EXPECT_EQ(Cpsr() & 0xFFFFFFE0, expected & 0xFFFFFFE0);
        EXPECT_EQ(Cpsr() & 0x1F, to);

        // The old mode's registers went to its bank: switch back and look.
        cpu_.SwitchMode(from, false, true);
        for (uint32_t reg = 8; reg < 15; ++reg) EXPECT_EQ(regs().R[reg], Pattern(from, reg)) << "back, R" << reg;
      }
    }
  }
}

TEST_F(Arm7Core, PackKeepsASetFBitUntilCpsrIsWritten) {
  regs().CPSR = kArm7FiqMaskBit | kArm7System;
  regs().bFiqEnabled = 1;
  EXPECT_EQ(Cpsr() & kArm7FiqMaskBit, kArm7FiqMaskBit);
  regs().CPSR = kArm7System;
  cpu_.UnpackCpsr(false);
  EXPECT_EQ(Cpsr() & kArm7FiqMaskBit, 0u);
}

enum class Trigger { kArmWord, kFiq, kThumbSwi, kThumbUndefined };

struct EntryCase {
  const char* name;
  Trigger trigger;
  uint32_t word;  // the ARM instruction at 0x1000
  uint32_t mode;
  uint32_t vector;
  uint32_t link;
};

TEST_F(Arm7Core, ExceptionEntriesFromArmAndThumbState) {
  const EntryCase cases[] = {
      {"SWI, ARM", Trigger::kArmWord, kSwi, kArm7Supervisor, kArm7SwiVector, 0x1004},
      {"SWI, Thumb", Trigger::kThumbSwi, 0, kArm7Supervisor, kArm7SwiVector, 0x1002},
      {"MCR, ARM", Trigger::kArmWord, kMcr, kArm7Undefined, kArm7UndefinedVector, 0x1004},
      {"LDC, ARM", Trigger::kArmWord, kLdc, kArm7Undefined, kArm7UndefinedVector, 0x1004},
      {"undefined, Thumb", Trigger::kThumbUndefined, 0, kArm7Undefined, kArm7UndefinedVector, 0x1002},
      {"FIQ after an ARM load", Trigger::kFiq, kLdrR1R2, kArm7Fiq, kArm7FiqVector, 0x1008},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool thumb = c.trigger == Trigger::kThumbSwi || c.trigger == Trigger::kThumbUndefined;
    cpu_.Reset();
    cpu_.SwitchMode(kArm7User, false, true);
    regs().CPSR = 0x50000000 | kArm7User | (thumb ? kArm7ThumbBit : 0);  // Z, V; FIQs enabled
    cpu_.UnpackCpsr(true);
    const uint32_t interrupted = Cpsr();
    Put(0x1000, {c.word});
    GoTo(0x1000);
    switch (c.trigger) {
      case Trigger::kArmWord: cpu_.Step(); break;
      case Trigger::kFiq:
        cpu_.RaiseFiq();
        cpu_.Run(1);
        break;
      case Trigger::kThumbSwi:
        Put16(0x1000, {kThumbSwi});
        cpu_.Step();
        break;
      case Trigger::kThumbUndefined:
        Put16(0x1000, {0xDE00});
        cpu_.Step();
        break;
    }
    EXPECT_EQ(regs().uMode, c.mode);
    EXPECT_EQ(regs().R[14], c.link);
    EXPECT_EQ(regs().SPSR, interrupted);
    EXPECT_EQ(cpu_.uPC, c.vector);
    EXPECT_EQ(regs().R[15], c.vector + 4);
    EXPECT_TRUE(regs().bArmState);
    EXPECT_FALSE(regs().bIrqEnabled);
    EXPECT_EQ(regs().bFiqEnabled, c.mode != kArm7Fiq);
    EXPECT_EQ(Cpsr() & 0xF0000000, 0x50000000u) << "the flags stay";
  }
}

TEST_F(Arm7Core, AnFiqBetweenThumbInstructionsLinksTheNextPlusFour) {
  regs().CPSR = kArm7ThumbBit | kArm7System;
  cpu_.UnpackCpsr(true);
  Put16(0x1000, {0x6808});  // ldr r0, [r1]: 4 cycles
  GoTo(0x1000);
  cpu_.RaiseFiq();
  cpu_.Run(1);
  EXPECT_EQ(regs().uMode, kArm7Fiq);
  EXPECT_EQ(regs().R[14], 0x1006u);
  EXPECT_EQ(regs().SPSR & kArm7ThumbBit, kArm7ThumbBit);
  EXPECT_TRUE(regs().bArmState);
}

TEST_F(Arm7Core, MovsPcLrReturnsIntoThumbStateAndTheSavedMode) {
  cpu_.SwitchMode(kArm7Irq, false, true);
  regs().SPSR = 0xA0000000 | kArm7ThumbBit | kArm7User;  // N, C
  regs().R[14] = 0x2001;
  regs().usrBank.R13 = 0x5555;
  Put(0x100, {kMovsPcLr});
  GoTo(0x100);
  cpu_.Step();
  EXPECT_EQ(regs().uMode, kArm7User);
  EXPECT_FALSE(regs().bArmState);
  EXPECT_EQ(cpu_.uPC, 0x2000u);
  EXPECT_EQ(regs().R[15], 0x2002u);
  EXPECT_EQ(regs().R[13], 0x5555u);
  EXPECT_EQ(Cpsr(), 0xA0000000 | kArm7ThumbBit | kArm7User);
  EXPECT_EQ(cpu_.uCycles, 1u);
}

TEST_F(Arm7Core, ATestWithRdFifteenRestoresTheStatusAndSkipsAnInstruction) {
  cpu_.SwitchMode(kArm7Supervisor, false, true);
  regs().SPSR = 0x40000000 | kArm7System;  // Z
  regs().R[0] = 1;
  regs().R[1] = 2;
  Put(0x100, {kCmpRd15, kMovR0_5, kNop});
  GoTo(0x100);
  cpu_.Step();
  EXPECT_EQ(regs().uMode, kArm7System);
  EXPECT_EQ(cpu_.uPC, 0x108u) << "the following instruction is skipped";
  EXPECT_EQ(Cpsr() & 0xF0000000, 0x40000000u) << "the restored status wins over CMP's flags";
  EXPECT_EQ(cpu_.uCycles, 1u);
}

TEST_F(Arm7Core, LdmWithTheSBit) {
  // With R15: the current mode's registers, then CPSR from SPSR.
  cpu_.SwitchMode(kArm7Supervisor, false, true);
  regs().SPSR = kArm7ThumbBit | kArm7User;
  regs().R[0] = 0x400;
  Put(0x400, {0x11111111, 0x3001});
  Put(0x100, {kLdmPcHat});
  GoTo(0x100);
  cpu_.Step();
  EXPECT_EQ(regs().uMode, kArm7User);
  EXPECT_FALSE(regs().bArmState);
  EXPECT_EQ(cpu_.uPC, 0x3000u);
  EXPECT_EQ(regs().R[1], 0x11111111u);
  EXPECT_EQ(cpu_.uCycles, 2u + 2 + 3);

  // Without R15: R13 and R14 are User mode's, in both directions.
  cpu_.Reset();
  cpu_.SwitchMode(kArm7Supervisor, false, true);
  regs().R[13] = 0xAAAA;
  regs().R[14] = 0xBBBB;
  regs().usrBank = {0x1313, 0x1414};
  regs().R[0] = 0x400;
  Put(0x100, {kStmUserHat, kLdmUserHat});
  Put(0x400, {0, 0});
  GoTo(0x100);
  cpu_.Step();
  EXPECT_EQ(Word(0x400), 0x1313u);
  EXPECT_EQ(Word(0x404), 0x1414u);
  Put(0x400, {0x7777, 0x8888});
  cpu_.Step();
  EXPECT_EQ(regs().usrBank.R13, 0x7777u);
  EXPECT_EQ(regs().usrBank.R14, 0x8888u);
  EXPECT_EQ(regs().R[13], 0xAAAAu);
  EXPECT_EQ(regs().R[14], 0xBBBBu);
  EXPECT_EQ(regs().uMode, kArm7Supervisor);
}

TEST_F(Arm7Core, MsrInUserModeWritesOnlyTheFlags) {
  cpu_.SwitchMode(kArm7User, false, true);
  regs().CPSR = kArm7User;
  cpu_.UnpackCpsr(true);
  regs().R[0] = 0xF00000D3;  // flags, I, F, Supervisor
  Put(0x100, {kMsrCpsrFc});
  GoTo(0x100);
  cpu_.Step();
  EXPECT_EQ(regs().uMode, kArm7User);
  EXPECT_EQ(Cpsr(), 0xF0000000u | kArm7User);

  cpu_.SwitchMode(kArm7System, false, true);
  regs().R[0] = 0x000000D3;
  GoTo(0x100);
  cpu_.Step();
  EXPECT_EQ(regs().uMode, kArm7Supervisor);
  EXPECT_EQ(Cpsr(), 0xD3u);
}

TEST_F(Arm7Core, RunSpendsTheBudgetAndDropsTheOvershoot) {
  for (uint32_t at = 0; at < 0x200; at += 4) Put(at, {kLdrR1R2});  // 4 cycles each
  regs().R[2] = 0x1000;
  cpu_.Run(125);
  EXPECT_EQ(cpu_.uPC, 32u * 4) << "31 loads make 124, the 32nd overshoots to 128";
  cpu_.Run(125);
  EXPECT_EQ(cpu_.uPC, 64u * 4) << "the overshoot is not carried";
  cpu_.Run(0);
  EXPECT_EQ(cpu_.uPC, 64u * 4);
}

TEST_F(Arm7Core, ZeroChargeLoopsEndAtTheInstructionCap) {
  Put(0, {kAddR0_1, kSubPcPc12});
  cpu_.Run(125);
  EXPECT_EQ(regs().R[0], kArm7MaxInstructionsPerRun / 2);
  Put(0, {kSubPcPc8});
  GoTo(0);
  cpu_.Run(125);  // returns: the thread is not lost
  EXPECT_EQ(cpu_.uPC, 0u);
}

// An undefined word at the undefined vector re-enters it for ever; it is
// charged as SWI is, so the loop spends the budget instead of the cap.
TEST_F(Arm7Core, AnUndefinedInstructionLoopSpendsTheBudget) {
  Put(kArm7UndefinedVector, {kAddR0_1, kUndefinedWord});
  regs().R[0] = 0;
  GoTo(kArm7UndefinedVector);
  cpu_.Run(125);
  EXPECT_EQ(regs().R[0], 42u) << "3 cycles a pass: 42 passes reach 126";
  EXPECT_EQ(regs().uMode, kArm7Undefined);
  EXPECT_EQ(cpu_.uCycles, 3u);
}

TEST_F(Arm7Core, AMaskedFiqWaitsForTheEndOfARunWithFiqsEnabled) {
  Put(0, {kLdrR1R2, 0xE321F01F, kLdrR1R2});  // load; msr cpsr_c, #0x1F (FIQs on); load
  cpu_.RaiseFiq();
  cpu_.Run(1);
  EXPECT_EQ(regs().uMode, kArm7System) << "masked: the FIQ waits";
  EXPECT_EQ(cpu_.uPC, 4u);
  EXPECT_EQ(cpu_.bFiqPending, 1);
  cpu_.Run(1);
  EXPECT_EQ(regs().uMode, kArm7Fiq);
  EXPECT_EQ(cpu_.uPC, kArm7FiqVector);
  EXPECT_EQ(regs().R[14], 0x0Cu + 4);
  EXPECT_EQ(cpu_.bFiqPending, 0);
}

// A SWI inside an FIQ handler: Supervisor mode keeps FIQs masked, so a
// second FIQ cannot overwrite R14_fiq and SPSR_fiq under the handler.
TEST_F(Arm7Core, ASwiInAnFiqHandlerKeepsFiqsMasked) {
  Put(0, {kLdrR1R2});
  regs().CPSR = kArm7System;
  cpu_.UnpackCpsr(true);
  cpu_.RaiseFiq();
  cpu_.Run(1);
  ASSERT_EQ(regs().uMode, kArm7Fiq);
  const uint32_t fiqLink = regs().R[14];
  Put(kArm7FiqVector, {kSwi});
  cpu_.Step();
  EXPECT_EQ(regs().uMode, kArm7Supervisor);
  EXPECT_FALSE(regs().bFiqEnabled);
  EXPECT_EQ(regs().SPSR & kArm7FiqMaskBit, kArm7FiqMaskBit);
  Put(kArm7SwiVector, {kLdrR1R2});
  cpu_.RaiseFiq();
  cpu_.Run(1);
  EXPECT_EQ(regs().uMode, kArm7Supervisor);
  EXPECT_EQ(regs().fiqBank.R14, fiqLink);
}

// The AICA's reset bit, written by the ARM7 itself, puts it back in reset
// inside the store: the run ends there instead of going on from address 0.
TEST_F(Arm7Core, AStoreThatResetsTheProcessorEndsTheRun) {
  Put(0x100, {kStrR1R2, kNop});
  Put(0, {kAddR0_1, kSubPcPc12});  // would loop to the cap after the reset
  regs().R[1] = 1;
  regs().R[2] = 0x00802C00;
  GoTo(0x100);
  cpu_.bRunning = 1;
  cpu_.Run(125);
  EXPECT_EQ(cpu_.bRunning, 0);
  EXPECT_EQ(cpu_.uPC, 0u);
  EXPECT_EQ(regs().R[0], 0u) << "nothing ran after the reset";
  AICA::WriteByte(kAicaArmReset, 0);
}

TEST_F(Arm7Core, TheSoundChipsRegistersAnswerAt0x00800000) {
  const uint8_t saved = g_uCableType;
  g_uCableType = 2;
  EXPECT_EQ(Arm7Memory::ReadDword(0x00802C00) & 0xFF00, 0x0200u);
  EXPECT_EQ(Arm7Memory::ReadByte(0x00802C01), 2);
  g_uCableType = saved;
  Arm7Memory::WriteDword(0x00800000 + kAicaScieb, 0x1C0);
  EXPECT_EQ(AICA::ReadDword(kAicaScieb), 0x1C0u);
  EXPECT_EQ(Arm7Memory::ReadWord(0x00800000 + kAicaScieb), 0x1C0);
  AICA::WriteDword(kAicaScieb, kAicaTimerABit);
}

TEST_F(Arm7Core, TheMapAnswersAllOnesOutsideSoundRamAndTheRegisters) {
  ram_[0x100] = 0x5A;
  for (uint32_t address : {0x00200000u, 0x00900000u, 0x007FFFFCu, 0x00810000u, 0xFFFFFFFCu}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(Arm7Memory::ReadDword(address), 0xFFFFFFFFu);
    EXPECT_EQ(Arm7Memory::ReadByte(address), 0xFF);
    EXPECT_EQ(static_cast<int16_t>(Arm7Memory::ReadSignedWord(address)), -1);
    EXPECT_EQ(Arm7Memory::ReadWord(address), 0xFFFF);
    Arm7Memory::WriteDword(address, 0);
    Arm7Memory::WriteByte(address, 0);
    EXPECT_EQ(Arm7Memory::ReadDword(address), 0xFFFFFFFFu);
  }
  EXPECT_EQ(ram_[0x100], 0x5A);
  // Instruction fetches read sound RAM whatever the address.
  EXPECT_EQ(Arm7Memory::FetchDword(0x00A00100) & 0xFF, 0x5Au);
  Arm7Memory::WriteWord(0x1FF00, 0xBEEF);
  EXPECT_EQ(Arm7Memory::ReadDword(0x1FEFF), 0x00BEEF00u) << "little-endian at any alignment";
}

// An exactly 2 MB sound RAM: accesses at its last bytes wrap to its start
// instead of running past its end (which would fault on the guard page).
TEST_F(Arm7Core, AccessesAtTheEndOfSoundRamWrapToItsStart) {
  ram_[0x1FFFFE] = 0x11;
  ram_[0x1FFFFF] = 0x22;
  ram_[0] = 0x33;
  ram_[1] = 0x44;
  EXPECT_EQ(Arm7Memory::ReadDword(0x1FFFFE), 0x44332211u);
  EXPECT_EQ(Arm7Memory::ReadWord(0x1FFFFF), 0x3322);
  EXPECT_EQ(Arm7Memory::FetchDword(0x1FFFFE), 0x44332211u);
  EXPECT_EQ(Arm7Memory::FetchDword(0x3FFFFE), 0x44332211u);
  Arm7Memory::WriteDword(0x1FFFFD, 0xA1B2C3D4);
  EXPECT_EQ(ram_[0x1FFFFD], 0xD4);
  EXPECT_EQ(ram_[0x1FFFFF], 0xB2);
  EXPECT_EQ(ram_[0], 0xA1);
  Arm7Memory::WriteWord(0x1FFFFF, 0x5566);
  EXPECT_EQ(ram_[0x1FFFFF], 0x66);
  EXPECT_EQ(ram_[0], 0x55);

  // The same through instructions: LDR, STR and LDRH at the edge, and a
  // fetch from an unaligned PC left by a non-branching write to R15.
  Put(0x100, {kLdrR1R2, 0xE5831000 /* str r1, [r3] */, 0xE1D200B0 /* ldrh r0, [r2] */});
  regs().R[2] = 0x1FFFFF;
  regs().R[3] = 0x1FFFFE;
  GoTo(0x100);
  Steps(3);
  EXPECT_EQ(regs().R[1], 0x00445566u);
  EXPECT_EQ(ram_[0], 0x44);
  EXPECT_EQ(ram_[1], 0x00);
  EXPECT_EQ(regs().R[0], 0x4455u);
  Put(0, {kNop});
  ram_[0x1FFFFE] = 0x00;
  ram_[0x1FFFFF] = 0x00;
  ram_[0] = 0xA0;
  ram_[1] = 0xE1;
  GoTo(0x1FFFFE);
  cpu_.Step();  // fetches 0xE1A00000, a nop, from both ends
  EXPECT_EQ(cpu_.uPC, 0x200002u);
}

}  // namespace
