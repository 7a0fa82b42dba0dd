#include "debugger/sh4_debugger.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "debugger/arm7_debugger.h"
#include "debugger/input_box.h"
#include "debugger/sh4_disassembler.h"
#include "dynarec/dynarec.h"
#include "graphics/renderer_hooks.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/forms.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"

Sh4Debugger g_Sh4Debugger;
Arm7Debugger* g_pArm7DebuggerPeer = nullptr;

namespace {

constexpr size_t kLineSize = 96;
constexpr size_t kCommandSize = kInputBoxBufferSize;
constexpr uint32_t kInstructionBytes = 2;

constexpr int kRegistersX = 600, kRegistersY = 200, kRegistersWidth = 310, kRegistersHeight = 300;
constexpr int kMemoryX = 600, kMemoryY = 400, kMemoryWidth = 420, kMemoryHeight = 300;
constexpr int kInputX = 0, kInputY = 0, kInputWidth = 150, kInputHeight = 80;

// An address command: the letter, a blank and at least six hex digits.
constexpr size_t kAddressCommandMinLength = 8;

void InvalidateCode(uint32_t address) {
  if (g_pDynarec != nullptr) g_pDynarec->InvalidateRange(address, sizeof(uint16_t));
}

void StoreHalfword(uint8_t* host, uint16_t value) { std::memcpy(host, &value, sizeof value); }

uint16_t LoadHalfword(const uint8_t* host) {
  uint16_t value;
  std::memcpy(&value, host, sizeof value);
  return value;
}

}  // namespace

Sh4Debugger::Sh4Debugger() = default;

Sh4Debugger::~Sh4Debugger() { Sh4Debugger::Close(); }

uint32_t Sh4Debugger::Create(Sh4Cpu* cpu, void* instance, void* parent, const char* name, int x, int y,
                             int width, int height) {
  const uint32_t result = DebugTextWindow::Create(instance, parent, name, x, y, width, height);
  pCpu = cpu;
  uBreakAddress = 0;
  pDisassembler = std::make_unique<Sh4Disassembler>();
  pDisassembler->Init(cpu);
  uViewAddress = cpu->PC;
  pRegisters.reset();
  pMemory.reset();
  eMode = E_DEBUG_STEP_OVER;
  return result;
}

void Sh4Debugger::Close() {
  if (!bOpen) return;
  RestoreBreakpoint();
  if (pDisassembler) pDisassembler->Close();
  pDisassembler.reset();
  pRegisters.reset();
  pMemory.reset();
  DebugTextWindow::Close();
}

void Sh4Debugger::OnShow() {
  pRegisters = std::make_unique<Sh4RegistersWindow>();
  pRegisters->Create(pCpu, hInstance, this, "registers", kRegistersX, kRegistersY, kRegistersWidth,
                     kRegistersHeight);
  pRegisters->Show();
  pMemory = std::make_unique<MemoryWindow>();
  pMemory->Create(hInstance, this, "memory", kMemoryX, kMemoryY, kMemoryWidth, kMemoryHeight);
  pMemory->Show();
  pMemory->SetAddress(kSh4MemoryViewStart);
  EnterStepOver();
  Update();
  Focus();
}

void Sh4Debugger::Refresh() {
  if (pRegisters) pRegisters->Update();
  if (pMemory) pMemory->Update();
}

void Sh4Debugger::Scroll(int32_t lines) { uViewAddress += kInstructionBytes * static_cast<uint32_t>(lines); }

void Sh4Debugger::ShowMemory(uint32_t address) {
  if (pMemory) pMemory->SetAddress(address);
}

void Sh4Debugger::CentreOn(uint32_t address) {
  uViewAddress = address - kInstructionBytes * static_cast<uint32_t>(Lines() / 2);
}

void Sh4Debugger::SetStepOverTitle() {
  char title[64];
  std::snprintf(title, sizeof title, "DEBUG StepOver (%d)", static_cast<int>(pCpu->uFrameCycles));
  SetTitle(title);
}

void Sh4Debugger::EnterStepOver() {
  CentreOn(pCpu->PC);
  uBreakAddress = 0;
  eMode = E_DEBUG_STEP_OVER;
  SetStepOverTitle();
  iStepCount = kStepCountStart;
}

void Sh4Debugger::EnterBreakpoint(uint32_t address) {
  RestoreBreakpoint();  // a fast breakpoint's mark does not outlive its mode
  SetTitle("DEBUG Breakpoint");
  eMode = E_DEBUG_BREAKPOINT;
  backTrace.clear();
  uBreakAddress = address;
}

void Sh4Debugger::EnterFastBreakpoint(uint32_t address) {
  RestoreBreakpoint();
  SetTitle("DEBUG Fast Breakpoint");
  eMode = E_DEBUG_FAST_BREAKPOINT;
  if (address == 0 || address == kNoBreakAddress || GetRamPointer(address) == nullptr) return;
  uBreakAddress = address;
  WriteMark(address);
}

void Sh4Debugger::WriteMark(uint32_t address) {
  uint8_t* host = GetRamPointer(address);
  if (host == nullptr) return;
  uSavedHalfword = LoadHalfword(host);
  StoreHalfword(host, kBreakMark);
  bMarkWritten = true;
  uMarkAddress = address;
  InvalidateCode(address);
}

// The guest may have written over the mark: it is saved anew and written again.
void Sh4Debugger::RenewMark() {
  if (!bMarkWritten) return;
  uint8_t* host = GetRamPointer(uMarkAddress);
  if (host == nullptr || LoadHalfword(host) == kBreakMark) return;
  uSavedHalfword = LoadHalfword(host);
  StoreHalfword(host, kBreakMark);
  InvalidateCode(uMarkAddress);
}

void Sh4Debugger::RestoreBreakpoint() {
  if (!bMarkWritten) return;
  bMarkWritten = false;
  if (uint8_t* host = GetRamPointer(uMarkAddress)) {
    StoreHalfword(host, uSavedHalfword);
    InvalidateCode(uMarkAddress);
  }
}

void Sh4Debugger::EnterBackTrace() {
  SetTitle("DEBUG BackTrace");
  eMode = E_DEBUG_BACKTRACE;
}

void Sh4Debugger::EnterDynarec() {
  SetTitle("DYNAREC");
  eMode = E_DEBUG_DYNAREC;
}

void Sh4Debugger::ExecuteCommand(const char* input) {
  char text[kCommandSize];
  std::snprintf(text, sizeof text, "%s", input);
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  const size_t length = std::strlen(text);

  if (length > 2 && text[0] == 'R' && text[1] == ' ') {
    // Both fields must parse and name one of R0-R15.
    int reg = -1;
    unsigned value = 0;
    if (std::sscanf(text + 2, "%d %x", &reg, &value) == 2 && reg >= 0 && reg <= 15) {
      pCpu->SetR(static_cast<uint32_t>(reg), value);
      if (pRegisters) pRegisters->Update();
    }
    return;
  }
  if (length >= kAddressCommandMinLength && text[1] == ' ') {
    const char command = text[0];
    if (command != 'D' && command != 'G' && command != 'F') return;
    text[0] = '0';
    text[1] = 'x';
    unsigned address = 0;
    if (std::sscanf(text, "%x", &address) != 1) return;
    if (command == 'D') {
      ShowMemory(address);
    } else if (command == 'G') {
      EnterBreakpoint(address);
    } else {
      EnterFastBreakpoint(address);
    }
    return;
  }
  if (length != 1) return;
  switch (text[0]) {
    case 'C': g_bTrace = g_bTrace ? 0 : 1; break;
    case 'P':
      if (g_pDynarec != nullptr) g_pDynarec->DebugPatch();
      break;
    case 'D':
      if (g_RendererHooks.pToggleDrawRequest != nullptr) *g_RendererHooks.pToggleDrawRequest = 1;
      break;
    default: break;
  }
}

void Sh4Debugger::StepOnce() {
  if (pRegisters) pRegisters->Snapshot();
  pCpu->DebugStep();
  if (--iStepCount == 0) {
    if (g_pArm7 != nullptr && g_pArm7->bRunning) g_pArm7->Step();
    iStepCount = kStepCountStart;
  }
  CentreOn(pCpu->PC);
  uBreakAddress = 0;
  eMode = E_DEBUG_STEP_OVER;
  SetStepOverTitle();
  Update();
}

void Sh4Debugger::OnKey(int32_t key) {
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
        SetTitle("DEBUG Fast Breakpoint");
        eMode = E_DEBUG_FAST_BREAKPOINT;
      } else {
        EnterBreakpoint(kStepBreakAddress);
      }
      break;
    case host::kVkF6:
      if (eMode == E_DEBUG_STEP_OVER) EnterDynarec();
      break;
    case host::kVkF8: {
      if (eMode != E_DEBUG_STEP_OVER) break;
      // Through the page tables: the boot ROM has no RAM pointer.
      const uint32_t pc = pCpu->PC;
      const InstructionForm* form = pCpu->GetInstructionForm(ReadGuestWord(pc));
      const bool delayed = form != nullptr && (form->uFlags & E_FORM_DELAYED) != 0;
      EnterFastBreakpoint(pc + (delayed ? 2 * kInstructionBytes : kInstructionBytes));
      break;
    }
    case host::kVkF10:
      switch (eMode) {
        case E_DEBUG_STEP_OVER: StepOnce(); break;
        case E_DEBUG_BREAKPOINT:
        case E_DEBUG_DYNAREC:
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

void Sh4Debugger::Draw() {
  const uint32_t marked = eMode == E_DEBUG_BACKTRACE ? uBackTraceAddress : pCpu->PC;
  for (int32_t line = 0; line < Lines(); ++line) {
    const uint32_t address = uViewAddress + kInstructionBytes * static_cast<uint32_t>(line);
    char text[kLineSize];
    pDisassembler->Disassemble(GuestRead16(address), text, sizeof text, address);
    char row[kLineSize + 16];
    std::snprintf(row, sizeof row, "%8X %s", address, text);
    PutText(0, line, row, 0, address == marked ? kDebugGreen : 0);
  }
}

void Sh4Debugger::Tick() {
  switch (eMode) {
    case E_DEBUG_BREAKPOINT: TickBreakpoint(); break;
    case E_DEBUG_FAST_BREAKPOINT: TickFastBreakpoint(); break;
    case E_DEBUG_DYNAREC:
      if (g_pDynarec != nullptr) g_pDynarec->RunFrame();
      break;
    default: break;
  }
}

void Sh4Debugger::TickBreakpoint() {
  if (pCpu->PC == uBreakAddress) {
    EnterStepOver();
    Update();
    return;
  }
  const uint32_t status = pCpu->DebugStep();
  if (status == kStepStatusBackTrace || status == kStepStatusNoForm) {
    pCpu->uStatus = kSh4StatusOk;
    EnterBackTrace();
    // With nothing recorded yet the PC itself is the place to show.
    uBackTraceAddress = backTrace.empty() ? pCpu->PC : backTrace.front();
    CentreOn(uBackTraceAddress);
    Update();
    if (!backTrace.empty()) backTrace.pop_front();
  } else if (status == kStepStatusStop) {
    pCpu->uStatus = kSh4StatusOk;
    EnterStepOver();
    Update();
  } else {
    RecordBackTrace(&backTrace, pCpu->PC);
  }
}

bool Sh4Debugger::RunArm7Pass() {
  Arm7Debugger* peer = g_pArm7DebuggerPeer;
  if (peer != nullptr && peer->eMode == E_DEBUG_FAST_BREAKPOINT && peer->uBreakAddress < kSoundRamLimit)
    return RunArm7To(g_pArm7, kArm7TickCycles, peer->uBreakAddress);
  g_pArm7->Run(kArm7TickCycles);
  return false;
}

void Sh4Debugger::StopRun() {
  pCpu->uStatus = kSh4StatusOk;
  RestoreBreakpoint();
  EnterStepOver();
  Update();
}

void Sh4Debugger::TickFastBreakpoint() {
  for (uint32_t pass = 0; pass < kFastBreakpointPasses; ++pass) {
    const uint32_t status = pCpu->RunSlice();
    if (status == kSh4StatusOk) {
      RenewMark();
      if (g_pArm7 != nullptr && g_pArm7->bRunning && RunArm7Pass()) {
        if (g_pArm7DebuggerPeer != nullptr) {
          g_pArm7DebuggerPeer->EnterStepOver();
          g_pArm7DebuggerPeer->Update();
        }
        StopRun();
        return;
      }
      continue;
    }
    if (g_pArm7DebuggerPeer != nullptr) {
      g_pArm7DebuggerPeer->EnterStepOver();
      g_pArm7DebuggerPeer->Update();
    }
    if (status == kStepStatusStop || ReadGuestWord(pCpu->PC) == kBreakMark) {
      StopRun();
      return;
    }
    // A stop elsewhere: shown as the back trace's address.
    pCpu->uStatus = kSh4StatusOk;
    RestoreBreakpoint();
    EnterBackTrace();
    uBackTraceAddress = pCpu->PC;
    CentreOn(uBackTraceAddress);
    Update();
    return;
  }
}
