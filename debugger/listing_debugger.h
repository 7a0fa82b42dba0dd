// What the SH-4 and ARM7 debuggers share: the listing around the current
// instruction, scrolled a fixed number of bytes a line, the back trace and
// its key, the breakpoint run that records it, and the command line. Each
// CPU adds its own stepping, modes and commands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debugger/debug_modes.h"
#include "debugger/debug_text_window.h"

class ListingDebugger : public DebugTextWindow {
 public:
  void Draw() override;
  void Scroll(int32_t lines) override;
  // Enter reads a command, 'B' walks the back trace, F5 starts a breakpoint
  // run (with Ctrl a fast one) and F10 steps or ends a run; other keys are
  // the CPU's own (OnModeKey).
  void OnKey(int32_t key, bool control) override;

  virtual void EnterStepOver() = 0;
  virtual void EnterBreakpoint(uint32_t address) = 0;
  virtual void EnterFastBreakpoint(uint32_t address) = 0;
  // Puts back what a fast breakpoint wrote into guest code.
  virtual void RestoreBreakpoint() = 0;
  void EnterBackTrace();
  // A command line: an empty one does nothing; one the debugger cannot take
  // does nothing but name the fault in the title ("bad address: zz").
  void ExecuteCommand(const char* text);

  uint32_t uViewAddress = 0;  // first listed line
  uint32_t eMode = E_DEBUG_STEP_OVER;
  BackTrace backTrace;
  uint32_t uBackTraceAddress = 0;  // marked in back-trace mode
  uint32_t uBreakAddress = 0;  // where a breakpoint run stops

 protected:
  // `minAddressDigits`: the SH-4's address commands take at least six digits,
  // the ARM7's one (sound RAM addresses are short).
  ListingDebugger(uint32_t lineBytes, size_t minAddressDigits);

  void CentreOn(uint32_t address);
  // Shows `address` as the back trace's, centred, and repaints.
  void ShowBackTrace(uint32_t address);
  // One step of a breakpoint run: stops on the address, on a step's stop
  // status or at a step the back trace shows; otherwise records the PC.
  void TickBreakpoint();
  // The title names what went wrong with a command.
  void Complain(const char* what, const char* text);

  // Each CPU's own, as they step, stop and break differently: the SH-4's
  // interpreter leaves a stop status to clear and its breakpoints mark RAM,
  // the ARM7 steps only while it runs and compares uPC (its core would run a
  // mark as an instruction).
  virtual uint32_t ProgramCounter() const = 0;
  // The listing line of the instruction at `address`.
  virtual void FormatLine(uint32_t address, char* text, size_t size) = 0;
  virtual void OnModeKey(int32_t key);
  // F10 in step-over mode: one step, shown.
  virtual void StepOnce() = 0;
  // One step for the breakpoint run, and the acknowledgement of a stop.
  virtual uint32_t StepForBreakpoint() = 0;
  virtual void AcknowledgeStop() {}
  // A one-letter command; false when there is none by that letter.
  virtual bool RunLetter(char letter) = 0;
  // D, G or F with its address.
  virtual void RunAddress(char letter, uint32_t address) = 0;
  // A command other than D/G/F with its argument as typed; false when there
  // is none by that letter.
  virtual bool RunArgument(char letter, const char* argument);

 private:
  void OnStepKey();

  const uint32_t uLineBytes_;
  const size_t uMinAddressDigits_;
};

// A hexadecimal number of one to eight digits and nothing else.
bool ParseHexNumber(const char* text, uint32_t* value);
