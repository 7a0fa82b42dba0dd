// The SH-4's registers against a snapshot taken before the last single step:
// labels cyan, values red where the step changed them.
#pragma once

#include <memory>

#include "debugger/debug_text_window.h"

class Sh4Cpu;

// The CPU's register block: R0-R15, the other bank, both FPU banks and the
// control registers PC to FPSCR.
struct Sh4RegisterBlock {
  uint32_t R[16];
  uint32_t R_BANK[8];
  uint32_t FR[16];
  uint32_t XF[16];
  uint32_t PC, GBR, SR, SSR, SPC, SGR, VBR, PR, DBR, MACL, MACH, FPUL, FPSCR;
};

class Sh4RegistersWindow : public DebugTextWindow {
 public:
  ~Sh4RegistersWindow() override;
  void Close() override;  // frees the snapshot
  void Draw() override;

  uint32_t Create(Sh4Cpu* cpu, void* instance, void* parent, const char* name, int x, int y, int width,
                  int height);
  void Snapshot();

  Sh4Cpu* pCpu = nullptr;
  std::unique_ptr<Sh4RegisterBlock> pSnapshot;
};

// The CPU's registers now (SR with its T bit).
Sh4RegisterBlock CaptureSh4Registers(Sh4Cpu* cpu);
