// The ARM7 debugger: a listing of the sound CPU's code (4 bytes a line, in
// Thumb state too) with its registers, commands and modes. Its breakpoints
// compare uPC between instructions: sound RAM is never patched.
#pragma once

#include <memory>

#include "debugger/arm7_registers_window.h"
#include "debugger/debug_modes.h"
#include "debugger/debug_text_window.h"

class Arm7Cpu;
class Sh4Debugger;

class Arm7Debugger : public DebugTextWindow {
 public:
  ~Arm7Debugger() override;
  void Close() override;
  void Draw() override;
  void Scroll(int32_t lines) override;
  void OnShow() override;
  void Refresh() override;
  void OnKey(int32_t key) override;
  void Tick() override;

  uint32_t Create(Arm7Cpu* cpu, void* instance, void* parent, const char* name, int x, int y, int width,
                  int height);
  void EnterStepOver();
  // The SH-4 peer single-steps alongside.
  void EnterBreakpoint(uint32_t address);
  // A break below sound RAM's end; from 0x200000 up none. The SH-4 peer
  // runs fast without a mark.
  void EnterFastBreakpoint(uint32_t address);
  // No mark is ever written, so there is nothing to put back.
  void RestoreBreakpoint();
  void EnterBackTrace();
  void ExecuteCommand(const char* text);

  uint32_t uViewAddress = 0;  // first listed line
  Arm7Cpu* pCpu = nullptr;
  std::unique_ptr<Arm7RegistersWindow> pRegisters;
  uint32_t eMode = E_DEBUG_STEP_OVER;
  BackTrace backTrace;
  uint32_t uBackTraceAddress = 0;
  uint32_t uBreakAddress = kNoBreakAddress;
  uint16_t uSavedHalfword = 0;  // kept for the layout; the breakpoint writes no mark

 private:
  void CentreOn(uint32_t address);
  void TickBreakpoint();
  void TickFastBreakpoint();
};

extern Arm7Debugger g_Arm7Debugger;
// The SH-4 debugger this one drives and shows sound RAM in; null when unset.
extern Sh4Debugger* g_pSh4DebuggerPeer;
