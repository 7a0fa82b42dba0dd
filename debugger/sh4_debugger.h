// The SH-4 debugger: a code listing around the PC with a register and a
// memory view, one-line commands, and the five modes it runs the CPU in.
// Nothing in the programs opens it; a developer's driver does.
#pragma once

#include <memory>

#include "debugger/listing_debugger.h"
#include "debugger/memory_window.h"
#include "debugger/sh4_registers_window.h"

class Sh4Cpu;
class Sh4Disassembler;
class Arm7Debugger;

constexpr uint32_t kSh4MemoryViewStart = 0x8CFFFFCC;

class Sh4Debugger : public ListingDebugger {
 public:
  Sh4Debugger();
  ~Sh4Debugger() override;
  void Close() override;  // restores an outstanding mark first
  void OnShow() override;
  void Refresh() override;
  void Tick() override;

  uint32_t Create(Sh4Cpu* cpu, void* instance, void* parent, const char* name, int x, int y, int width,
                  int height);
  void ShowMemory(uint32_t address);
  void EnterStepOver() override;
  void EnterBreakpoint(uint32_t address) override;
  // Marks `address` in system RAM; an address without RAM gets no mark.
  void EnterFastBreakpoint(uint32_t address) override;
  void RestoreBreakpoint() override;
  void EnterDynarec();

  std::unique_ptr<Sh4Disassembler> pDisassembler;
  Sh4Cpu* pCpu = nullptr;
  std::unique_ptr<Sh4RegistersWindow> pRegisters;
  std::unique_ptr<MemoryWindow> pMemory;
  int32_t iStepCount = kStepCountStart;
  uint16_t uSavedHalfword = 0;  // the guest halfword under the mark
  // The mark written into guest RAM and not yet restored, and where.
  bool bMarkWritten = false;
  uint32_t uMarkAddress = 0;

 protected:
  uint32_t ProgramCounter() const override;
  void FormatLine(uint32_t address, char* text, size_t size) override;
  void OnModeKey(int32_t key) override;  // F6 and F8
  void StepOnce() override;
  uint32_t StepForBreakpoint() override;
  void AcknowledgeStop() override;
  bool RunLetter(char letter) override;
  void RunAddress(char letter, uint32_t address) override;
  bool RunArgument(char letter, const char* argument) override;

 private:
  void SetStepOverTitle();
  void WriteMark(uint32_t address);
  void RenewMark();
  // One pass's ARM7 run; true when it reached the ARM7 debugger's breakpoint.
  bool RunArm7Pass();
  void StopRun();
  void TickFastBreakpoint();
};

extern Sh4Debugger g_Sh4Debugger;
// The ARM7 debugger this one refreshes and whose breakpoint its runs honour;
// null when unset.
extern Arm7Debugger* g_pArm7DebuggerPeer;
