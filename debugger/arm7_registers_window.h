// The ARM7's R0-R15 against a snapshot taken before the last single step.
#pragma once

#include <cstddef>

#include "debugger/debug_text_window.h"
#include "sound/arm7/arm7_cpu.h"

// The register words of g_Arm7Regs from R0 on: R0-R15, CPSR, SPSR and the banks.
constexpr size_t kArm7SnapshotWords = (sizeof(Arm7Registers) - offsetof(Arm7Registers, R)) / sizeof(uint32_t);

class Arm7RegistersWindow : public DebugTextWindow {
 public:
  ~Arm7RegistersWindow() override;
  void Close() override;
  void Draw() override;

  uint32_t Create(void* instance, void* parent, const char* name, int x, int y, int width, int height);
  void Snapshot();

  uint32_t aSnapshot[kArm7SnapshotWords] = {};
};
