// sh4bench: one fixed piece of SH-4 guest work (sh4bench_program.S: an
// integer loop, a memory copy and a floating-point kernel) run by the
// interpreter's slices and by the recompiler's frames, on fresh machines.
// Prints emulated SH-4 instructions per host second for each engine and, as
// its last line, the recompiler's speed over the interpreter's.
//
//   sh4bench [program.bin]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "dynarec/dynarec.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kPhase = 0x8C017FFC;
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kDone = 0x600DF00D;

using Clock = std::chrono::steady_clock;

uint32_t Ram32(uint32_t address) {
  uint32_t value;
  std::memcpy(&value, GetRamPointer(address), 4);
  return value;
}

bool Finished(const Sh4Cpu& cpu) { return cpu.bSleeping && Ram32(kPhase) == kDone; }

class Machine {
 public:
  explicit Machine(const std::vector<char>& program) : cpu_(new Sh4Cpu) {
    cpu_->Init();
    g_pSh4Cpu = cpu_.get();
    if (BuildMemoryMap() != 0) {
      std::fprintf(stderr, "sh4bench: cannot build the memory map\n");
      std::exit(1);
    }
    std::memcpy(GetRamPointer(kOrigin), program.data(), program.size());
    cpu_->PC = kOrigin;
  }
  ~Machine() {
    g_Dynarec.Shutdown();
    ShutdownMemory();
    g_pSh4Cpu = nullptr;
  }
  Sh4Cpu& cpu() { return *cpu_; }

 private:
  std::unique_ptr<Sh4Cpu> cpu_;
};

struct Outcome {
  double dSeconds;
  uint32_t uChecksum;
  uint32_t uFloat;
};

Outcome Finish(Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return Outcome{seconds, Ram32(kResults), Ram32(kResults + 4)};
}

// The number of instructions the work takes, one step at a time.
uint64_t CountInstructions(const std::vector<char>& program) {
  Machine machine(program);
  Sh4Cpu& cpu = machine.cpu();
  uint64_t count = 0;
  while (!Finished(cpu)) {
    if (cpu.bSleeping) {
      std::fprintf(stderr, "sh4bench: the program sleeps before its end\n");
      std::exit(1);
    }
    if (cpu.DebugStep() != kSh4StatusOk) {
      std::fprintf(stderr, "sh4bench: stopped at PC %08X\n", cpu.PC);
      std::exit(1);
    }
    ++count;
  }
  return count;
}

Outcome RunInterpreter(const std::vector<char>& program) {
  Machine machine(program);
  Sh4Cpu& cpu = machine.cpu();
  const Clock::time_point start = Clock::now();
  while (!Finished(cpu)) {
    if (cpu.RunSlice() != kSh4StatusOk) {
      std::fprintf(stderr, "sh4bench: the interpreter stopped at PC %08X\n", cpu.PC);
      std::exit(1);
    }
  }
  return Finish(start);
}

Outcome RunRecompiler(const std::vector<char>& program) {
  Machine machine(program);
  if (g_Dynarec.Init(&machine.cpu()) != 0) std::exit(1);
  g_pDynarec = &g_Dynarec;
  const Clock::time_point start = Clock::now();
  for (uint32_t frame = 0; !Finished(machine.cpu()); ++frame) {
    if (frame == 100000) {
      std::fprintf(stderr, "sh4bench: the recompiled program did not finish\n");
      std::exit(1);
    }
    g_Dynarec.RunFrame();
  }
  const Outcome outcome = Finish(start);
  g_pDynarec = nullptr;
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : SH4BENCH_PROGRAM;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (program.empty()) {
    std::fprintf(stderr, "sh4bench: cannot read %s\n", path);
    return 1;
  }

  const uint64_t instructions = CountInstructions(program);
  const Outcome interpreted = RunInterpreter(program);
  const Outcome recompiled = RunRecompiler(program);
  if (interpreted.uChecksum != recompiled.uChecksum || interpreted.uFloat != recompiled.uFloat) {
    std::fprintf(stderr, "sh4bench: the engines disagree on the results\n");
    return 1;
  }

  const double interpreterRate = instructions / interpreted.dSeconds;
  const double recompilerRate = instructions / recompiled.dSeconds;
  std::printf("guest work: %llu SH-4 instructions (integer loop, memory copy, FPU kernel)\n",
              static_cast<unsigned long long>(instructions));
  std::printf("interpreter: %.1f million SH-4 instructions per second (%.3f s)\n", interpreterRate / 1e6,
              interpreted.dSeconds);
  std::printf("recompiler: %.1f million SH-4 instructions per second (%.3f s)\n", recompilerRate / 1e6,
              recompiled.dSeconds);
  std::printf("recompiler/interpreter speed ratio: %.1f\n", recompilerRate / interpreterRate);
  return 0;
}
