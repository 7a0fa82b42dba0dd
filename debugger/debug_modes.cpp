/*
 * Keeps a bounded list of program counters, newest first, and runs the ARM7 instruction by
 * instruction so that an address can end the run.
 */
#include "debugger/debug_modes.h"

#include "sound/arm7/arm7_cpu.h"

void RecordBackTrace(BackTrace* trace, uint32_t address) {
  trace->push_front(address);
  if (trace->size() > kBackTraceLength) trace->pop_back();
}

bool RunArm7To(Arm7Cpu* cpu, uint32_t cycles, uint32_t address) {
  const bool wasRunning = cpu->bRunning != 0;
  uint32_t sum = 0;
  for (uint32_t count = 0; sum < cycles && count < kArm7MaxInstructionsPerRun; ++count) {
    // Tested before executing, so a run that starts on the address returns at once.
    if (cpu->uPC == address) return true;
    cpu->ExecuteInstruction();
    sum += cpu->uCycles;
    if (wasRunning && !cpu->bRunning) break;
  }
  if (g_Arm7Regs.bFiqEnabled && cpu->bFiqPending) {
    cpu->bFiqPending = 0;
    cpu->EnterFiq();
  }
  return cpu->uPC == address;
}
