// sh4bench: fixed pieces of SH-4 guest work (sh4bench_kernels.inc: an
// integer loop, a memory copy, a floating-point kernel and a vertex
// transform), each run on its
// own by the interpreter's slices and by the recompiler's frames on fresh
// machines. Prints per kernel emulated SH-4 instructions per host second
// for each engine and their ratio; when qemu-sh4 is installed, also its
// rate on the same kernels (a Linux user-mode build of them, start-up
// subtracted, best of three runs; not the vertex transform, whose FSRRA,
// FTRV and FIPR qemu 7.2 does not run in single precision). The last line is the recompiler's speed
// over the interpreter's on the whole work.
//
//   sh4bench [program.bin]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dynarec/dynarec.h"
#include "host/process.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/recompiler_links.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kKernelParam = 0x8C017FF0;
constexpr uint32_t kRoundsParam = 0x8C017FF4;
constexpr uint32_t kPhase = 0x8C017FFC;
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kDone = 0x600DF00D;
constexpr int kQemuTries = 3;

struct Kernel {
  const char* name;
  uint32_t index;  // in bench_kernels
  uint32_t rounds;
  bool qemu;  // qemu-sh4 runs it
};

// The qemu build runs its kernels for the same rounds (ROUNDS there).
constexpr Kernel kKernels[] = {
    {"integer loop", 0, 4000, true},
    {"memory copy", 1, 4000, true},
    {"FPU kernel", 2, 4000, true},
    {"vertex transform", 3, 1000, false},
};

using Clock = std::chrono::steady_clock;

uint32_t Ram32(uint32_t address) {
  uint32_t value;
  std::memcpy(&value, GetRamPointer(address), 4);
  return value;
}

void SetRam32(uint32_t address, uint32_t value) { std::memcpy(GetRamPointer(address), &value, 4); }

bool Finished(const Sh4Cpu& cpu) { return cpu.bSleeping && Ram32(kPhase) == kDone; }

class Machine {
 public:
  Machine(const std::vector<char>& program, const Kernel& kernel) : cpu_(new Sh4Cpu) {
    cpu_->Init();
    g_pSh4Cpu = cpu_.get();
    if (BuildMemoryMap() != 0) {
      std::fprintf(stderr, "sh4bench: cannot build the memory map\n");
      std::exit(1);
    }
    std::memcpy(GetRamPointer(kOrigin), program.data(), program.size());
    SetRam32(kKernelParam, kernel.index);
    SetRam32(kRoundsParam, kernel.rounds);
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
uint64_t CountInstructions(const std::vector<char>& program, const Kernel& kernel) {
  Machine machine(program, kernel);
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

Outcome RunInterpreter(const std::vector<char>& program, const Kernel& kernel) {
  Machine machine(program, kernel);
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

Outcome RunRecompiler(const std::vector<char>& program, const Kernel& kernel) {
  Machine machine(program, kernel);
  if (g_Dynarec.Init(&machine.cpu()) != 0) std::exit(1);
  g_pDynarec = &g_Dynarec;
  g_RecompilerLinks = DynarecLinks();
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
  g_RecompilerLinks = StandInRecompilerLinks();
  return outcome;
}

// The best of kQemuTries runs of the qemu build, in seconds; negative when
// a run fails.
double TimeQemu(const std::string& kernel, bool zeroRounds) {
  double best = -1;
  for (int attempt = 0; attempt < kQemuTries; ++attempt) {
    std::vector<std::string> argv = {"/usr/bin/timeout", "300", SH4BENCH_QEMU, SH4BENCH_QEMU_PROGRAM, kernel};
    if (zeroRounds) argv.push_back("zero");
    const Clock::time_point start = Clock::now();
    if (host::RunProgram(argv) != 0) return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

bool HaveQemu() {
  return std::string(SH4BENCH_QEMU).size() > 0 && std::filesystem::exists(SH4BENCH_QEMU) &&
         std::filesystem::exists(SH4BENCH_QEMU_PROGRAM);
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
  const bool qemu = HaveQemu();

  uint64_t allInstructions = 0;
  double allInterpreted = 0;
  double allRecompiled = 0;
  for (const Kernel& kernel : kKernels) {
    const uint64_t instructions = CountInstructions(program, kernel);
    const Outcome interpreted = RunInterpreter(program, kernel);
    const Outcome recompiled = RunRecompiler(program, kernel);
    if (interpreted.uChecksum != recompiled.uChecksum || interpreted.uFloat != recompiled.uFloat) {
      std::fprintf(stderr, "sh4bench: the engines disagree on the results of the %s\n", kernel.name);
      return 1;
    }
    allInstructions += instructions;
    allInterpreted += interpreted.dSeconds;
    allRecompiled += recompiled.dSeconds;
    const double interpreterRate = instructions / interpreted.dSeconds;
    const double recompilerRate = instructions / recompiled.dSeconds;
    std::printf("%s: %llu SH-4 instructions\n", kernel.name, static_cast<unsigned long long>(instructions));
    std::printf("  interpreter: %.1f million/s, recompiler: %.1f million/s, recompiler/interpreter: %.2f\n",
                interpreterRate / 1e6, recompilerRate / 1e6, recompilerRate / interpreterRate);
    if (qemu && kernel.qemu) {
      const std::string number = std::to_string(kernel.index);
      const double full = TimeQemu(number, false);
      const double startUp = TimeQemu(number, true);
      if (full < 0 || startUp < 0 || full <= startUp) {
        std::printf("  qemu-sh4: failed\n");
      } else {
        const double qemuRate = instructions / (full - startUp);
        std::printf("  qemu-sh4: %.1f million/s, recompiler/qemu: %.2f\n", qemuRate / 1e6,
                    recompilerRate / qemuRate);
      }
    }
  }
  std::printf("interpreter: %.1f million SH-4 instructions per second (%.3f s)\n",
              allInstructions / allInterpreted / 1e6, allInterpreted);
  std::printf("recompiler: %.1f million SH-4 instructions per second (%.3f s)\n",
              allInstructions / allRecompiled / 1e6, allRecompiled);
  std::printf("recompiler/interpreter speed ratio: %.1f\n", allInterpreted / allRecompiled);
  return 0;
}
