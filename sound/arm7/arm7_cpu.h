// The sound chip's ARM7 processor (ARMv4T, as the ARM7TDMI): its run state,
// registers, modes and exceptions. StartEmulation makes the one object, held
// in reset, and keeps it in g_pArm7; the AICA releases it and raises its FIQ;
// the program closes and frees it at exit.
#pragma once

#include <cstdint>

constexpr uint32_t kArm7NoBreak = 0xFFFFFFFF;

// Processor modes (CPSR bits 0-4).
enum Arm7Mode : uint32_t {
  kArm7User = 0x10,
  kArm7Fiq = 0x11,
  kArm7Irq = 0x12,
  kArm7Supervisor = 0x13,
  kArm7Abort = 0x17,
  kArm7Undefined = 0x1B,
  kArm7System = 0x1F,
};

// CPSR bits.
constexpr uint32_t kArm7ModeMask = 0x1F;
constexpr uint32_t kArm7ThumbBit = 0x20;
constexpr uint32_t kArm7FiqMaskBit = 0x40;
constexpr uint32_t kArm7IrqMaskBit = 0x80;

// Exception vectors.
constexpr uint32_t kArm7UndefinedVector = 0x04;
constexpr uint32_t kArm7SwiVector = 0x08;
constexpr uint32_t kArm7FiqVector = 0x1C;

// A Run ends after this many instructions even when their charges have not
// reached the budget: in sound RAM many instructions charge nothing, and a
// loop of them (SUB PC, PC, #8) would otherwise never give the thread back.
constexpr uint32_t kArm7MaxInstructionsPerRun = 10000;

// A mode's own R13, R14 and saved status while another mode runs.
struct Arm7Bank {
  uint32_t R13;
  uint32_t R14;
  uint32_t SPSR;
};

// R13 and R14 of User and System mode, which share them.
struct Arm7UserBank {
  uint32_t R13;
  uint32_t R14;
};

// FIQ mode's other R8-R12 (the User ones while FIQ mode runs), R13, R14 and
// saved status.
struct Arm7FiqBank {
  uint32_t R[5];
  uint32_t R13;
  uint32_t R14;
  uint32_t SPSR;
};

// The register state; the ARM7 debugger reads it in this field order.
struct Arm7Registers {
  uint32_t uMode;        // current mode, Arm7Mode
  uint8_t bFiqEnabled;   // not CPSR.F
  uint8_t bIrqEnabled;   // not CPSR.I
  uint8_t bV;            // condition flags, 0 or 1
  uint8_t bC;
  uint8_t bZ;
  uint8_t bN;
  uint8_t bArmState;     // not CPSR.T
  // R0-R15 of the current mode. Between instructions R15 is uPC + 4 (ARM) or
  // uPC + 2 (Thumb); while one executes it reads as its address + 8 or + 4.
  uint32_t R[16];
  uint32_t CPSR;         // rebuilt from the bytes above by PackCpsr
  uint32_t SPSR;         // saved status of the current mode
  Arm7Bank irqBank;
  Arm7UserBank usrBank;
  Arm7Bank svcBank;
  Arm7Bank abtBank;
  Arm7Bank undBank;
  Arm7FiqBank fiqBank;
};

extern Arm7Registers g_Arm7Regs;
// The bank of IRQ, Supervisor, Abort or Undefined mode in g_Arm7Regs; null
// for the others, whose registers are kept elsewhere.
Arm7Bank* PrivilegedBank(uint32_t mode);
// Set bits of each byte value; sizes the block transfers' register lists.
extern uint8_t g_abArm7BitCount[256];

class Arm7Cpu {
 public:
  // Reset state, held in reset; returns 0.
  uint32_t Init();
  void Close();
  // Back to the reset state: System mode, ARM state at address 0, FIQs
  // masked; also holds the processor in reset (bRunning cleared).
  void Reset();
  void RaiseFiq() { bFiqPending = 1; }
  // Runs instructions until their charges reach `cycles` (or the instruction
  // cap, or the processor is put back in reset), then takes a pending FIQ;
  // returns 0. The recompiler's event tick calls it while bRunning is set.
  uint32_t Run(uint32_t cycles);
  // One instruction, for the debugger and the tools.
  uint32_t Step() { return ExecuteInstruction(); }
  // One instruction in the current state; charges uCycles; returns 0.
  uint32_t ExecuteInstruction();

  // CPSR from the working bytes; a set F bit of the old word stays set.
  void PackCpsr();
  // The working bytes from CPSR (not the mode). `flag` has no effect.
  void UnpackCpsr(bool flag);
  // Banks the current mode's registers and loads `mode`'s. With `save`, an
  // exception entry: the new mode's SPSR receives the interrupted CPSR.
  void SwitchMode(uint32_t mode, bool save, bool flag);
  void EnterSwi();
  void EnterUndefined();
  void EnterFiq();

  // The branch step: continue at `target` in the current state.
  void BranchTo(uint32_t target);

  uint8_t bInitialized = 0;
  uint8_t bRunning = 0;        // out of reset
  uint32_t uPC = 0;            // next instruction
  uint32_t uCycles = 0;        // cycles of the last instruction
  uint32_t uBreakAddress = kArm7NoBreak;  // the debugger's; never stops execution
  uint8_t bFiqPending = 0;     // requested and not yet taken

 private:
  void ExecuteArm();
  void ExecuteThumb();
  void EnterException(uint32_t mode, uint32_t vector, uint32_t link);
};

extern Arm7Cpu* g_pArm7;  // owner pointer
