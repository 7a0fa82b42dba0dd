// The ARM7's modes, banks, status word, reset, exception entries and run
// loop.
#include <cstring>

#include "sound/arm7/arm7_cpu.h"

Arm7Cpu* g_pArm7 = nullptr;
Arm7Registers g_Arm7Regs;
uint8_t g_abArm7BitCount[256];

Arm7Bank* PrivilegedBank(uint32_t mode) {
  Arm7Registers& r = g_Arm7Regs;
  switch (mode) {
    case kArm7Irq: return &r.irqBank;
    case kArm7Supervisor: return &r.svcBank;
    case kArm7Abort: return &r.abtBank;
    case kArm7Undefined: return &r.undBank;
    default: return nullptr;
  }
}

namespace {

constexpr uint32_t kResetSp = 0x03007F00;
constexpr uint32_t kResetIrqSp = 0x03007FA0;
constexpr uint32_t kResetSvcSp = 0x03007FE0;

bool IsUserOrSystem(uint32_t mode) { return mode == kArm7User || mode == kArm7System; }

void ExchangeFiqRegisters() {
  Arm7Registers& r = g_Arm7Regs;
  for (int i = 0; i < 5; ++i) {
    const uint32_t other = r.fiqBank.R[i];
    r.fiqBank.R[i] = r.R[8 + i];
    r.R[8 + i] = other;
  }
}

}  // namespace

uint32_t Arm7Cpu::Init() {
  bInitialized = 0;
  uBreakAddress = kArm7NoBreak;
  Reset();
  for (uint32_t value = 0; value < 256; ++value)
    g_abArm7BitCount[value] = static_cast<uint8_t>(__builtin_popcount(value));
  bInitialized = 1;
  return 0;
}

void Arm7Cpu::Close() { bInitialized = 0; }

void Arm7Cpu::Reset() {
  Arm7Registers& r = g_Arm7Regs;
  bRunning = 0;
  std::memset(&r, 0, sizeof r);
  r.uMode = kArm7System;
  r.R[13] = kResetSp;
  r.irqBank.R13 = kResetIrqSp;
  r.svcBank.R13 = kResetSvcSp;
  r.bIrqEnabled = 1;
  r.bFiqEnabled = 0;
  r.bArmState = 1;
  r.CPSR = kArm7FiqMaskBit;
  PackCpsr();
  uPC = 0;
  r.R[15] = 4;
  bFiqPending = 0;
}

void Arm7Cpu::PackCpsr() {
  Arm7Registers& r = g_Arm7Regs;
  r.CPSR = (r.CPSR & kArm7FiqMaskBit) | uint32_t{r.bN} << 31 | uint32_t{r.bZ} << 30 |
           uint32_t{r.bC} << 29 | uint32_t{r.bV} << 28 | (r.bArmState ? 0 : kArm7ThumbBit) |
           (r.bFiqEnabled ? 0 : kArm7FiqMaskBit) | (r.bIrqEnabled ? 0 : kArm7IrqMaskBit) |
           (r.uMode & kArm7ModeMask);
}

void Arm7Cpu::UnpackCpsr(bool) {
  Arm7Registers& r = g_Arm7Regs;
  r.bN = (r.CPSR >> 31) & 1;
  r.bZ = (r.CPSR >> 30) & 1;
  r.bC = (r.CPSR >> 29) & 1;
  r.bV = (r.CPSR >> 28) & 1;
  r.bArmState = (r.CPSR & kArm7ThumbBit) ? 0 : 1;
  r.bFiqEnabled = (r.CPSR & kArm7FiqMaskBit) ? 0 : 1;
  r.bIrqEnabled = (r.CPSR & kArm7IrqMaskBit) ? 0 : 1;
}

void Arm7Cpu::SwitchMode(uint32_t mode, bool save, bool flag) {
  Arm7Registers& r = g_Arm7Regs;
  PackCpsr();
  const uint32_t oldCpsr = r.CPSR;

  // Leave the current mode; `carried` is the status a privileged mode (or,
  // from User and System, the same mode's) would hand on.
  uint32_t carried = r.SPSR;
  if (IsUserOrSystem(r.uMode)) {
    r.usrBank = {r.R[13], r.R[14]};
    r.SPSR = r.CPSR;
    carried = r.CPSR;
  } else if (r.uMode == kArm7Fiq) {
    ExchangeFiqRegisters();
    r.fiqBank.R13 = r.R[13];
    r.fiqBank.R14 = r.R[14];
    r.fiqBank.SPSR = r.SPSR;
  } else if (Arm7Bank* bank = PrivilegedBank(r.uMode)) {
    *bank = {r.R[13], r.R[14], r.SPSR};
  }

  // An exception entry keeps the interrupted status (the entry then changes
  // only the mode, state and masks); other switches carry the old mode's
  // saved status over, which is how returns restore the interrupted one.
  if (IsUserOrSystem(mode)) {
    r.R[13] = r.usrBank.R13;
    r.R[14] = r.usrBank.R14;
    r.CPSR = carried;
  } else if (mode == kArm7Fiq) {
    ExchangeFiqRegisters();
    r.R[13] = r.fiqBank.R13;
    r.R[14] = r.fiqBank.R14;
    r.SPSR = save ? oldCpsr : r.fiqBank.SPSR;
  } else if (Arm7Bank* bank = PrivilegedBank(mode)) {
    r.CPSR = save ? oldCpsr : carried;
    r.R[13] = bank->R13;
    r.R[14] = bank->R14;
    r.SPSR = save ? oldCpsr : bank->SPSR;
  }

  r.uMode = mode;
  UnpackCpsr(flag);
  PackCpsr();
}

void Arm7Cpu::BranchTo(uint32_t target) {
  Arm7Registers& r = g_Arm7Regs;
  if (r.bArmState) {
    uPC = target & ~3u;
    r.R[15] = uPC + 4;
  } else {
    uPC = target & ~1u;
    r.R[15] = uPC + 2;
  }
}

// `link` is R14 of the new mode, computed from R15 before the switch.
void Arm7Cpu::EnterException(uint32_t mode, uint32_t vector, uint32_t link) {
  Arm7Registers& r = g_Arm7Regs;
  SwitchMode(mode, true, true);
  r.R[14] = link;
  r.bArmState = 1;
  r.bIrqEnabled = 0;
  if (mode == kArm7Fiq) r.bFiqEnabled = 0;
  PackCpsr();
  uPC = vector;
  r.R[15] = vector + 4;
}

// SWI and undefined entries happen while their instruction executes (R15 is
// its address + 8 or + 4): R14 is the following instruction.
void Arm7Cpu::EnterSwi() {
  const Arm7Registers& r = g_Arm7Regs;
  EnterException(kArm7Supervisor, kArm7SwiVector, r.bArmState ? r.R[15] - 4 : r.R[15] - 2);
}

void Arm7Cpu::EnterUndefined() {
  const Arm7Registers& r = g_Arm7Regs;
  EnterException(kArm7Undefined, kArm7UndefinedVector, r.bArmState ? r.R[15] - 4 : r.R[15] - 2);
}

// Between instructions: R14 is the next instruction + 4.
void Arm7Cpu::EnterFiq() {
  const Arm7Registers& r = g_Arm7Regs;
  EnterException(kArm7Fiq, kArm7FiqVector, r.bArmState ? r.R[15] : r.R[15] + 2);
}

uint32_t Arm7Cpu::ExecuteInstruction() {
  if (g_Arm7Regs.bArmState) ExecuteArm();
  else ExecuteThumb();
  return 0;
}

// The last instruction may overshoot the budget; the overshoot is not
// carried. A store that puts the processor back in reset ends the run, so
// it does not go on from address 0 while the AICA holds it.
uint32_t Arm7Cpu::Run(uint32_t cycles) {
  const bool wasRunning = bRunning != 0;
  uint32_t sum = 0;
  for (uint32_t count = 0; sum < cycles && count < kArm7MaxInstructionsPerRun; ++count) {
    ExecuteInstruction();
    sum += uCycles;
    if (wasRunning && !bRunning) break;
  }
  if (g_Arm7Regs.bFiqEnabled && bFiqPending) {
    bFiqPending = 0;
    EnterFiq();
  }
  return 0;
}
