// arm7bench: a driver-like loop (block loads and stores, arithmetic, a
// compare and branches; arm7bench_program.S) in ARM and in Thumb state, run
// through Run(125) as the event tick does. Prints guest instructions per
// host second for each state and, last, what the ARM7 costs an emulated
// frame: g_uCyclesPerFrame / 2,000 event ticks of Run(125), as a share of a
// 60 Hz frame's host time (the mean of the two states).
//
//   arm7bench [program.bin]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/arm7/arm7_memory.h"

namespace {

constexpr uint32_t kArmPerIteration = 10;
constexpr uint32_t kThumbPerIteration = 11;
constexpr uint32_t kRunsPerState = 400000;
constexpr uint32_t kCyclesPerRun = 125;
constexpr uint32_t kEventTickCycles = 2000;

using Clock = std::chrono::steady_clock;

struct Figure {
  double instructionsPerSecond;
  double secondsPerRun;
};

Figure Measure(Arm7Cpu& cpu, std::vector<uint8_t>& ram, const std::vector<uint8_t>& program, bool thumb) {
  std::fill(ram.begin(), ram.end(), 0);
  std::memcpy(ram.data(), program.data(), program.size());
  cpu.Reset();
  Arm7Registers& r = g_Arm7Regs;
  if (thumb) {
    uint32_t entry;
    std::memcpy(&entry, ram.data() + 4, 4);
    r.bArmState = 0;
    cpu.PackCpsr();
    cpu.BranchTo(entry);
  }
  const Clock::time_point start = Clock::now();
  for (uint32_t run = 0; run < kRunsPerState; ++run) cpu.Run(kCyclesPerRun);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double iterations = thumb ? r.R[7] : r.R[11];
  const double instructions = iterations * (thumb ? kThumbPerIteration : kArmPerIteration);
  return {instructions / seconds, seconds / kRunsPerState};
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : ARM7BENCH_PROGRAM;
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> program((std::istreambuf_iterator<char>(file)), {});
  if (program.size() < 8 || program.size() > kArm7SoundRamSize) {
    std::fprintf(stderr, "arm7bench: cannot read %s\n", path);
    return 1;
  }
  std::vector<uint8_t> ram(kArm7SoundRamSize);
  g_pSoundRam = ram.data();
  Arm7Cpu cpu;
  cpu.Init();
  g_pArm7 = &cpu;

  const Figure arm = Measure(cpu, ram, program, false);
  const Figure thumb = Measure(cpu, ram, program, true);
  std::printf("ARM state:   %.1f million guest instructions per host second\n", arm.instructionsPerSecond / 1e6);
  std::printf("Thumb state: %.1f million guest instructions per host second\n", thumb.instructionsPerSecond / 1e6);
  const double runsPerFrame = static_cast<double>(g_uCyclesPerFrame) / kEventTickCycles;
  const double secondsPerFrame = runsPerFrame * (arm.secondsPerRun + thumb.secondsPerRun) / 2;
  std::printf("ARM7 cost per emulated frame: %.2f %% of a 60 Hz frame\n", secondsPerFrame * 60 * 100);
  g_pArm7 = nullptr;
  g_pSoundRam = nullptr;
  return 0;
}
