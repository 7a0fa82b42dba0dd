// One sh4run case: the register state, the memory it starts from and the
// number of instructions to step; and what came out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/case_file/case_file.h"

class Sh4Cpu;

namespace sh4run {

using case_file::MemoryBlock;
using case_file::WriteRecord;

// "R" is the general bank in use under SR and "R_BANK" the other; "FR" the
// floating-point bank in use under FPSCR and "XF" the other.
struct RegisterState {
  std::array<uint32_t, 16> R{};
  std::array<uint32_t, 8> R_BANK{};
  std::array<uint32_t, 16> FR{};
  std::array<uint32_t, 16> XF{};
  uint32_t PC = 0;
  uint32_t GBR = 0;
  uint32_t SR = 0;
  uint32_t SSR = 0;
  uint32_t SPC = 0;
  uint32_t SGR = 0;
  uint32_t VBR = 0;
  uint32_t PR = 0;
  uint32_t DBR = 0;
  uint32_t MACL = 0;
  uint32_t MACH = 0;
  uint32_t FPUL = 0;
  uint32_t FPSCR = 0;
};

using RunCase = case_file::Case<RegisterState>;

struct RunResult : case_file::Result<RegisterState> {
  uint32_t status = 0;  // the one that stopped the run
};

// Owns the CPU and points every page of the six page tables at the sparse
// test area. One runner serves any number of cases, one at a time.
class Runner {
 public:
  Runner();
  ~Runner();

  RunResult Run(const RunCase& run);

 private:
  void Load(const RegisterState& state);
  RegisterState Save();

  std::unique_ptr<Sh4Cpu> cpu_;
};

}  // namespace sh4run
