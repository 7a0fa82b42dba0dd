// Guest programs (tests/guest/dyn_*.S) run to their end marker once under
// the interpreter's slices and once recompiled, frame by frame, on fresh
// machines; both must end with the same registers and the same RAM. The
// engines count time differently, so only end states are compared. Code at
// the top of the address space stops both at the same place.
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/low_arena.h"
#include "machine/memory/page_tables.h"
#include "recompiler_fixture.h"

namespace {

constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kPhase = 0x8C017FFC;
constexpr uint32_t kPausePhase = 1;
constexpr uint32_t kDone = 0x600DF00D;
constexpr uint32_t kMaxSlices = 20000;
constexpr uint32_t kMaxFrames = 2000;

// The registers, by name, and RAM at the end of a run.
struct EndState {
  std::vector<std::pair<std::string, uint32_t>> registers;
  std::vector<uint8_t> ram;
};

EndState Capture(Sh4Cpu& cpu) {
  EndState s;
  const auto add = [&](const std::string& name, uint32_t value) { s.registers.emplace_back(name, value); };
  const auto addArray = [&](const char* name, const uint32_t* values, int count) {
    for (int k = 0; k < count; ++k) add(name + std::to_string(k), values[k]);
  };
  addArray("R", cpu.R, 16);
  addArray("R_BANK", cpu.R_BANK, 8);
  addArray("FR", cpu.FR, 16);
  addArray("XF", cpu.XF, 16);
  for (const auto& [name, value] :
       {std::pair{"PC", cpu.PC}, {"SR", cpu.GetSR()}, {"GBR", cpu.GBR}, {"SSR", cpu.SSR}, {"SPC", cpu.SPC},
        {"SGR", cpu.SGR}, {"VBR", cpu.VBR}, {"PR", cpu.PR}, {"MACH", cpu.MACH}, {"MACL", cpu.MACL},
        {"FPUL", cpu.FPUL}, {"FPSCR", cpu.FPSCR}, {"bSleeping", uint32_t{cpu.bSleeping}}}) {
    add(name, value);
  }
  const uint8_t* ram = GetRamPointer(0x8C000000);
  s.ram.assign(ram, ram + kRamSize);
  return s;
}

void ExpectSameState(const EndState& a, const EndState& b) {
  ASSERT_EQ(a.registers.size(), b.registers.size());
  for (size_t k = 0; k < a.registers.size(); ++k)
    EXPECT_EQ(a.registers[k].second, b.registers[k].second) << a.registers[k].first;
  ASSERT_EQ(a.ram.size(), b.ram.size());
  for (size_t offset = 0; offset < a.ram.size(); ++offset) {
    if (a.ram[offset] != b.ram[offset]) {
      ADD_FAILURE() << std::hex << "RAM differs first at 0x8C" << offset << ": " << int{a.ram[offset]}
                    << " / " << int{b.ram[offset]};
      break;
    }
  }
}

class EquivalenceTest : public RecompilerTest {
 protected:
  // What the host does at the program's pause (phase 1, sleeping), under
  // either engine; `recompiled` says which.
  using PauseHook = std::function<void(bool recompiled)>;

  void SetUp() override {
    RecompilerTest::SetUp();
    g_uSpeedPercent = 10;  // short frames: the pause is seen sooner
    g_uCyclesPerFrame = CyclesPerFrameFor(g_uSpeedPercent);
  }

  bool Finished() { return Ram32(kPhase) == kDone && cpu().bSleeping; }

  bool AtPause(bool& paused) {
    if (paused || !cpu().bSleeping || Ram32(kPhase) != kPausePhase) return false;
    paused = true;
    return true;
  }

  EndState RunInterpreter(const PauseHook& pause) {
    bool paused = false;
    for (uint32_t slice = 0; slice < kMaxSlices && !Finished(); ++slice) {
      if (AtPause(paused)) {
        pause(false);
        cpu().bSleeping = 0;
      }
      const uint32_t status = cpu().RunSlice();
      if (status == kSh4StatusStop) {
        cpu().uStatus = kSh4StatusOk;  // TRAPA stops a slice; the debugger goes on
        continue;
      }
      EXPECT_EQ(status, kSh4StatusOk) << std::hex << "at PC " << cpu().PC;
      if (status != kSh4StatusOk) break;
    }
    EXPECT_TRUE(Finished()) << "the interpreter did not reach the end marker";
    return Capture(cpu());
  }

  EndState RunRecompiler(const PauseHook& pause) {
    bool paused = false;
    for (uint32_t frame = 0; frame < kMaxFrames && !Finished(); ++frame) {
      if (AtPause(paused)) {
        pause(true);
        cpu().bSleeping = 0;
      }
      dynarec().RunFrame();
    }
    EXPECT_TRUE(Finished()) << "the recompiled run did not reach the end marker";
    return Capture(cpu());
  }

  // Both engines from the same fresh machine; returns the interpreter's
  // results table after checking the end states agree.
  std::vector<uint32_t> RunBoth(const std::string& program, size_t results,
                                const PauseHook& pause = [](bool) {}) {
    if (!LoadProgram(program)) {
      ADD_FAILURE() << program << ".bin missing";
      return {};
    }
    const EndState interpreted = RunInterpreter(pause);
    std::vector<uint32_t> table(results);
    for (size_t k = 0; k < results; ++k) table[k] = Ram32(kResults + 4 * k);

    RebuildMachine();
    LoadProgram(program);
    const EndState recompiled = RunRecompiler(pause);
    EXPECT_GT(dynarec().uCodeOffset, 0u) << "nothing was compiled";
    ExpectSameState(interpreted, recompiled);
    return table;
  }
};

TEST_F(EquivalenceTest, BranchesLoopsCallsTrapsAndChangedCode) {
  // The host's change at the pause: `patched` (address in R12) gets
  // add #5,r0 in the middle, its first and last instructions unchanged, so
  // only the invalidation makes the recompiler see it.
  const auto pause = [&](bool recompiled) {
    const uint32_t patched = cpu().R[12];
    GuestWrite16(patched + 2, 0x7005);
    if (recompiled) dynarec().InvalidateRange(patched, 8);
  };
  const uint32_t expected[] = {10,   104, 21, 10,   0, 47, 0, 8, 3, 5, 300000, 100000, 199998,
                               2870, 36,  0,  0,    1, 0x55, 1, 2, 1, 6};
  constexpr size_t kCount = std::size(expected);
  constexpr size_t kTrapSpc = 16;  // the SPC the trap handler saw: an address
  const std::vector<uint32_t> results = RunBoth("dyn_control", kCount, pause);
  ASSERT_EQ(results.size(), kCount);
  for (size_t k = 0; k < kCount; ++k) {
    if (k != kTrapSpc) {
      EXPECT_EQ(results[k], expected[k]) << "result " << k;
    }
  }
  // The summing loop was compiled with a guard on its address register.
  bool guarded = false;
  for (BlockRecord* r = dynarec().pCurrentRecord; r != nullptr; r = r->pPrevious)
    guarded |= (r->uFlags & E_RECORD_LOOP) && (r->uRamRegMask & (1u << 4));
  EXPECT_TRUE(guarded);
}

TEST_F(EquivalenceTest, SleepWokenByTheTimer) {
  const std::vector<uint32_t> results = RunBoth("dyn_sleep", 3);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], 5u);
  EXPECT_EQ(results[1], 0x400u);
  EXPECT_EQ(results[2], 0u);
}

// A jump to either of the last two halfwords of the address space, where no
// instruction is, stops both engines there with the no-form status within a
// few frames.
TEST_F(EquivalenceTest, AJumpToTheTopOfTheSpaceStopsBothEngines) {
  constexpr uint32_t kMaxStopSlices = 100;
  constexpr uint32_t kMaxStopFrames = 10;
  for (const auto& [program, target] :
       {std::pair{"jump_to_last_word", 0xFFFFFFFCu}, std::pair{"jump_to_last_halfword", 0xFFFFFFFEu}}) {
    SCOPED_TRACE(program);
    RebuildMachine();
    ASSERT_TRUE(LoadProgram(program)) << program << ".bin missing";
    uint32_t status = kSh4StatusOk;
    for (uint32_t slice = 0; slice < kMaxStopSlices && status == kSh4StatusOk; ++slice) status = cpu().RunSlice();
    EXPECT_EQ(status, kSh4StatusNoForm) << "interpreter";
    EXPECT_EQ(cpu().PC, target) << "interpreter";

    RebuildMachine();
    LoadProgram(program);
    for (uint32_t frame = 0; frame < kMaxStopFrames && cpu().uStatus != kSh4StatusNoForm; ++frame)
      dynarec().RunFrame();
    EXPECT_EQ(cpu().uStatus, kSh4StatusNoForm) << "recompiler";
    EXPECT_EQ(cpu().PC, target) << "recompiler";
  }
}

// Code at the end of the address space (a host page put behind its top
// 64 KB) runs up to the last halfword in both engines; the PC then wraps
// round to 0, where nothing is, and both stop there with the same registers.
TEST_F(EquivalenceTest, CodeUpToTheLastHalfwordRunsOnToAddressZero) {
  constexpr uint32_t kTopPage = 0xFFFF0000;
  constexpr uint16_t kAddOneToR0 = 0x7001;
  struct TopCase {
    const char* name;
    uint32_t first;
    std::vector<uint16_t> code;  // up to the last halfword
    uint32_t r0;
    uint32_t r2;
  };
  const TopCase cases[] = {
      {"a straight run of 64 adds", 0xFFFFFF80, std::vector<uint16_t>(64, kAddOneToR0), 64, 0},
      // l: add #1,r0; dt r1; bf/s l; add #1,r2 (the delay slot, last), with
      // R1 = 5: a loop region, compiled with the loop allocator.
      {"a loop whose delay slot is the last halfword", 0xFFFFFFF8, {kAddOneToR0, 0x4110, 0x8FFC, 0x7201}, 5, 5},
  };
  uint8_t* const page = static_cast<uint8_t*>(host::LowAlloc(0x10000, 0x10000));
  ASSERT_NE(page, nullptr);
  for (const TopCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memcpy(page + (c.first - kTopPage), c.code.data(), 2 * c.code.size());
    const auto start = [&] {
      RebuildMachine();
      const PageEntry entry = MakeDirectEntry(page);
      for (PageEntry* table :
           {g_aPageRead8, g_aPageRead16, g_aPageRead32, g_aPageWrite8, g_aPageWrite16, g_aPageWrite32})
        table[kTopPage >> kPageShift] = entry;
      cpu().PC = c.first;
      cpu().R[0] = cpu().R[2] = 0;
      cpu().R[1] = 5;
    };
    const auto expectStoppedAtZero = [&](uint32_t status, const char* engine) {
      EXPECT_EQ(status, kSh4StatusNoForm) << engine;
      EXPECT_EQ(cpu().PC, 0u) << engine;
      EXPECT_EQ(cpu().R[0], c.r0) << engine;
      EXPECT_EQ(cpu().R[2], c.r2) << engine;
    };

    start();
    uint32_t status = kSh4StatusOk;
    for (uint32_t slice = 0; slice < 100 && status == kSh4StatusOk; ++slice) status = cpu().RunSlice();
    expectStoppedAtZero(status, "interpreter");

    start();
    for (uint32_t frame = 0; frame < 10 && cpu().uStatus != kSh4StatusNoForm; ++frame) dynarec().RunFrame();
    expectStoppedAtZero(cpu().uStatus, "recompiler");
  }
  RebuildMachine();  // no table keeps the page
  host::LowFree(page);
}

}  // namespace
