// The two debuggers on a machine started in the test process as
// velorund_headless starts it, with no display: their windows are canvases.
#include "debugger/sh4_debugger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "debugger/arm7_debugger.h"
#include "dynarec/dynarec.h"
#include "frontend/main_loop.h"
#include "frontend/settings.h"
#include "frontend/start_emulation.h"
#include "graphics/renderer_hooks.h"
#include "host/fault_handler.h"
#include "machine/disc/disc_source.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"
#include "machine/memory/watched_memory.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";
constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kQemuOrigin = 0x0C010000;
// 0x8C010000 - 0x0C010000 = 0x80000000: both origins name the same RAM, so adding this distance
// turns an address of the qemu build into one of the booted program.
constexpr uint32_t kMirrorDistance = kOrigin - kQemuOrigin;

// Opcodes written over the booted program.
constexpr uint16_t kNop = 0x0009;
// The low 12 bits are a signed displacement in halfwords, counted from the branch's address plus
// 4. 0xFFE is -2, so the target is address + 4 - 4, the branch itself.
constexpr uint16_t kBraSelf = 0xAFFE;     // bra . (with its delay slot)
constexpr uint16_t kMovWR1AtR2 = 0x2211;  // mov.w r1, @r2
constexpr uint16_t kMovLR1AtR2 = 0x2212;  // mov.l r1, @r2
// 0xFFD is -3: address + 4 - 6 lands 2 bytes before the branch.
constexpr uint16_t kBraMinus3 = 0xAFFD;   // bra to the instruction before

// ARM code in sound RAM.
constexpr uint32_t kArmMovR0_0 = 0xE3A00000;  // mov r0, #0
constexpr uint32_t kArmAddR0_1 = 0xE2800001;  // add r0, r0, #1
// The offset 0xFFFFFD is -3 words, counted from the branch's address plus 8: 8 - 12 = -4, one ARM
// instruction back.
constexpr uint32_t kArmBMinus8 = 0xEAFFFFFD;  // b to the instruction before

uint16_t Halfword(uint32_t address) {
  uint16_t value;
  std::memcpy(&value, GetRamPointer(address), sizeof value);
  return value;
}

// Lays the opcodes 2 bytes apart from `address` on, straight into host memory and not through a
// guest store. The address must lie in the machine's RAM, since the pointer is used unchecked.
void SetHalfwords(uint32_t address, std::initializer_list<uint16_t> values) {
  for (uint16_t value : values) {
    std::memcpy(GetRamPointer(address), &value, sizeof value);
    address += 2;
  }
}

// Here `address` is an offset from the start of sound RAM, as the ARM7 counts it, not an SH-4
// address. Nothing checks the range, so the last word must still fit.
void SetArmWords(uint32_t address, std::initializer_list<uint32_t> values) {
  for (uint32_t value : values) {
    std::memcpy(g_pSoundRam + address, &value, sizeof value);
    address += 4;
  }
}

class DebuggerTest : public ::testing::Test {
 protected:
  // The order matters: the program must be on disk and named in the command line before the
  // machine starts, and the debuggers need the CPUs that StartEmulation creates. The fault handler
  // goes in first, so that write faults reach ResolveWriteFault from the machine's start on.
  void SetUp() override {
    WriteFileBytes("prog.bin", ReadFileBytes(kGuest / "debugger_walk.bin"));
    std::snprintf(g_szCommandLine, sizeof g_szCommandLine, "-file:prog.bin");
    host::InstallFaultHandler(ResolveWriteFault);
    StartEmulation();
    ASSERT_NE(g_pSh4Cpu, nullptr);
    arm7_.Create(g_pArm7, nullptr, nullptr, "DEBUG Arm7", 650, 0, 370, 180);
    sh4_.Create(g_pSh4Cpu, nullptr, nullptr, "DEBUG", 0, 520, 590, 240);  // 15 lines of 16 pixels
    // The peers let one debugger drive the other: a run started in the ARM7 debugger also changes
    // the SH-4 debugger's mode.
    g_pArm7DebuggerPeer = &arm7_;
    g_pSh4DebuggerPeer = &sh4_;
    arm7_.Show();
    sh4_.Show();
  }

  void TearDown() override {
    // These globals point at members of the fixture, which dies after this test, so they are
    // cleared before anything is closed.
    g_pArm7DebuggerPeer = nullptr;
    g_pSh4DebuggerPeer = nullptr;
    sh4_.Close();
    arm7_.Close();
    // The machine's state is global and outlives the fixture. What a test started is put back
    // here, so that another test in the same process boots from the same state; a start that
    // failed has nothing to shut down.
    if (g_bStarted) ShutdownMachine();
    g_bStarted = 0;
    g_bBiosHle = 0;
    g_pDiscSource = nullptr;
    g_ImageDiscSource.Close();
    g_szCommandLine[0] = '\0';
  }

  Sh4Cpu& Cpu() { return *g_pSh4Cpu; }

  // A looping SH-4 program at the PC, so that runs go on.
  void LoopInPlace() {
    // This overwrites the first two halfwords of the booted program. The nop fills the branch's
    // delay slot, so the loop changes no register.
    SetHalfwords(kOrigin, {kBraSelf, kNop});
    Cpu().SetPC(kOrigin);
  }

  // Ticks `debugger` until it leaves `mode`; false after `limit` ticks.
  static bool TickWhile(DebugTextWindow& debugger, const uint32_t& mode, uint32_t stay, int limit) {
    // `mode` is a reference to the debugger's own field, so each pass sees what the last tick
    // left. A mode that already differs from `stay` gives true without a tick.
    for (int tick = 0; tick < limit && mode == stay; ++tick) debugger.Tick();
    return mode != stay;
  }

  // Declared first, so the directory is there before SetUp writes prog.bin and goes only after
  // both debuggers are destroyed.
  TempWorkingDir dir_;
  Arm7Debugger arm7_;
  Sh4Debugger sh4_;
};

// qemu-sh4's program counters, one per executed instruction, delay slots
// included, moved to the machine's RAM mirror.
std::vector<uint32_t> QemuProgramCounters() {
  // With -singlestep a translated block holds one instruction, and with nochain blocks do not jump
  // straight into each other, so the log gets a line for each instruction executed. Without these,
  // a loop or a run of straight code would leave fewer lines than instructions.
  const std::string log = (fs::current_path() / "qemu.log").string();
  const ProcessResult run = RunProcess({QEMU_SH4, "-singlestep", "-d", "exec,nochain", "-D", log,
                                        (kGuest / "debugger_walk_qemu.elf").string()},
                                       60.0);
  // Only the time limit is checked, not the exit code, because the program ends on an opcode that
  // cannot be executed.
  EXPECT_FALSE(run.timedOut);
  std::ifstream in(log);
  std::vector<uint32_t> pcs;
  // "Trace 0: 0x... [flags/pc/...]"
  for (std::string line; std::getline(in, line);) {
    // The counter is the second field in the brackets: 0c010014 becomes 0x8C010014. Without a
    // bracket `open` is npos, the search for the slash then finds nothing either, and the line is
    // skipped.
    const size_t open = line.find('[');
    const size_t slash = line.find('/', open);
    unsigned pc = 0;
    if (line.rfind("Trace ", 0) == 0 && slash != std::string::npos &&
        std::sscanf(line.c_str() + slash + 1, "%x", &pc) == 1)
      pcs.push_back(pc + kMirrorDistance);
  }
  return pcs;
}

TEST_F(DebuggerTest, F5RecordsTheLastTenProgramCountersAsQemuRunsThemAndBWalksThem) {
  const std::vector<uint32_t> qemu = QemuProgramCounters();
  ASSERT_GE(qemu.size(), 10u);
  EXPECT_EQ(qemu.back(), kOrigin + 0x14);  // the halfword without a form

  sh4_.KeyDown(host::kVkF5);
  ASSERT_EQ(sh4_.eMode, E_DEBUG_BREAKPOINT);
  EXPECT_EQ(sh4_.Title(), "DEBUG Breakpoint");
  // F5 sets no address of the user's, so the run goes on until the halfword without a form stops
  // it.
  ASSERT_TRUE(TickWhile(sh4_, sh4_.eMode, E_DEBUG_BREAKPOINT, 1000));
  EXPECT_EQ(sh4_.eMode, E_DEBUG_BACKTRACE);
  EXPECT_EQ(sh4_.Title(), "DEBUG BackTrace");
  // The stop must not stay in the status, or the next run would end on its first tick.
  EXPECT_EQ(Cpu().uStatus, 0u);

  // The ten counters are split: the newest is already on show and the nine older ones wait in
  // backTrace.
  std::vector<uint32_t> shown = {sh4_.uBackTraceAddress};
  EXPECT_EQ(sh4_.backTrace.size(), 9u);
  // Nine presses move back and the last three find the list empty. The size is taken before the
  // key, so a press that has nothing to walk adds no address to `shown`.
  for (int press = 0; press < 12; ++press) {
    const size_t before = sh4_.backTrace.size();
    sh4_.KeyDown('B');
    if (before > 0) shown.push_back(sh4_.uBackTraceAddress);
  }
  EXPECT_TRUE(sh4_.backTrace.empty());
  // The walk goes backwards in time, so qemu's list is read from its end. The check for ten
  // entries above keeps this range inside the vector.
  const std::vector<uint32_t> newestFirst(qemu.rbegin(), qemu.rbegin() + 10);
  EXPECT_EQ(shown, newestFirst);

  // The listing centres on the shown address and marks it green.
  const int row = sh4_.Lines() / 2;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%8X ", shown.back());
  EXPECT_EQ(sh4_.Canvas().RowText(row).substr(0, 9), expected);
  EXPECT_EQ(sh4_.Canvas().RowBackground(row), kDebugGreen);
  EXPECT_EQ(sh4_.Canvas().RowBackground(row - 1), kDebugGray);
}

TEST_F(DebuggerTest, AFirstStepWithoutAFormShowsThePc) {
  // The very first instruction fails, so no earlier counter exists: the PC itself is shown and the
  // list stays empty.
  Cpu().SetPC(kOrigin + 0x14);  // the halfword without a form
  sh4_.KeyDown(host::kVkF5);
  sh4_.Tick();
  EXPECT_EQ(sh4_.eMode, E_DEBUG_BACKTRACE);
  EXPECT_EQ(sh4_.uBackTraceAddress, kOrigin + 0x14);
  EXPECT_TRUE(sh4_.backTrace.empty());
  sh4_.KeyDown('B');  // nothing recorded: nothing to walk
  EXPECT_EQ(sh4_.uBackTraceAddress, kOrigin + 0x14);
  sh4_.KeyDown(host::kVkF10);  // no key but B and Enter acts in back-trace mode
  EXPECT_EQ(sh4_.eMode, E_DEBUG_BACKTRACE);
}

TEST_F(DebuggerTest, CommandsActOnlyInTheirExactForms) {
  uint8_t drawRequest = 0;
  // The hook points at a local variable, so it has to be cleared before this test returns.
  g_RendererHooks.pToggleDrawRequest = &drawRequest;
  struct Case {
    bool arm7;
    const char* text;
    std::function<void()> check;
  };
  // What a refused command must leave alone: both modes, the memory view and R0, where a register
  // name misread as 0 would show.
  auto unchanged = [&] {
    EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);
    EXPECT_EQ(arm7_.eMode, E_DEBUG_STEP_OVER);
    EXPECT_EQ(Cpu().R[0], 0u);
    EXPECT_EQ(sh4_.pMemory->uAddress, 0x8CFFFFC0u);
  };
  // The ARM7's "d 1000" expects 0x801000 because the view is the SH-4's, which sees sound RAM from
  // 0x800000 on.
  const Case cases[] = {
      {false, "r 5 ff",
       [&] {
         EXPECT_EQ(Cpu().R[5], 0xFFu);
         EXPECT_EQ(sh4_.pRegisters->Canvas().RunAt(6, 5)->uTextColor, kDebugRed);  // repainted
       }},
      {false, "r 16 1", unchanged},
      {false, "r -1 1", unchanged},
      {false, "r x", unchanged},
      {false, "r 5", unchanged},
      {false, "G 8c010000",
       [&] {
         EXPECT_EQ(sh4_.eMode, E_DEBUG_BREAKPOINT);
         EXPECT_EQ(sh4_.uBreakAddress, 0x8C010000u);
       }},
      {false, "G 1000", unchanged},
      {false, "GO 8c010000", unchanged},
      {false, "D", [&] { EXPECT_EQ(drawRequest, 1); }},
      {false, "d 8cfff000", [&] { EXPECT_EQ(sh4_.pMemory->uAddress, 0x8CFFF000u); }},
      {false, "F 8c010006",
       [&] {
         EXPECT_EQ(sh4_.eMode, E_DEBUG_FAST_BREAKPOINT);
         EXPECT_EQ(Halfword(0x8C010006), kBreakMark);
       }},
      {true, "d 1000", [&] { EXPECT_EQ(sh4_.pMemory->uAddress, 0x801000u); }},
      {true, "g 40",
       [&] {
         EXPECT_EQ(arm7_.eMode, E_DEBUG_BREAKPOINT);
         EXPECT_EQ(g_pArm7->uBreakAddress, 0x40u);
         EXPECT_EQ(sh4_.eMode, E_DEBUG_BREAKPOINT);  // the SH-4 single-steps alongside
         EXPECT_EQ(sh4_.uBreakAddress, kNoBreakAddress);
       }},
      {true, "x 40", unchanged},
      {true, "g", unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from zeroed registers, and the snapshot takes them as the values to compare
    // with. That is why R5 going from 0 to 0xFF is painted red.
    Cpu().R[0] = 0;
    Cpu().R[5] = 0;
    sh4_.pRegisters->Snapshot();
    sh4_.pMemory->SetAddress(kSh4MemoryViewStart);
    drawRequest = 0;
    if (c.arm7) {
      arm7_.ExecuteCommand(c.text);
    } else {
      sh4_.ExecuteCommand(c.text);
    }
    c.check();
    sh4_.KeyDown(host::kVkF10);  // back to single steps, any mark restored
    arm7_.KeyDown(host::kVkF10);
    // F10 also executes an instruction, so the PC is put back for the next case.
    Cpu().SetPC(kOrigin);
  }
  // The opcode under the mark of "F 8c010006" is back: 0xE105 is mov #5, r1.
  EXPECT_EQ(Halfword(0x8C010006), 0xE105);

  const uint8_t trace = g_bTrace;
  sh4_.ExecuteCommand("c");
  EXPECT_NE(g_bTrace, trace);
  sh4_.ExecuteCommand("C");
  EXPECT_EQ(g_bTrace, trace);
  g_RendererHooks.pToggleDrawRequest = nullptr;
}

// A number that is no hex, longer than 8 digits or missing does nothing but
// name the fault in the title; so does a command no debugger knows. An
// empty line does nothing at all.
TEST_F(DebuggerTest, BadCommandsChangeNothingButTheTitle) {
  struct Case {
    bool arm7;
    const char* text;
    const char* title;  // null: the title stays
  };
  const Case cases[] = {
      {false, "G zzzzzzzz", "bad address: zzzzzzzz"},
      {false, "g zz", "bad address: zz"},
      {false, "F 0x", "bad address: 0x"},
      {false, "F 12345", "bad address: 12345"},  // fewer than six digits
      {false, "G 8c0100000", "bad address: 8c0100000"},  // nine digits
      {false, "d -1", "bad address: -1"},
      {false, "G 8c01000z", "bad address: 8c01000z"},
      {false, "G", "no address: G"},
      {false, "f ", "no address: f "},
      {false, "r 6 123456789abcdef0123", "bad value: 123456789abcdef0123"},
      {false, "r 6 zz", "bad value: zz"},
      {false, "r 16 1", "bad register: 16"},
      {false, "r -1 1", "bad register: -1"},
      {false, "r 5", "no value: 5"},
      {false, "GO 8c010000", "unknown command: GO 8c010000"},
      {false, "x", "unknown command: x"},
      {false, "", nullptr},
      {true, "F zz", "bad address: zz"},
      {true, "g 0x", "bad address: 0x"},
      {true, "G 123456789", "bad address: 123456789"},
      {true, "d -1", "bad address: -1"},
      {true, "g", "no address: g"},
      {true, "D", "no address: D"},
      {true, "r 5 1", "unknown command: r 5 1"},
      {true, "", nullptr},
  };
  LoopInPlace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ListingDebugger& debugger = c.arm7 ? static_cast<ListingDebugger&>(arm7_) : sh4_;
    debugger.SetTitle("before");
    uint32_t registers[16];
    std::memcpy(registers, Cpu().R, sizeof registers);
    const uint32_t view = debugger.uViewAddress;
    const uint32_t arm7Break = g_pArm7->uBreakAddress;
    // A copy of the first 0x40 bytes of code, in which a mark left by a refused F would show.
    const std::vector<uint8_t> code(GetRamPointer(kOrigin), GetRamPointer(kOrigin) + 0x40);
    debugger.ExecuteCommand(c.text);
    EXPECT_EQ(debugger.Title(), c.title != nullptr ? c.title : "before");
    EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);
    EXPECT_EQ(arm7_.eMode, E_DEBUG_STEP_OVER);
    // The two idle values differ: the SH-4 debugger starts with 0, while the ARM7's needs
    // kNoBreakAddress, since 0 is an address its code can stop at.
    EXPECT_EQ(sh4_.uBreakAddress, 0u);
    EXPECT_EQ(arm7_.uBreakAddress, kNoBreakAddress);
    EXPECT_EQ(g_pArm7->uBreakAddress, arm7Break);
    EXPECT_FALSE(sh4_.bMarkWritten);
    EXPECT_EQ(std::memcmp(registers, Cpu().R, sizeof registers), 0);
    EXPECT_EQ(debugger.uViewAddress, view);
    EXPECT_EQ(sh4_.pMemory->uAddress, 0x8CFFFFC0u);
    EXPECT_EQ(std::vector<uint8_t>(GetRamPointer(kOrigin), GetRamPointer(kOrigin) + 0x40), code);
  }
  // The longest valid forms still act.
  sh4_.ExecuteCommand("r 15 FFFFFFFF");
  EXPECT_EQ(Cpu().R[15], 0xFFFFFFFFu);
  sh4_.ExecuteCommand("d 8C010000");
  EXPECT_EQ(sh4_.pMemory->uAddress, 0x8C010000u);
  arm7_.ExecuteCommand("G 1");
  EXPECT_EQ(arm7_.uBreakAddress, 1u);
}

TEST_F(DebuggerTest, PPatchesTheTwoHalfwords) {
  // Filled with another value first, so that the check cannot pass on what was there before.
  SetHalfwords(0x8C641F9A, {0xFFFF, 0xFFFF});
  sh4_.ExecuteCommand("p");
  EXPECT_EQ(Halfword(0x8C641F9A), 0x001B);  // sleep
  EXPECT_EQ(Halfword(0x8C641F9C), 0x0009);  // nop
}

TEST_F(DebuggerTest, KeysActOnlyInTheirModes) {
  LoopInPlace();
  sh4_.KeyDown(host::kVkF10);
  EXPECT_EQ(sh4_.Title(), "DEBUG StepOver (" + std::to_string(Cpu().uFrameCycles) + ")");
  sh4_.KeyDown('B');  // not in back-trace mode
  EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);

  sh4_.KeyDown(host::kVkF6);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_DYNAREC);
  EXPECT_EQ(sh4_.Title(), "DYNAREC");
  // Once the recompiler runs, these keys must neither start another kind of run nor walk a trace;
  // F10 is the way out.
  for (int32_t key : {int32_t{host::kVkF5}, int32_t{host::kVkF8}, int32_t{'B'}}) sh4_.KeyDown(key);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_DYNAREC);
  sh4_.KeyDown(host::kVkF10);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);

  sh4_.KeyDown(host::kVkF5);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_BREAKPOINT);
  EXPECT_EQ(sh4_.uBreakAddress, kStepBreakAddress);
  sh4_.KeyDown(host::kVkF6);
  sh4_.KeyDown(host::kVkF8);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_BREAKPOINT);
  sh4_.KeyDown(host::kVkF10);

  // Ctrl comes with the key's own event, whatever is held when it is handled.
  sh4_.KeyDown(host::kVkF5, true);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(sh4_.Title(), "DEBUG Fast Breakpoint");
  EXPECT_FALSE(sh4_.bMarkWritten);
  arm7_.KeyDown(host::kVkF5, true);  // marks nothing in sound RAM: a break at 0
  EXPECT_EQ(arm7_.eMode, E_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(arm7_.uBreakAddress, 0u);
  sh4_.KeyDown(host::kVkF10);
  arm7_.KeyDown(host::kVkF10);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);
  EXPECT_EQ(arm7_.eMode, E_DEBUG_STEP_OVER);
  EXPECT_EQ(arm7_.Title(), "DEBUG Arm7 StepOver");
}

TEST_F(DebuggerTest, F8MarksPastADelaySlotAndStopsThereWithTheCodeRestored) {
  const struct {
    uint32_t pc;
    uint32_t mark;
  } cases[] = {{kOrigin + 0x8, kOrigin + 0xC},    // bsr: past its delay slot
               {kOrigin + 0x6, kOrigin + 0x8}};   // mov
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pc);
    Cpu().SetPC(c.pc);
    // Read before F8, which puts the mark in this halfword's place.
    const uint16_t original = Halfword(c.mark);
    sh4_.KeyDown(host::kVkF8);
    ASSERT_EQ(sh4_.eMode, E_DEBUG_FAST_BREAKPOINT);
    EXPECT_EQ(Halfword(c.mark), kBreakMark);
    EXPECT_EQ(sh4_.uSavedHalfword, original);
    ASSERT_TRUE(TickWhile(sh4_, sh4_.eMode, E_DEBUG_FAST_BREAKPOINT, 10));
    EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);
    // The CPU stops on the marked address, not after it, so the restored instruction is the next
    // to run.
    EXPECT_EQ(Cpu().PC, c.mark);
    EXPECT_EQ(Halfword(c.mark), original);
    EXPECT_EQ(Cpu().uStatus, 0u);
  }
}

TEST_F(DebuggerTest, F8InTheBootRomMarksNothing) {
  // The mark cannot be written to ROM. The fast run starts all the same, and F10 must end it
  // without restoring anything.
  Cpu().SetPC(0xA0000000);
  sh4_.KeyDown(host::kVkF8);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_FAST_BREAKPOINT);
  EXPECT_FALSE(sh4_.bMarkWritten);
  sh4_.KeyDown(host::kVkF10);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);
}

TEST_F(DebuggerTest, AGuestWriteOverTheMarkIsUndoneWhileTheRunLasts) {
  // Far outside the three-halfword loop, so the run writes to this address but never executes it.
  constexpr uint32_t kMark = kOrigin + 0x200;
  SetHalfwords(kOrigin, {kMovWR1AtR2, kBraMinus3, kNop});
  SetHalfwords(kMark, {0x0009});
  Cpu().SetPC(kOrigin);
  Cpu().R[1] = 0x1234;
  Cpu().R[2] = kMark;
  sh4_.ExecuteCommand("f 8c010200");
  EXPECT_EQ(Halfword(kMark), kBreakMark);
  sh4_.Tick();  // 2,000 slices, each writing over the mark
  EXPECT_EQ(sh4_.eMode, E_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(Halfword(kMark), kBreakMark);
  // The guest's value replaces the nop saved at first. Restoring the old halfword would lose the
  // guest's write.
  EXPECT_EQ(sh4_.uSavedHalfword, 0x1234);
  sh4_.KeyDown(host::kVkF10);
  EXPECT_EQ(Halfword(kMark), 0x1234);  // the guest's own write stands
}

TEST_F(DebuggerTest, NoMarkOutlivesASecondFAGF10OrClose) {
  constexpr uint32_t kFirst = kOrigin + 0xC, kSecond = kOrigin + 0xE;
  const uint16_t first = Halfword(kFirst), second = Halfword(kSecond);
  const struct {
    const char* name;
    std::function<void()> action;
  } cases[] = {
      {"F", [&] { sh4_.ExecuteCommand("F 8c01000e"); }},
      {"G", [&] { sh4_.ExecuteCommand("G 8c01000e"); }},
      {"F10", [&] { sh4_.KeyDown(host::kVkF10); }},
      {"Close", [&] { sh4_.Close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sh4_.ExecuteCommand("F 8c01000c");
    ASSERT_EQ(Halfword(kFirst), kBreakMark);
    c.action();
    // Checked before the next F10, which would itself remove a mark and hide one that the action
    // left behind. That F10 then lifts the mark which the second F sets at kSecond.
    EXPECT_EQ(Halfword(kFirst), first);
    sh4_.KeyDown(host::kVkF10);
    EXPECT_EQ(Halfword(kSecond), second);
  }
}

TEST_F(DebuggerTest, DynarecModeRunsOneFramePerTick) {
  LoopInPlace();
  sh4_.KeyDown(host::kVkF6);
  for (uint32_t tick = 1; tick <= 3; ++tick) {
    const uint32_t frames = Cpu().uFrameCount;
    sh4_.Tick();
    EXPECT_EQ(Cpu().uFrameCount, frames + 1) << tick;
  }
}

int g_watchFired = 0;
void CountWatch(uintptr_t, uintptr_t) { ++g_watchFired; }

TEST_F(DebuggerTest, AStepWritingAWatchedPageFiresItsWatch) {
  constexpr uint32_t kOffset = 0x3000;
  // The host's view of the bytes that the guest reaches at 0xA4003000, the address put in R2
  // below.
  uint8_t* host = g_Vram64Block.pBase + kOffset;
  g_watchFired = 0;
  g_Vram64Block.AddWatch({host, 4, CountWatch, 0, 0, nullptr, 0});
  SetHalfwords(kOrigin, {kMovLR1AtR2, kNop});
  Cpu().SetPC(kOrigin);
  Cpu().R[1] = 0xDEADBEEF;
  Cpu().R[2] = 0xA4000000 + kOffset;
  sh4_.KeyDown(host::kVkF10);
  // The watch fires once, and the store still takes effect afterwards.
  EXPECT_EQ(g_watchFired, 1);
  uint32_t stored;
  std::memcpy(&stored, host, sizeof stored);
  EXPECT_EQ(stored, 0xDEADBEEFu);
  EXPECT_EQ(Cpu().PC, kOrigin + 2);
}

TEST_F(DebuggerTest, TheSixteenthF10StepsTheArm7) {
  LoopInPlace();
  SetArmWords(0, {kArmMovR0_0, kArmAddR0_1, kArmBMinus8});
  g_pArm7->bRunning = 1;
  const uint32_t start = g_pArm7->uPC;
  // The counter runs down: after 15 steps it stands at 1, and the next step runs one ARM7
  // instruction and sets it back to its start.
  for (int step = 1; step <= 15; ++step) sh4_.KeyDown(host::kVkF10);
  EXPECT_EQ(g_pArm7->uPC, start);
  EXPECT_EQ(sh4_.iStepCount, 1);
  sh4_.KeyDown(host::kVkF10);
  EXPECT_EQ(g_pArm7->uPC, start + 4);
  EXPECT_EQ(sh4_.iStepCount, kStepCountStart);
}

TEST_F(DebuggerTest, TheArm7FastBreakpointStopsAtItsAddressWithSoundRamUnchanged) {
  LoopInPlace();
  SetArmWords(0, {kArmMovR0_0, kArmAddR0_1, kArmBMinus8});
  g_pArm7->bRunning = 1;
  // Compared after the runs: the ARM7's break is an address held by its core, not a mark in
  // memory, so these bytes must not change.
  const std::vector<uint8_t> before(g_pSoundRam, g_pSoundRam + 16);

  // Stopped by the ARM7 debugger's own tick.
  arm7_.ExecuteCommand("F 8");
  EXPECT_EQ(arm7_.eMode, E_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(sh4_.eMode, E_DEBUG_FAST_BREAKPOINT);  // the SH-4 runs fast, without a mark
  EXPECT_FALSE(sh4_.bMarkWritten);
  EXPECT_EQ(std::vector<uint8_t>(g_pSoundRam, g_pSoundRam + 16), before);
  ASSERT_TRUE(TickWhile(arm7_, arm7_.eMode, E_DEBUG_FAST_BREAKPOINT, 10));
  EXPECT_EQ(arm7_.eMode, E_DEBUG_STEP_OVER);
  EXPECT_EQ(g_pArm7->uPC, 8u);
  EXPECT_EQ(std::vector<uint8_t>(g_pSoundRam, g_pSoundRam + 16), before);

  // Stopped inside the SH-4's fast passes, which run the ARM7 too.
  sh4_.KeyDown(host::kVkF10);
  arm7_.ExecuteCommand("F 4");
  sh4_.Tick();
  EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);
  EXPECT_EQ(arm7_.eMode, E_DEBUG_STEP_OVER);
  // From 8 the branch leads to 4, so this stop comes after a single ARM7 instruction.
  EXPECT_EQ(g_pArm7->uPC, 4u);

  // From sound RAM's end up no break is set, and nothing is written there.
  arm7_.ExecuteCommand("F 1fffff");
  // 0x1FFFFF is the last byte of the 2 MB of sound RAM and is still accepted; 0x800000 lies beyond
  // and leaves no break, so the run below goes on.
  EXPECT_EQ(arm7_.uBreakAddress, 0x1FFFFFu);
  arm7_.KeyDown(host::kVkF10);
  arm7_.ExecuteCommand("F 800000");
  EXPECT_EQ(arm7_.uBreakAddress, kNoBreakAddress);
  arm7_.Tick();
  EXPECT_EQ(arm7_.eMode, E_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(std::vector<uint8_t>(g_pSoundRam, g_pSoundRam + 16), before);
}

TEST_F(DebuggerTest, ListingsShowAddressTextAndTheCurrentLine) {
  Cpu().SetPC(kOrigin + 0x8);
  sh4_.KeyDown(host::kVkF10);  // steps the bsr: the PC is in its delay slot
  const int row = sh4_.Lines() / 2;
  // With 15 lines the middle row is 7, and the listing starts at 0x8C01000A - 14 = 0x8C00FFFC.
  EXPECT_EQ(sh4_.uViewAddress, kOrigin + 0xA - 2 * static_cast<uint32_t>(row));
  EXPECT_EQ(sh4_.Canvas().RowText(row).substr(0, 9), "8C01000A ");
  EXPECT_EQ(sh4_.Canvas().RowBackground(row), kDebugGreen);

  // The last two words of sound RAM. Two rows below the first of them is 0x200000, past the end,
  // where the listing has no instruction to show.
  SetArmWords(0x1FFFF8, {kArmMovR0_0, kArmAddR0_1});
  g_pArm7->uPC = 0x1FFFF8;
  arm7_.EnterStepOver();
  arm7_.Update();
  const int armRow = arm7_.Lines() / 2;
  EXPECT_EQ(arm7_.uViewAddress, 0x1FFFF8u - 4 * static_cast<uint32_t>(armRow));
  EXPECT_EQ(arm7_.Canvas().RowText(armRow).substr(0, 9), "001ffff8 ");
  EXPECT_EQ(arm7_.Canvas().RowBackground(armRow), kDebugGreen);
  EXPECT_EQ(arm7_.Canvas().RowText(armRow + 2), "Unknown");
}

// Both listings stop at the ends of the address space: centred on an address
// near either end, and scrolled past it, no line wraps round.
TEST_F(DebuggerTest, ListingsStopAtBothEndsOfTheAddressSpace) {
  const int row = sh4_.Lines() / 2;
  // The last halfword of the address space: the row after it would wrap to address 0, so it stays
  // empty.
  Cpu().SetPC(0xFFFFFFFE);
  sh4_.EnterStepOver();
  sh4_.Update();
  EXPECT_EQ(sh4_.uViewAddress, 0xFFFFFFFE - 2 * static_cast<uint32_t>(row));
  EXPECT_EQ(sh4_.Canvas().RowText(row).substr(0, 9), "FFFFFFFE ");
  EXPECT_EQ(sh4_.Canvas().RowText(row + 1), "");
  sh4_.KeyDown(host::kVkNext);
  EXPECT_EQ(sh4_.uViewAddress, 0xFFFFFFFEu);
  sh4_.KeyDown(host::kVkDown);
  EXPECT_EQ(sh4_.uViewAddress, 0xFFFFFFFEu);
  EXPECT_EQ(sh4_.Canvas().RowText(0).substr(0, 9), "FFFFFFFE ");
  EXPECT_EQ(sh4_.Canvas().RowText(1), "");

  // Centring would start the listing at 4 - 14, below zero, so it starts at 0 and address 4 falls
  // on row 2.
  Cpu().SetPC(4);
  sh4_.EnterStepOver();
  sh4_.Update();
  EXPECT_EQ(sh4_.uViewAddress, 0u);
  sh4_.KeyDown(host::kVkPrior);
  EXPECT_EQ(sh4_.uViewAddress, 0u);
  EXPECT_EQ(sh4_.Canvas().RowText(2).substr(0, 9), "       4 ");

  g_pArm7->uPC = 8;
  arm7_.EnterStepOver();
  EXPECT_EQ(arm7_.uViewAddress, 0u);
  arm7_.KeyDown(host::kVkUp);
  EXPECT_EQ(arm7_.uViewAddress, 0u);
  // Four words before the end, so a page down goes past it and is held at the last word,
  // 0xFFFFFFFC.
  arm7_.uViewAddress = 0xFFFFFFF0;
  arm7_.KeyDown(host::kVkNext);
  EXPECT_EQ(arm7_.uViewAddress, 0xFFFFFFFCu);
  EXPECT_EQ(arm7_.Canvas().RowText(1), "");
}

TEST_F(DebuggerTest, AListingOverAnUnmappedPageStopsTheNextStep) {
  LoopInPlace();
  sh4_.uViewAddress = 0xA0800000;  // sound RAM has no 16-bit reads
  sh4_.Update();
  // The listing reads through the guest's memory map, so its failed read sets the CPU's stop
  // status just as a guest's would. F5 does not clear it, and the first tick falls back to single
  // steps.
  EXPECT_EQ(Cpu().uStatus, kSh4StatusStop);
  sh4_.KeyDown(host::kVkF5);
  sh4_.Tick();
  EXPECT_EQ(sh4_.eMode, E_DEBUG_STEP_OVER);
}

}  // namespace
