// The sound chip's ARM7 processor: its run state. StartEmulation makes the
// one object, held in reset, and keeps it in g_pArm7; the program closes and
// frees it at exit.
#pragma once

#include <cstdint>

constexpr uint32_t kArm7NoBreak = 0xFFFFFFFF;

class Arm7Cpu {
 public:
  // Reset state, held in reset; returns 0.
  uint32_t Init();
  void Close();
  void Reset();
  // Requests the fast interrupt, taken after the current Run.
  void RaiseFiq();
  // Runs instructions for `cycles` cycles, then takes a pending FIQ;
  // returns 0. The recompiler's event tick calls it while bRunning is set.
  uint32_t Run(uint32_t cycles);

  uint8_t bInitialized = 0;
  uint8_t bRunning = 0;        // out of reset
  uint32_t uPC = 0;            // next instruction
  uint32_t uCycles = 0;        // cycles of the last instruction
  uint32_t uBreakAddress = kArm7NoBreak;
  uint8_t bFiqPending = 0;
};

extern Arm7Cpu* g_pArm7;  // owner pointer
