/*
 * Runs the sound CPU under a listing window in one of three modes. Step-over leaves it still until
 * a step is asked for, the breakpoint mode goes through StepForBreakpoint, and the fast mode runs
 * a whole batch of cycles per Tick. Entering either breakpoint mode puts the SH-4 peer, if set, in
 * the same mode without a break address. Create must come first, as the other methods use pCpu
 * unchecked.
 */
#include "debugger/arm7_debugger.h"

#include <cstdio>

#include "debugger/arm7_disassembler.h"
#include "debugger/debugger_layout.h"
#include "debugger/sh4_debugger.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"

Arm7Debugger g_Arm7Debugger;
Sh4Debugger* g_pSh4DebuggerPeer = nullptr;

namespace {

constexpr uint32_t kLineBytes = 4;  // in Thumb state too
constexpr size_t kMinAddressDigits = 1;
// Sound RAM offset 0x1000 is 0x801000 on the SH-4 side; the D command ORs this bit in.
constexpr uint32_t kSoundRamOnSh4 = 0x800000;

}  // namespace

Arm7Debugger::Arm7Debugger() : ListingDebugger(kLineBytes, kMinAddressDigits) { uBreakAddress = kNoBreakAddress; }

Arm7Debugger::~Arm7Debugger() { Arm7Debugger::Close(); }

uint32_t Arm7Debugger::Create(Arm7Cpu* cpu, void* instance, void* parent, const char* name, int x, int y,
                              int width, int height) {
  const uint32_t result = DebugTextWindow::Create(instance, parent, name, x, y, width, height);
  pCpu = cpu;
  uViewAddress = cpu->uPC;
  eMode = E_DEBUG_STEP_OVER;
  pRegisters.reset();
  return result;
}

void Arm7Debugger::Close() {
  if (!bOpen) return;
  pRegisters.reset();
  DebugTextWindow::Close();
}

void Arm7Debugger::OnShow() {
  // The registers window exists only from here to Close or the next Create, so Refresh and
  // StepOnce test for it.
  pRegisters = std::make_unique<Arm7RegistersWindow>();
  pRegisters->Create(hInstance, this, "registers arm7", kArm7RegistersPlace.x, kArm7RegistersPlace.y,
                     kArm7RegistersPlace.width, kArm7RegistersPlace.height);
  pRegisters->Show();
  EnterStepOver();
  Update();
  Focus();
}

void Arm7Debugger::Refresh() {
  if (pRegisters) pRegisters->Update();
}

uint32_t Arm7Debugger::ProgramCounter() const { return pCpu->uPC; }

void Arm7Debugger::EnterStepOver() {
  CentreOn(pCpu->uPC);
  eMode = E_DEBUG_STEP_OVER;
  SetTitle("DEBUG Arm7 StepOver");
}

void Arm7Debugger::EnterBreakpoint(uint32_t address) {
  SetTitle("DEBUG Arm7 Breakpoint");
  eMode = E_DEBUG_BREAKPOINT;
  backTrace.clear();
  uBreakAddress = address;
  if (g_pSh4DebuggerPeer != nullptr) g_pSh4DebuggerPeer->EnterBreakpoint(kNoBreakAddress);
}

void Arm7Debugger::EnterFastBreakpoint(uint32_t address) {
  SetTitle("DEBUG Arm7 Fast Breakpoint");
  eMode = E_DEBUG_FAST_BREAKPOINT;
  uBreakAddress = address < kSoundRamLimit ? address : kNoBreakAddress;
  if (g_pSh4DebuggerPeer != nullptr) g_pSh4DebuggerPeer->EnterFastBreakpoint(kNoBreakAddress);
}

void Arm7Debugger::RestoreBreakpoint() {}

bool Arm7Debugger::RunLetter(char) { return false; }

void Arm7Debugger::RunAddress(char letter, uint32_t address) {
  switch (letter) {
    case 'D':
      // Sound RAM as the SH-4 sees it.
      if (g_pSh4DebuggerPeer != nullptr) g_pSh4DebuggerPeer->ShowMemory(address | kSoundRamOnSh4);
      break;
    case 'G':
      pCpu->uBreakAddress = address;
      EnterBreakpoint(address);
      break;
    default:
      EnterFastBreakpoint(address);
      pCpu->uBreakAddress = address;
      break;
  }
}

void Arm7Debugger::StepOnce() {
  // Taken before the step, so the snapshot sees the registers as they were before the instruction.
  if (pRegisters) pRegisters->Snapshot();
  if (pCpu->bRunning) pCpu->Step();
  EnterStepOver();
  Update();
}

// The state the CPU is in now decides how a line is decoded, so after a switch between ARM and
// Thumb the same address reads differently.
void Arm7Debugger::FormatLine(uint32_t address, char* text, size_t size) {
  if (address >= kSoundRamLimit) {
    std::snprintf(text, size, "Unknown");
  } else if (g_Arm7Regs.bArmState) {
    Arm7DisassembleArm(address, text, size, kArm7ShowAddress);
  } else {
    Arm7DisassembleThumb(address, text, size, kArm7ShowAddress);
  }
}

void Arm7Debugger::Tick() {
  switch (eMode) {
    case E_DEBUG_BREAKPOINT: TickBreakpoint(); break;
    case E_DEBUG_FAST_BREAKPOINT: TickFastBreakpoint(); break;
    default: break;
  }
}

uint32_t Arm7Debugger::StepForBreakpoint() { return pCpu->bRunning ? pCpu->Step() : 0; }

void Arm7Debugger::TickFastBreakpoint() {
  bool reached = false;
  if (pCpu->bRunning) {
    if (uBreakAddress < kSoundRamLimit) {
      reached = RunArm7To(pCpu, kArm7TickCycles, uBreakAddress);
    } else {
      pCpu->Run(kArm7TickCycles);
    }
  }
  // Until the break is hit, and also while the sound CPU is stopped, the SH-4 gets its slice; the
  // tick that hits it skips the slice and returns to step-over.
  if (!reached) {
    if (g_pSh4Cpu != nullptr) g_pSh4Cpu->RunSlice();
    return;
  }
  EnterStepOver();
  Update();
}
