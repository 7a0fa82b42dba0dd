#include "debugger/arm7_debugger.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "debugger/arm7_disassembler.h"
#include "debugger/input_box.h"
#include "debugger/sh4_debugger.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"

Arm7Debugger g_Arm7Debugger;
Sh4Debugger* g_pSh4DebuggerPeer = nullptr;

namespace {

constexpr size_t kLineSize = 96;
constexpr uint32_t kLineBytes = 4;  // in Thumb state too
constexpr uint32_t kSoundRamOnSh4 = 0x800000;

constexpr int kRegistersX = 600, kRegistersY = 200, kRegistersWidth = 310, kRegistersHeight = 300;
constexpr int kInputX = 0, kInputY = 0, kInputWidth = 150, kInputHeight = 80;

}  // namespace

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
  pRegisters = std::make_unique<Arm7RegistersWindow>();
  pRegisters->Create(hInstance, this, "registers arm7", kRegistersX, kRegistersY, kRegistersWidth,
                     kRegistersHeight);
  pRegisters->Show();
  EnterStepOver();
  Update();
  Focus();
}

void Arm7Debugger::Refresh() {
  if (pRegisters) pRegisters->Update();
}

void Arm7Debugger::Scroll(int32_t lines) { uViewAddress += kLineBytes * static_cast<uint32_t>(lines); }

void Arm7Debugger::CentreOn(uint32_t address) {
  uViewAddress = address - kLineBytes * static_cast<uint32_t>(Lines() / 2);
}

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

void Arm7Debugger::EnterBackTrace() {
  SetTitle("DEBUG BackTrace");
  eMode = E_DEBUG_BACKTRACE;
}

void Arm7Debugger::ExecuteCommand(const char* input) {
  char text[kInputBoxBufferSize];
  std::snprintf(text, sizeof text, "%s", input);
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (std::strlen(text) <= 2 || text[1] != ' ') return;
  const char command = text[0];
  text[0] = '0';
  text[1] = 'x';
  unsigned address = 0;
  if (std::sscanf(text, "%x", &address) != 1) return;
  switch (command) {
    case 'D':
      // Sound RAM as the SH-4 sees it.
      if (g_pSh4DebuggerPeer != nullptr) g_pSh4DebuggerPeer->ShowMemory(address | kSoundRamOnSh4);
      break;
    case 'G':
      pCpu->uBreakAddress = address;
      EnterBreakpoint(address);
      break;
    case 'F':
      EnterFastBreakpoint(address);
      pCpu->uBreakAddress = address;
      break;
    default: break;
  }
}

void Arm7Debugger::OnKey(int32_t key) {
  switch (key) {
    case host::kVkReturn: {
      char text[kInputBoxBufferSize];
      if (InputBox(hInstance, this, text, "edit text", kInputX, kInputY, kInputWidth, kInputHeight))
        ExecuteCommand(text);
      break;
    }
    case 'B':
      if (eMode != E_DEBUG_BACKTRACE || backTrace.empty()) break;
      uBackTraceAddress = backTrace.front();
      CentreOn(uBackTraceAddress);
      Update();
      backTrace.pop_front();
      break;
    case host::kVkF5:
      if (eMode != E_DEBUG_STEP_OVER) break;
      if (host::IsControlHeld()) {
        EnterFastBreakpoint(0);
      } else {
        EnterBreakpoint(kStepBreakAddress);
      }
      break;
    case host::kVkF10:
      switch (eMode) {
        case E_DEBUG_STEP_OVER:
          if (pRegisters) pRegisters->Snapshot();
          if (pCpu->bRunning) pCpu->Step();
          EnterStepOver();
          Update();
          break;
        case E_DEBUG_BREAKPOINT:
          EnterStepOver();
          Update();
          break;
        case E_DEBUG_FAST_BREAKPOINT:
          RestoreBreakpoint();
          EnterStepOver();
          Update();
          break;
        default: break;
      }
      break;
    default: break;
  }
}

void Arm7Debugger::Draw() {
  const uint32_t marked = eMode == E_DEBUG_BACKTRACE ? uBackTraceAddress : pCpu->uPC;
  for (int32_t line = 0; line < Lines(); ++line) {
    const uint32_t address = uViewAddress + kLineBytes * static_cast<uint32_t>(line);
    char text[kLineSize];
    if (address >= kSoundRamLimit) {
      std::snprintf(text, sizeof text, "Unknown");
    } else if (g_Arm7Regs.bArmState) {
      Arm7DisassembleArm(address, text, sizeof text, kArm7ShowAddress);
    } else {
      Arm7DisassembleThumb(address, text, sizeof text, kArm7ShowAddress);
    }
    PutText(0, line, text, 0, address == marked ? kDebugGreen : 0);
  }
}

void Arm7Debugger::Tick() {
  switch (eMode) {
    case E_DEBUG_BREAKPOINT: TickBreakpoint(); break;
    case E_DEBUG_FAST_BREAKPOINT: TickFastBreakpoint(); break;
    default: break;
  }
}

void Arm7Debugger::TickBreakpoint() {
  if (pCpu->uPC == uBreakAddress) {
    EnterStepOver();
    Update();
    return;
  }
  const uint32_t status = pCpu->bRunning ? pCpu->Step() : 0;
  if (status == kStepStatusBackTrace || status == kStepStatusNoForm) {
    EnterBackTrace();
    uBackTraceAddress = backTrace.empty() ? pCpu->uPC : backTrace.front();
    CentreOn(uBackTraceAddress);
    Update();
    if (!backTrace.empty()) backTrace.pop_front();
  } else if (status == kStepStatusStop) {
    EnterStepOver();
    Update();
  } else {
    RecordBackTrace(&backTrace, pCpu->uPC);
  }
}

void Arm7Debugger::TickFastBreakpoint() {
  bool reached = false;
  if (pCpu->bRunning) {
    if (uBreakAddress < kSoundRamLimit) {
      reached = RunArm7To(pCpu, kArm7TickCycles, uBreakAddress);
    } else {
      pCpu->Run(kArm7TickCycles);
    }
  }
  if (!reached) {
    if (g_pSh4Cpu != nullptr) g_pSh4Cpu->RunSlice();
    return;
  }
  EnterStepOver();
  Update();
}
