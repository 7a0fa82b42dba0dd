// The ARM7 debugger: a listing of the sound CPU's code (4 bytes a line, in
// Thumb state too) with its registers, commands and modes. Its breakpoints
// compare uPC between instructions: sound RAM is never patched.
#pragma once

#include <memory>

#include "debugger/arm7_registers_window.h"
#include "debugger/listing_debugger.h"

class Arm7Cpu;
class Sh4Debugger;

class Arm7Debugger : public ListingDebugger {
 public:
  Arm7Debugger();
  ~Arm7Debugger() override;
  void Close() override;
  void OnShow() override;
  void Refresh() override;
  void Tick() override;

  uint32_t Create(Arm7Cpu* cpu, void* instance, void* parent, const char* name, int x, int y, int width,
                  int height);
  void EnterStepOver() override;
  // The SH-4 peer single-steps alongside.
  void EnterBreakpoint(uint32_t address) override;
  // A break below sound RAM's end; from 0x200000 up none. The SH-4 peer
  // runs fast without a mark.
  void EnterFastBreakpoint(uint32_t address) override;
  // No mark is ever written, so there is nothing to put back.
  void RestoreBreakpoint() override;

  Arm7Cpu* pCpu = nullptr;
  std::unique_ptr<Arm7RegistersWindow> pRegisters;
  uint16_t uSavedHalfword = 0;  // kept for the layout; the breakpoint writes no mark

 protected:
  uint32_t ProgramCounter() const override;
  void FormatLine(uint32_t address, char* text, size_t size) override;
  void StepOnce() override;
  uint32_t StepForBreakpoint() override;
  bool RunLetter(char letter) override;
  void RunAddress(char letter, uint32_t address) override;

 private:
  void TickFastBreakpoint();
};

extern Arm7Debugger g_Arm7Debugger;
// The SH-4 debugger this one drives and shows sound RAM in; null when unset.
extern Sh4Debugger* g_pSh4DebuggerPeer;
