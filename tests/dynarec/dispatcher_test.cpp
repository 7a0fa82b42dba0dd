// The generated frame loop with stub blocks: the lookup over every mirror,
// the turns (sleeping, tick, interrupt check), the frame end, the event
// tick, the SSE control word and the System V contract with C++.
#include <xmmintrin.h>

#include "recompiler_fixture.h"
#include "host/low_arena.h"
#include "host/sse_control.h"

namespace {

using namespace x64;

// What the hooks of the event tick saw.
struct TickLog {
  uint32_t uTicks = 0;
  uint32_t uMxcsr = 0;
  // Values are ORed in tick by tick, so one nonzero probe result stays visible to the end of the
  // test.
  uint64_t uAlignment = 0;
  uint32_t uArm7Cycles = 0;
  uint32_t uArm7Runs = 0;
  bool bArm7Running = false;
};
TickLog g_log;

// Stands in for the peripheral tick and runs inside the event tick, so the control word and stack
// state it samples are those the dispatcher gave its host call.
void CountTick() {
  ++g_log.uTicks;
  g_log.uMxcsr = _mm_getcsr();
  g_log.uAlignment |= VelorundStackProbe();
}

bool Arm7Running() { return g_log.bArm7Running; }
// Adds up the cycles asked for over several runs, which lets a test check the share per tick
// without storing each call.
uint32_t Arm7Run(uint32_t cycles) {
  g_log.uArm7Cycles += cycles;
  ++g_log.uArm7Runs;
  return 0;
}

// Cells the stub blocks write (static data lies below 2 GB).
uint32_t g_aCells[8];

// Called from a stub block through CallHost, so it reads the control word in force while generated
// code runs.
void RecordMxcsrInBlock() { g_aCells[7] = _mm_getcsr(); }

class DispatcherTest : public RecompilerTest {
 protected:
  // The log and the cells are globals that outlive a test, so each test clears them. The hooks go
  // in after the base set-up, which prepares the machine they belong to.
  void SetUp() override {
    RecompilerTest::SetUp();
    g_log = TickLog{};
    std::memset(g_aCells, 0, sizeof g_aCells);
    g_Sh4Links.TickPeripherals = CountTick;
    g_Arm7Links = Arm7Links{Arm7Running, Arm7Run};
  }

  // A block that ends the frame after doing `body`.
  uint32_t FinalStub(const std::function<void(Emitter&)>& body) {
    return Stub([&](Emitter& e) {
      body(e);
      // Without this flag the loop would look up PC again and run the same stub, since the stubs
      // leave PC alone.
      e.mov(mem8(&g_bFrameDone), 1);
    });
  }
};

TEST_F(DispatcherTest, LookupFindsTheEntryOfEveryMirror) {
  struct Case {
    uint32_t uAddress;
    uint32_t uIndex;
  };
  // Indices count 2-byte instructions. The first 2 MB take 0 to 0xFFFFF and RAM follows from
  // 0x100000: 0x8C010000 has RAM offset 0x10000, so 0x8000 + 0x100000 = 0x108000. 0x8D010000 gives
  // the same, because RAM repeats every 16 MB.
  const Case cases[] = {
      {0xA0000000, 0},        {0x80000000, 0},        {0x00000000, 0},
      {0xA01FFFFE, 0xFFFFF},  {0x8C010000, 0x108000}, {0xAC010000, 0x108000},
      {0x0C010000, 0x108000}, {0x8D010000, 0x108000}, {0x00200000, 0x200000},
      {0x8C200000, 0x200000}, {0x8CFFFFFE, 0x8FFFFF}, {0xA5000002, 0x100001},
      {0xE0000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.uAddress);
    EXPECT_EQ(BlockLookupIndex(c.uAddress), c.uIndex);
    // The stub writes the address of its own case, tying the generated lookup to the C++ index
    // checked just above.
    const uint32_t stub = FinalStub([&](Emitter& e) { e.mov(mem32(&g_aCells[0]), c.uAddress); });
    dynarec().pBlockLookup[c.uIndex] = stub;
    cpu().PC = c.uAddress;
    g_aCells[0] = 0;
    dynarec().RunFrame();
    EXPECT_EQ(g_aCells[0], c.uAddress) << "the generated lookup took another entry";
    // Several cases share an index, so a leftover stub must not answer for the next one.
    dynarec().pBlockLookup[c.uIndex] = 0;
  }
}

TEST_F(DispatcherTest, SleepingTurnsCountTimeAndRunNoBlock) {
  g_uCyclesPerFrame = 10000;
  cpu().bSleeping = 1;
  cpu().PC = kCode;  // no block: a block would have to be compiled
  dynarec().RunFrame();
  // 10,000 cycles at 2,000 per tick make five ticks and leave no excess in the frame counter.
  EXPECT_EQ(g_log.uTicks, 5u);
  EXPECT_EQ(cpu().uFrameCycles, 0u);
  EXPECT_EQ(dynarec().ReadLookupSlot(kCode), 0u);
  EXPECT_EQ(dynarec().uCodeOffset, 0u);
}

TEST_F(DispatcherTest, AFullSliceMovesIntoFrameTimeBeforeTheBlockRuns) {
  // 2,500 is more than one tick's worth. The whole slice moves, not just 2,000 of it: the block
  // sees 100 + 2,500 = 2,600 frame cycles and an empty slice.
  cpu().uSliceCycles = 2500;
  cpu().uFrameCycles = 100;
  Publish(kCode, FinalStub([&](Emitter& e) {
            e.mov(eax, mem32(&cpu().uFrameCycles));
            e.mov(mem32(&g_aCells[0]), eax);
            e.mov(eax, mem32(&cpu().uSliceCycles));
            e.mov(mem32(&g_aCells[1]), eax);
          }));
  cpu().PC = kCode;
  dynarec().RunFrame();
  EXPECT_EQ(g_aCells[0], 2600u);
  EXPECT_EQ(g_aCells[1], 0u);
  EXPECT_EQ(g_log.uTicks, 1u);
}

uint32_t PriorityFive(uint32_t) { return 5; }

TEST_F(DispatcherTest, AChangedInterruptStateIsAcceptedBeforeTheLookup) {
  g_Sh4Links.GetInterruptPriority = PriorityFive;
  cpu().SR = 0x40000000;  // privileged, mask 0, BL clear
  cpu().SwitchRegisterBank();
  cpu().VBR = 0x8C000000;
  cpu().PC = kCode;
  cpu().QueueInterrupt(0x400);
  ASSERT_EQ(cpu().bIrqChanged, 1);
  Publish(kCode, FinalStub([](Emitter& e) { e.mov(mem32(&g_aCells[0]), 1); }));
  // Interrupts enter at VBR + 0x600, here 0x8C000600. Both entries have a stub, so the cell tells
  // which one ran first.
  Publish(0x8C000600, FinalStub([](Emitter& e) { e.mov(mem32(&g_aCells[0]), 2); }));
  dynarec().RunFrame();
  EXPECT_EQ(g_aCells[0], 2u) << "the handler's block runs in the same turn";
  EXPECT_EQ(cpu().bIrqChanged, 0);
  EXPECT_EQ(cpu().SPC, kCode);
  // The slice was empty, so the interrupt was taken without waiting for an event tick.
  EXPECT_EQ(g_log.uTicks, 0u);
}

// A guest loop of 500 cycles per block: an event tick every four blocks,
// frames as long as the speed percent says, one frame late.
TEST_F(DispatcherTest, FramesEndAtTheirLengthAndFollowTheSpeedPercent) {
  g_uSpeedPercent = 1;
  g_uCyclesPerFrame = CyclesPerFrameFor(1);  // 18,000 cycles
  Publish(kCode, Stub([&](Emitter& e) {
            e.add(mem32(&cpu().uSliceCycles), 500);
            e.add(mem32(&g_aCells[0]), 1);
          }));
  cpu().PC = kCode;
  uint32_t ticks[3];
  uint32_t blocks[3];
  for (int frame = 0; frame < 3; ++frame) {
    g_log.uTicks = 0;
    g_aCells[0] = 0;
    // The new percent is set before the second frame runs, but that frame's length was fixed when
    // the first one ended, so only the third frame is longer.
    if (frame == 1) g_uSpeedPercent = 2;
    dynarec().RunFrame();
    ticks[frame] = g_log.uTicks;
    blocks[frame] = g_aCells[0];
    EXPECT_EQ(g_bFrameDone, 1);
    EXPECT_LT(cpu().uFrameCycles, kEventTickCycles) << "frame " << frame;
  }
  // The turn whose tick ends the frame still runs its block.
  EXPECT_EQ(ticks[0], 9u);
  // A tick comes before blocks 5, 9, 13 and so on, so the ninth comes before block 37, which still
  // runs. Its 500 cycles stay in the slice, so the next nine ticks need only 36 blocks.
  EXPECT_EQ(blocks[0], 37u);
  EXPECT_EQ(ticks[1], 9u) << "the frame in progress keeps its length";
  EXPECT_EQ(blocks[1], 36u);
  EXPECT_EQ(ticks[2], 18u);
  EXPECT_EQ(blocks[2], 72u);
  EXPECT_EQ(cpu().uFrameCount, 3u);
}

TEST_F(DispatcherTest, EventTickEndsTheFrameAndKeepsTheExcess) {
  struct Case {
    uint32_t uSpeedBefore;
    uint32_t uSpeedAfter;
  };
  for (const Case& c : {Case{100, 100}, Case{100, 200}, Case{200, 50}}) {
    SCOPED_TRACE(testing::Message() << c.uSpeedBefore << "% -> " << c.uSpeedAfter << "%");
    g_uCyclesPerFrame = CyclesPerFrameFor(c.uSpeedBefore);
    g_uSpeedPercent = c.uSpeedAfter;
    // The excess must be measured against the old length. Going from 100% to 200%, subtracting the
    // new, longer length would wrap the unsigned counter.
    cpu().uFrameCycles = g_uCyclesPerFrame + 300;
    g_bFrameDone = 0;
    Dynarec::EventTick();
    EXPECT_EQ(g_bFrameDone, 1);
    EXPECT_EQ(cpu().uFrameCycles, 300u);
    EXPECT_EQ(g_uCyclesPerFrame, CyclesPerFrameFor(c.uSpeedAfter));
  }
  // Below the frame length the tick must leave both the flag and the counter as they were.
  g_bFrameDone = 0;
  cpu().uFrameCycles = 5;
  Dynarec::EventTick();
  EXPECT_EQ(g_bFrameDone, 0);
  EXPECT_EQ(cpu().uFrameCycles, 5u);
}

TEST_F(DispatcherTest, EventTickRunsTheArm7OnlyOutOfReset) {
  Dynarec::EventTick();
  EXPECT_EQ(g_log.uArm7Runs, 0u);
  g_log.bArm7Running = true;
  Dynarec::EventTick();
  Dynarec::EventTick();
  EXPECT_EQ(g_log.uArm7Runs, 2u);
  // Two runs of 125 cycles each, one ARM7 cycle for 16 of the 2,000 in a tick. The tick made
  // before the ARM7 was running adds nothing.
  EXPECT_EQ(g_log.uArm7Cycles, 250u);
  EXPECT_EQ(g_log.uTicks, 3u);
}

// The guest's word is in force exactly while generated code runs.
TEST_F(DispatcherTest, GuestSseWordOnlyInGeneratedCode) {
  ASSERT_EQ(cpu().uMxcsr, kMxcsrTruncate);
  // With a tick ahead of the block, a single frame covers the switch to the host's word and back
  // to the guest's.
  cpu().uSliceCycles = kEventTickCycles;  // the first turn ticks
  Publish(kCode, FinalStub([](Emitter& e) { e.CallHost(reinterpret_cast<const void*>(&RecordMxcsrInBlock)); }));
  cpu().PC = kCode;
  host::LoadSseControl(host::kHostMxcsr);
  dynarec().RunFrame();
  EXPECT_EQ(g_log.uTicks, 1u);
  EXPECT_EQ(g_log.uMxcsr, host::kHostMxcsr) << "the event tick runs under the host's word";
  EXPECT_EQ(g_aCells[7], kMxcsrTruncate) << "the block after the tick runs under the guest's";
  EXPECT_EQ(_mm_getcsr(), host::kHostMxcsr) << "RunFrame gives the host's word back";

  // A second, different word shows that the dispatcher loads the CPU's field on each entry and not
  // a fixed constant. PC still points at the same stub.
  cpu().uMxcsr = kMxcsrNearest | 0x40;  // any word the guest's FPSCR gave
  dynarec().RunFrame();
  EXPECT_EQ(g_aCells[7], kMxcsrNearest | 0x40);
  EXPECT_EQ(_mm_getcsr(), host::kHostMxcsr);
}

TEST_F(DispatcherTest, HostCallsFindTheStackAligned) {
  cpu().uSliceCycles = kEventTickCycles;
  Publish(kCode, FinalStub([](Emitter& e) {
            e.CallHost(reinterpret_cast<const void*>(&VelorundStackProbe));
            e.mov(mem32(&g_aCells[0]), eax);
          }));
  // A nonzero start value, so that the zero expected below can only come from the probe's result.
  g_aCells[0] = 0xFF;
  cpu().PC = kCode;
  dynarec().RunFrame();
  EXPECT_EQ(g_log.uTicks, 1u);
  EXPECT_EQ(g_log.uAlignment, 0u) << "the dispatcher's call of the event tick";
  EXPECT_EQ(g_aCells[0], 0u) << "a block's own host call";
}

// A plain function gives CallHost an ordinary code address, which a member function does not have.
void RunFrameOfGDynarec() { g_Dynarec.RunFrame(); }

// A generated caller holds sentinels in the registers System V wants kept
// across RunFrame, while the block clobbers all of them.
TEST_F(DispatcherTest, RunFrameKeepsTheCalleeSavedRegisters) {
  const R64 kept[] = {rbx, rbp, r12, r13, r14, r15};
  Publish(kCode, FinalStub([&](Emitter& e) {
            for (R64 r : kept) e.mov(r, int64_t{-1});
          }));
  cpu().PC = kCode;
  static uint64_t seen[6];
  const uint32_t caller = Stub([&](Emitter& e) {
    // This caller is itself called from C++, so it must save the same registers before loading
    // sentinels and pop them in reverse order.
    for (R64 r : kept) e.push(r);
    // Each register gets its own value, 0x1111 up to 0x6666, so swapped registers fail as well as
    // lost ones.
    for (int k = 0; k < 6; ++k) e.mov(kept[k], int64_t{0x1111 * (k + 1)});
    e.CallHost(reinterpret_cast<const void*>(&RunFrameOfGDynarec));
    // The values are stored before the pops, which would overwrite them with the C++ caller's.
    for (int k = 0; k < 6; ++k) e.mov(mem64(&seen[k]), kept[k]);
    for (int k = 5; k >= 0; --k) e.pop(kept[k]);
  }, 1);
  reinterpret_cast<void (*)()>(static_cast<uintptr_t>(caller))();
  for (int k = 0; k < 6; ++k) EXPECT_EQ(seen[k], 0x1111u * (k + 1)) << "register " << k;
}

}  // namespace
