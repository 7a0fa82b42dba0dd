/*
 * Tells from the CPU's state whether and why it has stopped, and puts the answer into words.
 */
#include "frontend/stopped_cpu.h"

#include <cstdio>

#include "common/emulation_settings.h"
#include "machine/bios/system_bios.h"
#include "machine/sh4/sh4.h"

StoppedCpu FindStoppedCpu() {
  const Sh4Cpu& cpu = *g_pSh4Cpu;
  if (cpu.uStatus != kSh4StatusNoForm || cpu.bSleeping) return {};
  const uint32_t opcode = ReadGuestWord(cpu.PC);
  if (cpu.GetInstructionForm(opcode) != nullptr) return {};
  const bool returned = g_bBiosHle && cpu.PC == E_BIOS_RESET;
  return {returned ? CpuStop::kReturnedToBootRom : CpuStop::kNoInstruction, cpu.PC, opcode};
}

std::string DescribeStop(const StoppedCpu& stop) {
  switch (stop.eKind) {
    case CpuStop::kRunning:
      return "running";
    case CpuStop::kReturnedToBootRom:
      return "program ended: returned to the boot ROM";
    case CpuStop::kNoInstruction:
      break;
  }
  // Even with eight digits in both numbers the text is 46 characters, so it fits.
  char text[64];
  std::snprintf(text, sizeof text, "no SH-4 instruction at 0x%08X (0x%04X)", stop.uPC, stop.uOpcode);
  return text;
}
