/*
 * Checks the CPU core around its instruction handlers: reset state, register banks, interrupt
 * queue and entry, slice and frame accounting, and tracing. The fixture maps a code page, points
 * several outward links at recorders that append to g_calls or g_intevtWrites, and replaces two
 * handlers with ones whose effect on PC is known. A test then calls Step, DebugStep or RunSlice on
 * opcodes it has written, or a core method directly. The recorders share file-level state, so
 * SetUp empties the containers.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/emulation_settings.h"
#include "machine/memory/page_tables.h"
#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"

namespace {

constexpr uint32_t kCodeBase = 0x8C010000;
constexpr uint16_t kNop = 0x0009;
constexpr uint16_t kBraSelf = 0xAFFE;  // bra . (target = PC + 4 - 4)
// Indexes into pfnOps, which must equal the slots the decoder gives to 0x0009 and to the bra
// opcodes; with other values SetUp would replace unrelated handlers.
constexpr uint16_t kSlotNop = 138;
constexpr uint16_t kSlotBra = 106;

std::map<uint32_t, uint32_t> g_priorities;
std::vector<std::string> g_calls;
std::vector<uint32_t> g_intevtWrites;
uint32_t g_handlerMxcsr = 0;

uint32_t TestPriority(uint32_t intevt) {
  auto it = g_priorities.find(intevt);
  return it == g_priorities.end() ? 0 : it->second;
}
void TickPeripherals() { g_calls.push_back("tick"); }
void RtcFrameTick() { g_calls.push_back("rtc"); }
void ResetVideoTimingFlags() { g_calls.push_back("video"); }
void RefreshDriveStatus() { g_calls.push_back("drive"); }
void BiosCall(uint32_t address) { g_calls.push_back("bios " + std::to_string(address)); }
void RecordIntevt(uint32_t address, uint32_t value) {
  if (address == 0x1F000028) g_intevtWrites.push_back(value);
}

// Stand-in handlers: the slice logic does not depend on what they compute.
void FakeNop(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  g_handlerMxcsr = _mm_getcsr();
  cpu->PC += 2;
}
void FakeBra(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm*) {
  // Moves bit 11 up to the sign bit and shifts back arithmetically. For 0xAFFE the field 0xFFE
  // becomes -2, so the target is PC + 4 - 4. PC itself only moves on to the slot; the core jumps
  // once the slot has run.
  const int32_t disp = static_cast<int32_t>((opcode & 0xFFF) << 20) >> 20;
  cpu->uDelayTarget = cpu->PC + 4 + disp * 2;
  cpu->PC += 2;
  cpu->bDelayPending = 1;
}

class Sh4CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_priorities.clear();
    g_calls.clear();
    g_intevtWrites.clear();
    g_Sh4Links = DefaultSh4Links();
    g_Sh4Links.GetInterruptPriority = TestPriority;
    g_Sh4Links.TickPeripherals = TickPeripherals;
    g_Sh4Links.RealTimeClockFrameTick = RtcFrameTick;
    g_Sh4Links.ResetVideoTimingFlags = ResetVideoTimingFlags;
    g_Sh4Links.RefreshDriveStatus = RefreshDriveStatus;
    g_Sh4Links.BiosCall = BiosCall;
    code_ = pages_.Map(kCodeBase);
    g_aPageWrite32[0x1F00] = MakeHandlerEntry(RecordIntevt);
    cpu_ = std::make_unique<Sh4Cpu>();
    cpu_->Init();
    cpu_->pfnOps[kSlotNop] = FakeNop;
    cpu_->pfnOps[kSlotBra] = FakeBra;
    g_pSh4Cpu = cpu_.get();
    g_bBiosHle = 0;
    g_uSpeedPercent = kDefaultSpeedPercent;
    g_uCyclesPerFrame = kBaseCyclesPerFrame;
  }
  void TearDown() override {
    // cpu_ lives until the fixture object is destroyed, after TearDown, so the global pointer is
    // cleared first and does not outlive the CPU.
    g_pSh4Cpu = nullptr;
    g_Sh4Links = DefaultSh4Links();
    g_bBiosHle = 0;
    g_uSpeedPercent = kDefaultSpeedPercent;
    g_uCyclesPerFrame = kBaseCyclesPerFrame;
  }
  void Put(uint32_t address, uint16_t opcode) {
    std::memcpy(code_ + (address - kCodeBase), &opcode, 2);
  }
  void FillNops(uint32_t from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Put(from + 2 * i, kNop);
  }
  // Wakes the CPU into a state that accepts interrupts above `mask`.
  void Unblock(uint32_t mask) { cpu_->SR = 0x40000000 | (mask << 4); cpu_->SwitchRegisterBank(); }

  GuestPages pages_;
  uint8_t* code_ = nullptr;
  std::unique_ptr<Sh4Cpu> cpu_;
};

TEST_F(Sh4CoreTest, ResetState) {
  // MD, RB and BL are set and the interrupt mask is 15, so a CPU fresh from reset takes no
  // interrupt while awake until a test changes SR.
  EXPECT_EQ(cpu_->GetSR(), 0x700000F0u);
  EXPECT_EQ(cpu_->R[15], 0x8C00F400u);
  EXPECT_EQ(cpu_->PC, 0xA0000000u);
  EXPECT_EQ(cpu_->PR, 0x8C000004u);
  EXPECT_EQ(cpu_->FPSCR, 0x00040001u);
  EXPECT_EQ(cpu_->VBR, 0u);
  EXPECT_EQ(cpu_->uGprBank, 1u);
  EXPECT_EQ(cpu_->uFprBank, 0u);
  // 0x7F80 is 0x1F80, all SSE exceptions masked, plus 0x6000, rounding toward zero; this matches
  // rounding mode 1 in FPSCR.
  EXPECT_EQ(cpu_->uMxcsr, 0x7F80u);
  EXPECT_EQ(cpu_->uStatus, 0u);
  EXPECT_EQ(cpu_->bInitialized, 1);
  EXPECT_EQ(_mm_getcsr() & 0x6000, 0u) << "Reset must not load the guest word into the host";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cpu_->R) % 16, 0u);
  EXPECT_LT(reinterpret_cast<uintptr_t>(cpu_.get()), 0x80000000u);
  for (uint32_t k = 0; k < kSh4SlotCount; ++k)
    EXPECT_EQ(cpu_->pfnOps[k] == nullptr, k >= kFormCount) << k;
}

TEST_F(Sh4CoreTest, ResetKeepsPendingInterrupts) {
  g_priorities[0x400] = 4;
  cpu_->QueueInterrupt(0x400);
  cpu_->Reset();
  EXPECT_EQ(cpu_->pendingIrqs.Size(), 1u);
}

TEST_F(Sh4CoreTest, BankSwitchFollowsMdAndRb) {
  // R holds the current bank and R_BANK the other one. The steps alternate between the banks, so
  // each one has to exchange the contents: after the first, R[3] is 3 and R_BANK[3] is 103.
  for (uint32_t n = 0; n < 8; ++n) cpu_->R[n] = 100 + n;   // bank 1 after reset
  for (uint32_t n = 0; n < 8; ++n) cpu_->R_BANK[n] = n;      // bank 0
  struct Step {
    uint32_t sr;
    uint32_t bank;
  } steps[] = {
      {0x40000000, 0},  // MD only: bank 0
      {0x60000000, 1},  // MD and RB
      {0x20000000, 0},  // RB without MD is user mode: bank 0
      {0x70000001, 1},
  };
  for (const Step& s : steps) {
    cpu_->SR = s.sr;
    cpu_->SwitchRegisterBank();
    EXPECT_EQ(cpu_->uGprBank, s.bank) << std::hex << s.sr;
    EXPECT_EQ(cpu_->R[3], s.bank ? 103u : 3u) << std::hex << s.sr;
    EXPECT_EQ(cpu_->R_BANK[3], s.bank ? 3u : 103u) << std::hex << s.sr;
    EXPECT_EQ(cpu_->uT, s.sr & 1);
  }
}

TEST_F(Sh4CoreTest, QueueOrdersByPriorityAndMerges) {
  // The queue is sorted by falling priority, and equal priorities keep their arrival order. 0x620
  // with 9 goes ahead of 0x600 with 5, 0x640 with 5 goes behind it, and the second 0x600 finds its
  // entry and adds none.
  g_priorities = {{0x600, 5}, {0x620, 9}, {0x640, 5}, {0x660, 0}};
  cpu_->bIrqChanged = 0;
  EXPECT_EQ(cpu_->QueueInterrupt(0x660), 0u);  // no priority: nothing changes
  EXPECT_EQ(cpu_->bIrqChanged, 0);
  EXPECT_TRUE(cpu_->pendingIrqs.Empty());

  cpu_->QueueInterrupt(0x600);
  cpu_->QueueInterrupt(0x620);
  cpu_->QueueInterrupt(0x640);
  cpu_->QueueInterrupt(0x600);  // merges
  EXPECT_EQ(cpu_->bIrqChanged, 1);
  ASSERT_EQ(cpu_->pendingIrqs.Size(), 3u);
  EXPECT_EQ(cpu_->pendingIrqs[0].uIntevt, 0x620u);
  EXPECT_EQ(cpu_->pendingIrqs[1].uIntevt, 0x600u);
  EXPECT_EQ(cpu_->pendingIrqs[2].uIntevt, 0x640u);
}

TEST_F(Sh4CoreTest, SixtyFirstInterruptIsRefused) {
  // Events 0x20 apart are distinct, so none merge, and priorities from 1 to 15 mean that none are
  // dropped for having priority 0. Only the limit of 60 can refuse the last one.
  for (uint32_t i = 0; i < 61; ++i) g_priorities[0x200 + 0x20 * i] = 1 + i % 15;
  for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(cpu_->QueueInterrupt(0x200 + 0x20 * i), 0u);
  EXPECT_EQ(cpu_->QueueInterrupt(0x200 + 0x20 * 60), 1u);
  EXPECT_EQ(cpu_->pendingIrqs.Size(), 60u);
  for (uint32_t i = 1; i < 60; ++i)
    EXPECT_GE(cpu_->pendingIrqs[i - 1].uPriority, cpu_->pendingIrqs[i].uPriority);
}

TEST_F(Sh4CoreTest, AcceptInterruptEntersHandler) {
  g_priorities[0x320] = 8;
  Unblock(3);
  cpu_->VBR = 0x8C000000;
  cpu_->PC = 0x8C012344;
  // T is kept outside SR while instructions run, so entry must merge it: SR 0x40000030 with uT 1
  // gives SSR 0x40000031.
  cpu_->uT = 1;
  for (uint32_t n = 0; n < 8; ++n) cpu_->R[n] = n;  // bank 0 is current
  cpu_->R[15] = 0x8C00EF00;
  cpu_->QueueInterrupt(0x320);
  cpu_->AcceptInterrupt();

  EXPECT_EQ(cpu_->PC, 0x8C000600u);
  EXPECT_EQ(cpu_->SPC, 0x8C012344u);
  EXPECT_EQ(cpu_->SSR, 0x40000031u);  // T folded in
  EXPECT_EQ(cpu_->SGR, 0x8C00EF00u);
  // Entry sets MD, RB and BL. BL holds off further interrupts while awake, and RB brings in bank
  // 1, so the interrupted code's R0 to R7 survive in R_BANK.
  EXPECT_EQ(cpu_->SR & 0x70000000, 0x70000000u);
  EXPECT_EQ(cpu_->uGprBank, 1u);
  EXPECT_EQ(cpu_->R_BANK[5], 5u);  // bank 0 moved aside
  EXPECT_EQ(g_intevtWrites, std::vector<uint32_t>{0x320});
  EXPECT_TRUE(cpu_->pendingIrqs.Empty());
  EXPECT_EQ(cpu_->bIrqChanged, 0);
}

TEST_F(Sh4CoreTest, AcceptInterruptRefusals) {
  g_priorities = {{0x320, 8}, {0x340, 3}};
  // Priority 8 is above mask 3, which leaves BL as the only reason to refuse.
  cpu_->SR = 0x70000030;  // BL set, mask 3
  // Awake with BL set: nothing taken.
  cpu_->QueueInterrupt(0x320);
  cpu_->AcceptInterrupt();
  EXPECT_EQ(cpu_->pendingIrqs.Size(), 1u);
  // Asleep with BL set: taken, and the CPU wakes.
  cpu_->bSleeping = 1;
  cpu_->AcceptInterrupt();
  EXPECT_TRUE(cpu_->pendingIrqs.Empty());
  EXPECT_EQ(cpu_->bSleeping, 0);
  // Priority not above the mask: stays pending.
  Unblock(3);
  cpu_->QueueInterrupt(0x340);
  cpu_->AcceptInterrupt();
  EXPECT_EQ(cpu_->pendingIrqs.Size(), 1u);
  // In a delay slot: waits for the branch to complete.
  Unblock(0);
  // With mask 0 the pending priority 3 would be taken, so the delay flag alone holds it back.
  cpu_->bDelayPending = 1;
  cpu_->AcceptInterrupt();
  EXPECT_EQ(cpu_->pendingIrqs.Size(), 1u);
}

TEST_F(Sh4CoreTest, InterruptWaitsForDelaySlot) {
  g_priorities[0x400] = 10;
  Unblock(0);
  cpu_->VBR = 0x8C000000;
  Put(kCodeBase, kBraSelf);
  Put(kCodeBase + 2, kNop);
  cpu_->PC = kCodeBase;
  cpu_->Step();  // the branch
  cpu_->QueueInterrupt(0x400);
  cpu_->AcceptInterrupt();
  EXPECT_EQ(cpu_->pendingIrqs.Size(), 1u);
  cpu_->DebugStep();  // the slot, then the branch completes
  EXPECT_EQ(cpu_->PC, kCodeBase);
  cpu_->AcceptInterrupt();
  EXPECT_EQ(cpu_->PC, 0x8C000600u);
  // The saved address is the branch target. Saving the slot address would resume after the branch
  // and lose the jump.
  EXPECT_EQ(cpu_->SPC, kCodeBase);
}

TEST_F(Sh4CoreTest, BiosHookOnDelayedBranchOnly) {
  g_bBiosHle = 1;
  // The hook needs a pending delayed branch and a target under 0x8C000100; the second and third
  // rows sit on either side of that limit.
  struct Case {
    uint32_t target;
    bool delayed;
    bool called;
  } cases[] = {
      {0x8C0000B0, true, true},
      {0x8C0000FF, true, true},
      {0x8C000100, true, false},
      {0x8C0000B0, false, false},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    cpu_->bDelayPending = c.delayed;
    cpu_->SetPC(c.target);
    EXPECT_EQ(g_calls.size(), c.called ? 1u : 0u) << std::hex << c.target;
  }
  // Branch completion: a bra whose target is a vector.
  g_calls.clear();
  cpu_->bDelayPending = 0;
  const uint32_t branch = 0x8C0000B0 + 0x20;  // bra back to 0x8C0000B0
  pages_.Map(0x8C000000);
  // The subtraction wraps as unsigned, but the low 12 bits stay right: 0xB0 - 0xD4 is -0x24,
  // halved -18, so the field is 0xFEE and the opcode 0xAFEE.
  uint16_t bra = 0xA000 | (((0x8C0000B0 - (branch + 4)) / 2) & 0xFFF);
  std::memcpy(pages_.Host(branch), &bra, 2);
  std::memcpy(pages_.Host(branch + 2), &kNop, 2);
  cpu_->PC = branch;
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_EQ(g_calls, std::vector<std::string>{"bios " + std::to_string(0x8C0000B0)});
  EXPECT_EQ(cpu_->bDelayPending, 0);
}

TEST_F(Sh4CoreTest, RunSliceCountsAndNeverSplitsADelaySlot) {
  Unblock(0);
  FillNops(kCodeBase, 1999);
  const uint32_t branchAt = kCodeBase + 2 * 1999;  // the 2,000th instruction
  Put(branchAt, 0xA000 | 0x7FE);  // bra . + 4 + 0xFFC... forward
  Put(branchAt + 2, kNop);
  cpu_->PC = kCodeBase;
  EXPECT_EQ(cpu_->RunSlice(), 0u);
  EXPECT_EQ(cpu_->bDelayPending, 0);
  // The last of the slice's 2,000 instructions is a branch. The slice goes on through the slot
  // until the jump is done, yet the frame is still charged 2,000 cycles.
  EXPECT_EQ(cpu_->PC, branchAt + 4 + 0x7FE * 2);
  EXPECT_EQ(cpu_->uFrameCycles, 2000u);
  EXPECT_EQ(g_calls, std::vector<std::string>{"tick"});
}

TEST_F(Sh4CoreTest, RunSliceWhileSleepingStillCounts) {
  cpu_->bSleeping = 1;
  cpu_->PC = kCodeBase;
  EXPECT_EQ(cpu_->RunSlice(), 0u);
  EXPECT_EQ(cpu_->PC, kCodeBase);
  EXPECT_EQ(cpu_->uFrameCycles, 2000u);
}

TEST_F(Sh4CoreTest, RunSliceStopsOnMissingFormAndStaysThere) {
  FillNops(kCodeBase, 4);
  Put(kCodeBase + 8, 0xFFFD);
  cpu_->PC = kCodeBase;
  EXPECT_EQ(cpu_->RunSlice(), 3u);
  EXPECT_EQ(cpu_->PC, kCodeBase + 8);
  // The unfinished slice adds nothing to the frame. The status stays in uStatus, so a later call
  // returns it again until it is cleared.
  EXPECT_EQ(cpu_->uFrameCycles, 0u);
  EXPECT_EQ(cpu_->Step(), 3u);  // sticky
}

TEST_F(Sh4CoreTest, FrameEndsAfterItsCycles) {
  Unblock(0);
  cpu_->bSleeping = 1;
  cpu_->uFrameCycles = kBaseCyclesPerFrame - 1000;
  g_uSpeedPercent = 50;
  // The slice runs 1,000 cycles past the old budget, and that excess carries into the next frame.
  // The 50 percent speed only enters the budget computed at this frame end.
  EXPECT_EQ(cpu_->RunSlice(), 0u);
  EXPECT_EQ(cpu_->uFrameCycles, 1000u);
  EXPECT_EQ(cpu_->uFrameCount, 1u);
  EXPECT_EQ(g_uCyclesPerFrame, 900000u);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rtc", "video", "tick"}));
}

TEST_F(Sh4CoreTest, FrameTickCountersAndDriveRefreshWindow) {
  struct Case {
    uint32_t speed;
    uint32_t cycles;
  } speeds[] = {{100, 1800000}, {50, 900000}, {250, 4500000}, {1000, 18000000}, {5000, 18000000}};
  for (const Case& c : speeds) {
    g_uSpeedPercent = c.speed;
    cpu_->FrameTick();
    EXPECT_EQ(g_uCyclesPerFrame, c.cycles) << c.speed;
  }
  // SetUp does not set this counter, so the test places it just before each edge. One drive call
  // per pair of ticks means that 64 and 127 refresh while 63 and 128 do not.
  g_uFrameTicks = 62;
  g_calls.clear();
  cpu_->FrameTick();  // 63
  cpu_->FrameTick();  // 64: refreshes start
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "drive"), 1);
  g_uFrameTicks = 126;
  g_calls.clear();
  cpu_->FrameTick();  // 127
  cpu_->FrameTick();  // 128: stop
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "drive"), 1);
  const uint32_t frames = cpu_->uFrameCount;
  const uint32_t present = g_uFramesSincePresent;
  cpu_->FrameTick();
  EXPECT_EQ(cpu_->uFrameCount, frames + 1);
  EXPECT_EQ(g_uFramesSincePresent, present + 1);
}

TEST_F(Sh4CoreTest, HandlersRunUnderTheGuestSseWord) {
  Put(kCodeBase, kNop);
  cpu_->PC = kCodeBase;
  cpu_->uMxcsr = 0x7F80;
  cpu_->Step();
  EXPECT_EQ(g_handlerMxcsr & 0xFFBF, 0x7F80u);
  // The mask drops the six sticky exception flags; what remains must be the x86 default, so Step
  // has to restore the host word.
  EXPECT_EQ(_mm_getcsr() & 0xFFC0, 0x1F80u);
}

TEST_F(Sh4CoreTest, DebugStepAddsFormCycles) {
  Put(kCodeBase, kNop);
  cpu_->PC = kCodeBase;
  cpu_->uSliceCycles = 0;
  EXPECT_EQ(cpu_->DebugStep(), 0u);
  EXPECT_EQ(cpu_->uSliceCycles, 1u);
  EXPECT_EQ(cpu_->PC, kCodeBase + 2);
}

class TraceTest : public Sh4CoreTest {
 protected:
  void SetUp() override {
    Sh4CoreTest::SetUp();
    // The trace goes to debug.txt in the current directory, so each test runs in a directory of
    // its own, and the process id keeps parallel processes apart.
    dir_ = std::filesystem::temp_directory_path() / ("velorund_trace_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The trace file is closed and the working directory moved away before remove_all deletes the
    // directory that holds the file.
    g_bTrace = 0;
    if (g_pTraceFile) std::fclose(g_pTraceFile);
    g_pTraceFile = nullptr;
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    Sh4CoreTest::TearDown();
  }
  std::filesystem::path dir_, old_;
};

TEST_F(TraceTest, WritesALinePerInstruction) {
  Put(kCodeBase, kNop);
  cpu_->PC = kCodeBase;
  cpu_->R[1] = 0xABC;
  g_bTrace = 1;
  cpu_->Step();
  // The stream is still open, so its buffered lines must be flushed before a second handle can
  // read them.
  std::fflush(g_pTraceFile);
  std::ifstream in("debug.txt");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "8C010000 .word 0x0009");
  EXPECT_NE(second.find("R1:abc "), std::string::npos);
}

TEST_F(TraceTest, FailedOpenTurnsTracingOff) {
  std::filesystem::create_directory("debug.txt");  // fopen of a directory fails
  Put(kCodeBase, kNop);
  cpu_->PC = kCodeBase;
  g_bTrace = 1;
  EXPECT_EQ(cpu_->Step(), 0u);
  EXPECT_EQ(g_bTrace, 0);
  EXPECT_EQ(cpu_->PC, kCodeBase + 2);
}

}  // namespace
