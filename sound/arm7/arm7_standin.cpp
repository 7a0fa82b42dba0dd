// Stand-in for the ARM7 until it is built: it stays in reset and runs nothing.
#include "sound/arm7/arm7_cpu.h"

Arm7Cpu* g_pArm7 = nullptr;

uint32_t Arm7Cpu::Init() {
  bInitialized = 0;
  uBreakAddress = kArm7NoBreak;
  Reset();
  bInitialized = 1;
  return 0;
}

void Arm7Cpu::Close() { bInitialized = 0; }

void Arm7Cpu::Reset() {
  bRunning = 0;
  uPC = 0;
  uCycles = 0;
  bFiqPending = 0;
}

uint32_t Arm7Cpu::Run(uint32_t) { return 0; }

void Arm7Cpu::RaiseFiq() { bFiqPending = 1; }
