// One arm7run case: the registers of every mode, the memory the processor
// sees and the number of instructions to step; and what came out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/case_file/case_file.h"

class Arm7Cpu;

namespace arm7run {

using case_file::MemoryBlock;
using case_file::WriteRecord;

// "R" holds User and System mode's R0-R15 (R[15]: the next instruction's
// address); the other modes' own registers are in their arrays. "SPSR" is
// FIQ, Supervisor, Abort, IRQ, Undefined.
struct RegisterState {
  std::array<uint32_t, 16> R{};
  std::array<uint32_t, 7> R_fiq{};  // R8-R14
  std::array<uint32_t, 2> R_svc{};  // R13, R14
  std::array<uint32_t, 2> R_abt{};
  std::array<uint32_t, 2> R_irq{};
  std::array<uint32_t, 2> R_und{};
  std::array<uint32_t, 5> SPSR{};
  uint32_t CPSR = 0x1F;
};

// The memory behind the processor: a sparse byte map (unlisted bytes read
// 0), or the machine's own map over a 2 MB sound RAM.
enum class MapKind { kSparse, kSound };

struct RunCase : case_file::Case<RegisterState> {
  MapKind map = MapKind::kSparse;
};

struct RunResult : case_file::Result<RegisterState> {
  uint64_t cycles = 0;
};

// The CPU modes a case may start in.
bool IsValidMode(uint32_t mode);

// Owns the processor; one runner serves any number of cases, one at a time.
class Runner {
 public:
  Runner();
  ~Runner();

  RunResult Run(const RunCase& run);

 private:
  std::unique_ptr<Arm7Cpu> cpu_;
};

}  // namespace arm7run
