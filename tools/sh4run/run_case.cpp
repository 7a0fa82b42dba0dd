#include "tools/sh4run/run_case.h"

#include <algorithm>

#include "machine/sh4/sh4.h"
#include "tools/sh4run/sparse_area.h"

namespace sh4run {

Runner::Runner() : cpu_(std::make_unique<Sh4Cpu>()) {
  cpu_->Init();
  g_pSh4Cpu = cpu_.get();
  SparseArea::MapAllPages();
}

Runner::~Runner() { g_pSh4Cpu = nullptr; }

// SR and FPSCR go first, as a guest write would make them, so the banks
// follow; the registers then land in the banks in use.
void Runner::Load(const RegisterState& state) {
  Sh4Cpu& cpu = *cpu_;
  cpu.SR = state.SR;
  cpu.SwitchRegisterBank();
  cpu.FPSCR = state.FPSCR & kFpscrMask;
  cpu.uMxcsr = (cpu.FPSCR & kFpscrRm) ? kMxcsrTruncate : kMxcsrNearest;
  cpu.SwitchFpuBank();

  std::copy(state.R.begin(), state.R.end(), cpu.R);
  std::copy(state.R_BANK.begin(), state.R_BANK.end(), cpu.R_BANK);
  std::copy(state.FR.begin(), state.FR.end(), cpu.FR);
  std::copy(state.XF.begin(), state.XF.end(), cpu.XF);
  cpu.PC = state.PC;
  cpu.GBR = state.GBR;
  cpu.SSR = state.SSR;
  cpu.SPC = state.SPC;
  cpu.SGR = state.SGR;
  cpu.VBR = state.VBR;
  cpu.PR = state.PR;
  cpu.DBR = state.DBR;
  cpu.MACL = state.MACL;
  cpu.MACH = state.MACH;
  cpu.FPUL = state.FPUL;
}

RegisterState Runner::Save() {
  Sh4Cpu& cpu = *cpu_;
  RegisterState state;
  std::copy(cpu.R, cpu.R + 16, state.R.begin());
  std::copy(cpu.R_BANK, cpu.R_BANK + 8, state.R_BANK.begin());
  std::copy(cpu.FR, cpu.FR + 16, state.FR.begin());
  std::copy(cpu.XF, cpu.XF + 16, state.XF.begin());
  state.PC = cpu.PC;
  state.GBR = cpu.GBR;
  state.SR = cpu.GetSR();
  state.SSR = cpu.SSR;
  state.SPC = cpu.SPC;
  state.SGR = cpu.SGR;
  state.VBR = cpu.VBR;
  state.PR = cpu.PR;
  state.DBR = cpu.DBR;
  state.MACL = cpu.MACL;
  state.MACH = cpu.MACH;
  state.FPUL = cpu.FPUL;
  state.FPSCR = cpu.FPSCR;
  return state;
}

// Each step is one instruction (a delay slot is its own step, and the
// branch completes after it). A nonzero status stops the run, as it stops
// the interpreter's slice.
RunResult Runner::Run(const RunCase& run) {
  SparseArea area(run.memory);
  SparseArea::Use(&area);
  cpu_->Reset();
  Load(run.initial);
  RunResult result;
  for (uint32_t step = 0; step < run.steps; ++step)
    if (cpu_->DebugStep() != kSh4StatusOk) break;
  result.status = cpu_->uStatus;
  result.final = Save();
  result.writes = area.Writes();
  SparseArea::Use(nullptr);
  return result;
}

}  // namespace sh4run
