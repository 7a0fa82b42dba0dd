// A CPU that has stopped on a halfword with no instruction form: a program
// that returned to the boot ROM (with its stand-in, nothing is there), or one
// that went astray. The runners end the run there; the program says it once
// per boot.
#pragma once

#include <cstdint>
#include <string>

enum class CpuStop { kRunning, kReturnedToBootRom, kNoInstruction };

struct StoppedCpu {
  CpuStop eKind = CpuStop::kRunning;
  uint32_t uPC = 0;
  uint32_t uOpcode = 0;
};

// After a frame: whether and where g_pSh4Cpu stopped. The status word alone
// can be stale after an interrupt moved the CPU on, so the halfword at PC
// decides.
StoppedCpu FindStoppedCpu();

// "program ended: returned to the boot ROM", or "no SH-4 instruction at
// 0x8C010002 (0xFFFD)".
std::string DescribeStop(const StoppedCpu& stop);
