/*
 * Steps and runs the SH-4 under the debugger window, with register and memory windows beside it.
 * Create must precede Show, because OnShow uses pCpu to build those windows. Tick drives the
 * running modes: single steps, interpreter slices until a mark, or recompiled frames. A fast
 * breakpoint replaces a halfword of guest code, and each way out of that mode has to put it back.
 * Fast runs also advance the ARM7 and can stop on a breakpoint held by its debugger, in which case
 * both return to step-over mode.
 */
#include "debugger/sh4_debugger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger/arm7_debugger.h"
#include "debugger/debugger_layout.h"
#include "debugger/input_box.h"
#include "debugger/sh4_disassembler.h"
#include "dynarec/dynarec.h"
#include "graphics/renderer_hooks.h"
#include "host/process.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/forms.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"

Sh4Debugger g_Sh4Debugger;
Arm7Debugger* g_pArm7DebuggerPeer = nullptr;

namespace {

constexpr size_t kDisassemblySize = 80;
constexpr uint32_t kInstructionBytes = 2;
// An address command takes at least six hex digits.
constexpr size_t kMinAddressDigits = 6;
constexpr int kRegisterCount = 16;

void InvalidateCode(uint32_t address) {
  // Recompiled code made from the old halfword must go, or a later recompiled run would not follow
  // the change in RAM.
  if (g_pDynarec != nullptr) g_pDynarec->InvalidateRange(address, sizeof(uint16_t));
}

// memcpy keeps the access free of alignment and aliasing trouble on a byte pointer.
void StoreHalfword(uint8_t* host, uint16_t value) { std::memcpy(host, &value, sizeof value); }

uint16_t LoadHalfword(const uint8_t* host) {
  uint16_t value;
  std::memcpy(&value, host, sizeof value);
  return value;
}

}  // namespace

Sh4Debugger::Sh4Debugger() : ListingDebugger(kInstructionBytes, kMinAddressDigits) {}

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
  // The mark goes before the window does, or the guest would later run into it.
  RestoreBreakpoint();
  if (pDisassembler) pDisassembler->Close();
  pDisassembler.reset();
  pRegisters.reset();
  pMemory.reset();
  DebugTextWindow::Close();
}

void Sh4Debugger::OnShow() {
  pRegisters = std::make_unique<Sh4RegistersWindow>();
  pRegisters->Create(pCpu, hInstance, this, "registers", kSh4RegistersPlace.x, kSh4RegistersPlace.y,
                     kSh4RegistersPlace.width, kSh4RegistersPlace.height);
  pRegisters->Show();
  pMemory = std::make_unique<MemoryWindow>();
  pMemory->Create(hInstance, this, "memory", kMemoryPlace.x, kMemoryPlace.y, kMemoryPlace.width,
                  kMemoryPlace.height);
  pMemory->Show();
  // Set after Create, which puts the memory view at its own start address.
  pMemory->SetAddress(kSh4MemoryViewStart);
  EnterStepOver();
  Update();
  Focus();
}

void Sh4Debugger::Refresh() {
  if (pRegisters) pRegisters->Update();
  if (pMemory) pMemory->Update();
}

void Sh4Debugger::ShowMemory(uint32_t address) {
  if (pMemory) pMemory->SetAddress(address);
}

uint32_t Sh4Debugger::ProgramCounter() const { return pCpu->PC; }

void Sh4Debugger::SetStepOverTitle() {
  char title[64];
  std::snprintf(title, sizeof title, "DEBUG StepOver (%d)", static_cast<int>(pCpu->uFrameCycles));
  SetTitle(title);
}

// Does not remove a mark: OnStepKey and StopRun call RestoreBreakpoint before they come here.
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
  // The mode is already set, so with no usable address, such as one in the boot ROM, the run still
  // starts, only without a mark.
  if (address == 0 || address == kNoBreakAddress || GetRamPointer(address) == nullptr) return;
  uBreakAddress = address;
  WriteMark(address);
}

void Sh4Debugger::WriteMark(uint32_t address) {
  uint8_t* host = GetRamPointer(address);
  if (host == nullptr) return;
  // The original must be saved before the mark covers it. EnterFastBreakpoint has restored any
  // earlier mark by now, so the one saved halfword is free.
  uSavedHalfword = LoadHalfword(host);
  StoreHalfword(host, kBreakMark);
  bMarkWritten = true;
  uMarkAddress = address;
  InvalidateCode(address);
}

// The guest may have written over the mark: it is saved anew and written again.
void Sh4Debugger::RenewMark() {
  // Saving the guest's new halfword means that RestoreBreakpoint later puts back the new code and
  // not the code it replaced.
  if (!bMarkWritten) return;
  uint8_t* host = GetRamPointer(uMarkAddress);
  if (host == nullptr || LoadHalfword(host) == kBreakMark) return;
  uSavedHalfword = LoadHalfword(host);
  StoreHalfword(host, kBreakMark);
  InvalidateCode(uMarkAddress);
}

void Sh4Debugger::RestoreBreakpoint() {
  // Makes repeated calls harmless: only the first one after WriteMark writes to RAM.
  if (!bMarkWritten) return;
  bMarkWritten = false;
  if (uint8_t* host = GetRamPointer(uMarkAddress)) {
    StoreHalfword(host, uSavedHalfword);
    InvalidateCode(uMarkAddress);
  }
}

void Sh4Debugger::EnterDynarec() {
  SetTitle("DYNAREC");
  eMode = E_DEBUG_DYNAREC;
}

bool Sh4Debugger::RunArgument(char letter, const char* argument) {
  if (letter != 'R') return false;
  // "R n value": n in decimal, 0 to 15; the value in hex.
  char number[kInputBoxBufferSize];
  std::snprintf(number, sizeof number, "%s", argument);
  char* value = std::strchr(number, ' ');
  // Splits the copy at the first blank: "3 ff" becomes register "3" and value "ff".
  if (value != nullptr) *value++ = '\0';
  const bool decimal = number[0] != '\0' && std::strspn(number, "0123456789") == std::strlen(number);
  // Two digits at most keep atoi in range; "16" gets through here and is refused by the register
  // check below.
  const int reg = decimal && std::strlen(number) <= 2 ? std::atoi(number) : -1;
  uint32_t word = 0;
  if (reg < 0 || reg >= kRegisterCount) {
    Complain("bad register", number);
  } else if (value == nullptr || *value == '\0') {
    Complain("no value", argument);
  } else if (!ParseHexNumber(value, &word)) {
    Complain("bad value", value);
  } else {
    pCpu->SetR(static_cast<uint32_t>(reg), word);
    if (pRegisters) pRegisters->Update();
  }
  // True even after a complaint, since the letter was known; false would let ExecuteCommand
  // replace the title with "unknown command".
  return true;
}

void Sh4Debugger::RunAddress(char letter, uint32_t address) {
  if (letter == 'D') {
    ShowMemory(address);
  } else if (letter == 'G') {
    EnterBreakpoint(address);
  } else {
    EnterFastBreakpoint(address);
  }
}

bool Sh4Debugger::RunLetter(char letter) {
  switch (letter) {
    case 'C': g_bTrace = g_bTrace ? 0 : 1; return true;
    case 'P':
      if (g_pDynarec != nullptr) g_pDynarec->DebugPatch();
      return true;
    case 'D':
      if (g_RendererHooks.pToggleDrawRequest != nullptr) *g_RendererHooks.pToggleDrawRequest = 1;
      return true;
    default: return false;
  }
}

void Sh4Debugger::StepOnce() {
  // Taken before the step, so the red registers are the ones this step changed.
  if (pRegisters) pRegisters->Snapshot();
  pCpu->DebugStep();
  // The ARM7 moves once on every sixteenth SH-4 step, and only while it is running.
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

void Sh4Debugger::OnModeKey(int32_t key) {
  if (eMode != E_DEBUG_STEP_OVER) return;
  if (key == host::kVkF6) {
    EnterDynarec();
  } else if (key == host::kVkF8) {
    // Through the page tables: the boot ROM has no RAM pointer.
    const uint32_t pc = pCpu->PC;
    const InstructionForm* form = pCpu->GetInstructionForm(ReadGuestWord(pc));
    const bool delayed = form != nullptr && (form->uFlags & E_FORM_DELAYED) != 0;
    // The mark goes on the next instruction, so a called routine runs at full speed until it
    // returns. A delayed branch at 0x8C010000 puts it at 0x8C010004, past the delay slot; other
    // instructions at 0x8C010002. An opcode without a form counts as not delayed.
    EnterFastBreakpoint(pc + (delayed ? 2 * kInstructionBytes : kInstructionBytes));
  }
}

void Sh4Debugger::FormatLine(uint32_t address, char* text, size_t size) {
  char instruction[kDisassemblySize];
  pDisassembler->Disassemble(GuestRead16(address), instruction, sizeof instruction, address);
  std::snprintf(text, size, "%8X %s", address, instruction);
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

uint32_t Sh4Debugger::StepForBreakpoint() { return pCpu->DebugStep(); }

void Sh4Debugger::AcknowledgeStop() { pCpu->uStatus = kSh4StatusOk; }

// True only when the ARM7 reached its debugger's fast breakpoint. The caller must have checked
// that g_pArm7 exists and is running.
bool Sh4Debugger::RunArm7Pass() {
  Arm7Debugger* peer = g_pArm7DebuggerPeer;
  // The limit also rules out kNoBreakAddress, so a peer run without an address takes the ordinary
  // path.
  if (peer != nullptr && peer->eMode == E_DEBUG_FAST_BREAKPOINT && peer->uBreakAddress < kSoundRamLimit)
    return RunArm7To(g_pArm7, kArm7TickCycles, peer->uBreakAddress);
  g_pArm7->Run(kArm7TickCycles);
  return false;
}

void Sh4Debugger::StopRun() {
  // Clears the stop, then takes the mark out before Update so that the listing shows the guest's
  // own instruction.
  pCpu->uStatus = kSh4StatusOk;
  RestoreBreakpoint();
  EnterStepOver();
  Update();
}

void Sh4Debugger::TickFastBreakpoint() {
  // Bounds the work of one Tick. When the passes run out the mode is unchanged, and the next Tick
  // carries on.
  for (uint32_t pass = 0; pass < kFastBreakpointPasses; ++pass) {
    // A caught termination signal hands control back to the program's loop.
    if (host::CaughtTerminationSignal() != 0) return;
    const uint32_t status = pCpu->RunSlice();
    if (status == kSh4StatusOk) {
      // Done after each good slice, as the guest may have loaded new code over the mark during it.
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
    // Any SH-4 stop also ends the ARM7 debugger's run, so that both show where they stand.
    if (g_pArm7DebuggerPeer != nullptr) {
      g_pArm7DebuggerPeer->EnterStepOver();
      g_pArm7DebuggerPeer->Update();
    }
    // The mark has no instruction form, so reaching it ends the slice with a status other than OK.
    // The PC's halfword tells it from other failures, which is why this test must come before the
    // mark is removed.
    if (status == kStepStatusStop || ReadGuestWord(pCpu->PC) == kBreakMark) {
      StopRun();
      return;
    }
    // A stop elsewhere: shown as the back trace's address.
    pCpu->uStatus = kSh4StatusOk;
    // Removed before ShowBackTrace repaints, so the listing does not show the mark as code.
    RestoreBreakpoint();
    EnterBackTrace();
    ShowBackTrace(pCpu->PC);
    return;
  }
}
