// What the two debuggers share: their modes, the back trace and the ARM7
// run that stops at an address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class Arm7Cpu;

enum DebugMode : uint32_t {
  E_DEBUG_STEP_OVER = 0,        // single steps on F10
  E_DEBUG_BREAKPOINT = 1,       // single steps until the address, recording the back trace
  E_DEBUG_BACKTRACE = 2,        // shows one recorded address
  E_DEBUG_FAST_BREAKPOINT = 3,  // interpreter slices until the mark
  E_DEBUG_DYNAREC = 4,          // recompiled frames (SH-4 only)
};

// The SH-4 breakpoint mark: an opcode without an instruction form.
constexpr uint16_t kBreakMark = 0x004B;
// F5's breakpoint: no instruction lies at an odd address, so the run goes on
// until a step stops it.
constexpr uint32_t kStepBreakAddress = 0x23;
constexpr uint32_t kNoBreakAddress = 0xFFFFFFFF;
constexpr uint32_t kSoundRamLimit = 0x200000;
constexpr uint32_t kArm7TickCycles = 125;
constexpr uint32_t kFastBreakpointPasses = 2000;
constexpr int32_t kStepCountStart = 16;  // SH-4 single steps per ARM7 step
constexpr size_t kBackTraceLength = 10;

// Step results that end a breakpoint run: 2 stops it where it is, 1 and 3
// (no instruction form) show the back trace.
constexpr uint32_t kStepStatusBackTrace = 1;
constexpr uint32_t kStepStatusStop = 2;
constexpr uint32_t kStepStatusNoForm = 3;

// Program counters, newest first, at most kBackTraceLength.
using BackTrace = std::deque<uint32_t>;
void RecordBackTrace(BackTrace* trace, uint32_t address);

// Runs the ARM7 as Arm7Cpu::Run does (the same budget, cap and FIQ at the
// end) but stops between instructions when uPC reaches `address`; true then.
bool RunArm7To(Arm7Cpu* cpu, uint32_t cycles, uint32_t address);
