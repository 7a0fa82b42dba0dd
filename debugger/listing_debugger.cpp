/*
 * Lists instructions around an address and turns keys and typed commands into mode changes,
 * leaving the stepping to each CPU's overrides. Breakpoint runs advance one step per
 * TickBreakpoint call and record the PC after each ordinary step. When a step fails, the newest
 * recorded address is shown and B walks to older ones. eMode decides what a key does and which
 * address Draw marks, so the Enter functions must keep it in line with the run.
 */
#include "debugger/listing_debugger.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/address_space.h"
#include "debugger/debugger_layout.h"
#include "debugger/input_box.h"

namespace {

constexpr size_t kLineSize = 96;
constexpr size_t kMaxHexDigits = 8;

}  // namespace

bool ParseHexNumber(const char* text, uint32_t* value) {
  const size_t length = std::strlen(text);
  // Eight hex digits fill 32 bits, so the shift below cannot lose any.
  if (length == 0 || length > kMaxHexDigits) return false;
  uint32_t number = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    const char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 1 << 4 | 15 = 31. On
    // failure *value keeps its old contents.
    number = number << 4 | static_cast<uint32_t>(ch <= '9' ? ch - '0' : ch - 'a' + 10);
  }
  *value = number;
  return true;
}

ListingDebugger::ListingDebugger(uint32_t lineBytes, size_t minAddressDigits)
    : uLineBytes_(lineBytes), uMinAddressDigits_(minAddressDigits) {}

// The listing stops at both ends of the address space: its first line goes
// no lower than 0 and no higher than the last line of the space.
void ListingDebugger::Scroll(int32_t lines) {
  // Signed 64-bit arithmetic lets the clamp see a result below zero: from address 4, sixteen
  // 2-byte lines up give -28, which becomes 0.
  const int64_t wanted = int64_t{uViewAddress} + int64_t{lines} * uLineBytes_;
  uViewAddress = static_cast<uint32_t>(
      std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(kGuestSpaceSize - uLineBytes_)));
}

void ListingDebugger::CentreOn(uint32_t address) {
  // Half the window's lines go above the address: with 16 lines of 2 bytes the view is to start 16
  // bytes before it.
  uViewAddress = SubtractWithinSpace(address, uint64_t{uLineBytes_} * static_cast<uint32_t>(Lines() / 2));
}

void ListingDebugger::Draw() {
  // In back-trace mode the highlight follows the recorded address, since the PC has already gone
  // elsewhere or stopped.
  const uint32_t marked = eMode == E_DEBUG_BACKTRACE ? uBackTraceAddress : ProgramCounter();
  for (int32_t line = 0; line < Lines(); ++line) {
    const uint64_t next = uViewAddress + uint64_t{uLineBytes_} * static_cast<uint32_t>(line);
    if (next >= kGuestSpaceSize) break;  // lines past the end stay empty
    const uint32_t address = static_cast<uint32_t>(next);
    char text[kLineSize];
    FormatLine(address, text, sizeof text);
    PutText(0, line, text, 0, address == marked ? kDebugGreen : 0);
  }
}

void ListingDebugger::EnterBackTrace() {
  SetTitle("DEBUG BackTrace");
  eMode = E_DEBUG_BACKTRACE;
}

void ListingDebugger::ShowBackTrace(uint32_t address) {
  uBackTraceAddress = address;
  CentreOn(address);
  Update();
}

void ListingDebugger::OnKey(int32_t key, bool control) {
  switch (key) {
    case host::kVkReturn: {
      char text[kInputBoxBufferSize];
      if (InputBox(hInstance, this, text, "edit text", kInputBoxPlace.x, kInputBoxPlace.y, kInputBoxPlace.width,
                   kInputBoxPlace.height))
        ExecuteCommand(text);
      break;
    }
    case 'B':
      if (eMode != E_DEBUG_BACKTRACE || backTrace.empty()) break;
      ShowBackTrace(backTrace.front());
      // Removing the shown entry makes the next B show the next older one; once the list is empty,
      // B does nothing.
      backTrace.pop_front();
      break;
    case host::kVkF5:
      if (eMode != E_DEBUG_STEP_OVER) break;
      if (control) {
        EnterFastBreakpoint(0);  // no mark: the run goes on until F10
      } else {
        EnterBreakpoint(kStepBreakAddress);
      }
      break;
    case host::kVkF10: OnStepKey(); break;
    default: OnModeKey(key); break;
  }
}

void ListingDebugger::OnStepKey() {
  switch (eMode) {
    case E_DEBUG_STEP_OVER: StepOnce(); break;
    case E_DEBUG_FAST_BREAKPOINT:
      RestoreBreakpoint();
      EnterStepOver();
      Update();
      break;
    case E_DEBUG_BREAKPOINT:
    case E_DEBUG_DYNAREC:
      EnterStepOver();
      Update();
      break;
    default: break;  // the back trace stays until B or a command
  }
}

void ListingDebugger::OnModeKey(int32_t) {}

void ListingDebugger::TickBreakpoint() {
  // Tested before stepping, so a run started on its own break address ends without executing
  // anything.
  if (ProgramCounter() == uBreakAddress) {
    EnterStepOver();
    Update();
    return;
  }
  const uint32_t status = StepForBreakpoint();
  if (status == kStepStatusBackTrace || status == kStepStatusNoForm) {
    AcknowledgeStop();
    EnterBackTrace();
    // With nothing recorded yet the PC itself is the place to show.
    ShowBackTrace(backTrace.empty() ? ProgramCounter() : backTrace.front());
    // The entry is already on screen, so B should continue with the one before it.
    if (!backTrace.empty()) backTrace.pop_front();
  } else if (status == kStepStatusStop) {
    AcknowledgeStop();
    EnterStepOver();
    Update();
  } else {
    // Recorded after the step, so the newest entry is where the next step begins. If that step
    // fails, its own address is the one shown.
    RecordBackTrace(&backTrace, ProgramCounter());
  }
}

void ListingDebugger::Complain(const char* what, const char* text) {
  char title[kInputBoxBufferSize + 32];
  std::snprintf(title, sizeof title, "%s: %s", what, text);
  SetTitle(title);
}

bool ListingDebugger::RunArgument(char, const char*) { return false; }

void ListingDebugger::ExecuteCommand(const char* input) {
  char text[kInputBoxBufferSize];
  // The upper-cased copy is for parsing; the input is kept as typed for messages and for
  // RunArgument.
  std::snprintf(text, sizeof text, "%s", input);
  if (text[0] == '\0') return;
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  const char letter = text[0];
  const bool addressCommand = letter == 'D' || letter == 'G' || letter == 'F';
  if (text[1] == '\0') {
    // RunLetter is asked first because a letter can also be a command without an address, as D is
    // on the SH-4.
    if (!RunLetter(letter)) Complain(addressCommand ? "no address" : "unknown command", input);
    return;
  }
  if (text[1] != ' ') {
    Complain("unknown command", input);
    return;
  }
  // Upper-casing keeps positions, so offset 2 is the argument in both strings: "g 8c010000" gives
  // G and "8C010000".
  const char* argument = text + 2;
  if (!addressCommand) {
    if (!RunArgument(letter, input + 2)) Complain("unknown command", input);
    return;
  }
  // With a six-digit minimum, "g 8c01" is a bad address although it parses. A trailing blank is
  // refused too, as it is no hex digit.
  uint32_t address = 0;
  if (*argument == '\0') {
    Complain("no address", input);
  } else if (std::strlen(argument) < uMinAddressDigits_ || !ParseHexNumber(argument, &address)) {
    Complain("bad address", input + 2);
  } else {
    RunAddress(letter, address);
  }
}
