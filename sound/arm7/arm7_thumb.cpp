// The Thumb-state half of the interpreter. Until it is built, every Thumb
// instruction enters Undefined mode.
#include "sound/arm7/arm7_cpu.h"
#include "sound/arm7/arm7_memory.h"

void Arm7Cpu::ExecuteThumb() {
  Arm7Registers& r = g_Arm7Regs;
  uCycles = 1;
  uPC = r.R[15];
  r.R[15] += 2;
  EnterUndefined();
}
