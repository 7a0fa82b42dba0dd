// Compiled blocks on the whole machine: the type rule, the profiling
// lifecycle, the code check, loop budget checks, flushes (full buffers, an
// overrun, a flush asked for under a live prologue), invalidation, the
// boot-ROM call at compile time and the marker pass.
#include <unistd.h>
#include <xmmintrin.h>

#include "recompiler_fixture.h"
#include "host/low_arena.h"
#include "host/sse_control.h"
#include "machine/memory/page_tables.h"
#include "machine/sh4/soft_reset.h"

namespace {

// SH-4 encodings the programs below are written with.
uint16_t MovImm(uint32_t n, int8_t imm) { return 0xE000 | n << 8 | static_cast<uint8_t>(imm); }
uint16_t AddImm(uint32_t n, int8_t imm) { return 0x7000 | n << 8 | static_cast<uint8_t>(imm); }
uint16_t MovLStore(uint32_t m, uint32_t n) { return 0x2002 | n << 8 | m << 4; }  // mov.l Rm,@Rn
uint16_t MovLPc(uint32_t n, uint32_t at, uint32_t literal) {                    // mov.l @(disp,PC),Rn
  return 0xD000 | n << 8 | ((literal - ((at & ~3u) + 4)) / 4);
}
uint16_t Dt(uint32_t n) { return 0x4010 | n << 8; }
uint16_t Bsr(uint32_t at, uint32_t target) { return 0xB000 | (((target - at - 4) / 2) & 0xFFF); }
uint16_t Bf(uint32_t at, uint32_t target) { return 0x8B00 | (((target - at - 4) / 2) & 0xFF); }
constexpr uint16_t kRts = 0x000B, kNop = 0x0009, kSleep = 0x001B;

constexpr uint32_t kMain = 0x8C010100;
constexpr uint32_t kSub = 0x8C010202;   // above 0x8C010000: starts as a profiling block
constexpr uint32_t kLiteral = 0x8C010180;

std::vector<BlockRecord*> RecordsAt(Dynarec& d, uint32_t start) {
  std::vector<BlockRecord*> found;
  for (BlockRecord* r = d.pCurrentRecord; r != nullptr; r = r->pPrevious)
    if (r->uStart == start) found.insert(found.begin(), r);
  return found;
}

class BlockCompileTest : public RecompilerTest {
 protected:
  // main: r2 = [kLiteral]; calls sub r2 times; sleeps.
  void LoadCallLoop(uint32_t calls, const std::vector<uint16_t>& sub) {
    Load({MovLPc(2, kMain, kLiteral), Bsr(kMain + 2, kSub), kNop, Dt(2), Bf(kMain + 8, kMain + 2), kSleep},
         kMain);
    GuestWrite32(kLiteral, calls);
    Load(sub, kSub);
  }
  void RunFromMain() {
    cpu().PC = kMain;
    cpu().bSleeping = 0;
    dynarec().RunFrame();
    ASSERT_EQ(cpu().bSleeping, 1) << std::hex << "stuck at " << cpu().PC;
  }
};

TEST_F(BlockCompileTest, ProgramEntryAndBelowStartWithPageTableBlocks) {
  for (const auto& [pc, type] : {std::pair{0x8C010000u, E_BLOCK_MULTI_ACCESS},
                                 std::pair{0x0C010000u, E_BLOCK_MULTI_ACCESS},
                                 std::pair{0x8C010002u, E_BLOCK_PROFILER},
                                 std::pair{0x8C400000u, E_BLOCK_PROFILER}}) {
    Load({AddImm(1, 1), kRts, kNop}, pc);
    cpu().PC = pc;
    const uint64_t code = dynarec().CompileBlock(E_BLOCK_PROFILER);
    EXPECT_EQ(dynarec().pCurrentRecord->eType, type) << std::hex << pc;
    EXPECT_EQ(dynarec().ReadLookupSlot(pc), code);
    EXPECT_EQ(code % 16, 0u);
  }
}

TEST_F(BlockCompileTest, ProfilingBlockCountsElevenRunsThenGoesDirect) {
  LoadCallLoop(20, {AddImm(1, 1), kRts, kNop});
  RunFromMain();
  EXPECT_EQ(cpu().R[1], 20u);
  const std::vector<BlockRecord*> records = RecordsAt(dynarec(), kSub);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->numExecute & 0xFF, 11u);
  EXPECT_EQ(records[0]->eType, E_BLOCK_PROFILER);
  EXPECT_EQ(records[1]->eType, E_BLOCK_SYSTEM_MEM_ACCESS);
  EXPECT_EQ(dynarec().ReadLookupSlot(kSub), host::HostAddress32(dynarec().pCodeBuffer + records[1]->uCodeStart));
}

Sh4Handler g_pfnStoreHandler = nullptr;

// The store as the interpreter does it, noting an area-handler target as
// the recompiler's own memory sequences do in a profiling block.
void StoreNotingHandlers(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  if (IsHandlerEntry(g_aPageWrite32[cpu->R[form->n.Get(opcode)] >> kPageShift])) cpu->bHandlerUsed = 1;
  g_pfnStoreHandler(cpu, opcode, form);
}

TEST_F(BlockCompileTest, AHandlerWriteInTheThirdRunMakesAPageTableBlock) {
  const uint16_t store = MovLStore(1, 3);
  const uint32_t slot = cpu().GetInstructionForm(store)->uSlot;
  g_pfnStoreHandler = cpu().pfnOps[slot];
  cpu().pfnOps[slot] = StoreNotingHandlers;
  // Two calls with r3 in RAM, two with r3 on the on-chip register page.
  Load({MovLPc(3, kMain, kLiteral), Bsr(kMain + 2, kSub), kNop, Bsr(kMain + 6, kSub), kNop,
        MovLPc(3, kMain + 10, kLiteral + 4), Bsr(kMain + 12, kSub), kNop, Bsr(kMain + 16, kSub), kNop,
        kSleep},
       kMain);
  GuestWrite32(kLiteral, 0x8C001000);
  GuestWrite32(kLiteral + 4, 0xFF000020);  // TRA, a register behind a handler
  Load({store, AddImm(1, 1), kRts, kNop}, kSub);
  RunFromMain();
  EXPECT_EQ(cpu().R[1], 4u);
  EXPECT_EQ(Ram32(0x8C001000), 1u);
  const std::vector<BlockRecord*> records = RecordsAt(dynarec(), kSub);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->numExecute & 0xFF, 3u);
  EXPECT_EQ(records[0]->eType, E_BLOCK_MULTI_ACCESS) << "marked by the run that used a handler";
  EXPECT_EQ(records[1]->eType, E_BLOCK_MULTI_ACCESS);
}

// The code check compares the first and the last instruction only.
TEST_F(BlockCompileTest, ChangedFirstOrLastInstructionRecompilesOnEntry) {
  struct Case {
    const char* name;
    uint32_t uOffset;
    uint16_t wOpcode;
    size_t records;
    uint32_t uResult;
  };
  const Case cases[] = {
      {"first", 0, MovImm(0, 2), 2, 2},
      {"middle (not checked)", 2, AddImm(0, 5), 1, 1},
      {"last, the delay slot", 6, AddImm(0, 1), 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dynarec().Flush();
    LoadCallLoop(1, {MovImm(0, 1), AddImm(0, 0), kRts, kNop});
    RunFromMain();
    ASSERT_EQ(cpu().R[0], 1u);
    GuestWrite16(kSub + c.uOffset, c.wOpcode);
    RunFromMain();
    EXPECT_EQ(RecordsAt(dynarec(), kSub).size(), c.records);
    EXPECT_EQ(cpu().R[0], c.uResult);
  }
}

struct TickTrace {
  std::vector<uint32_t> pcs;
  std::vector<uint32_t> frameCycles;
};
TickTrace g_trace;

void TraceTick() {
  if (g_pSh4Cpu->bSleeping) return;
  g_trace.pcs.push_back(g_pSh4Cpu->PC);
  g_trace.frameCycles.push_back(g_pSh4Cpu->uFrameCycles);
}

// A loop region returns to the dispatcher on its back edge once the slice
// is full: event ticks keep coming every 2,000 cycles while it runs.
TEST_F(BlockCompileTest, LoopRegionLeavesForTheEventTickEvery2000Cycles) {
  g_trace = TickTrace{};
  g_Sh4Links.TickPeripherals = TraceTick;
  const uint32_t loop = kMain + 2;
  const uint32_t branch = kMain + 6;
  Load({MovLPc(4, kMain, kLiteral), AddImm(5, 1), Dt(4), Bf(branch, loop), kSleep}, kMain);
  GuestWrite32(kLiteral, 30000);
  RunFromMain();
  EXPECT_EQ(cpu().R[5], 30000u);
  ASSERT_GE(g_trace.pcs.size(), 40u) << "the loop kept the dispatcher waiting";
  size_t atBranch = 0;
  for (size_t k = 0; k < g_trace.pcs.size(); ++k) {
    if (g_trace.pcs[k] == branch) ++atBranch;
    if (k > 0) {
      const uint32_t step = g_trace.frameCycles[k] - g_trace.frameCycles[k - 1];
      EXPECT_GE(step, kEventTickCycles);
      EXPECT_LT(step, kEventTickCycles + 10) << "tick " << k;
    }
  }
  EXPECT_GE(atBranch + 2, g_trace.pcs.size()) << "ticks inside the loop stop on its branch";
}

TEST_F(BlockCompileTest, FullBuffersFlushBeforeACompilation) {
  struct Case {
    uint32_t uCode;
    uint32_t uRecords;
    bool bFlush;
  };
  const Case cases[] = {
      {kCodeLimit - kCodeReserve - 1, 0, false},
      {kCodeLimit - kCodeReserve, 0, true},
      {0x1000, kRecordBufferSize - kRecordReserve - 16, false},
      {0x1000, kRecordBufferSize - kRecordReserve, true},
  };
  Load({AddImm(1, 1), kRts, kNop}, kSub);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.uCode << " " << c.uRecords);
    dynarec().Flush();
    cpu().PC = kSub;
    dynarec().CompileBlock(E_BLOCK_PROFILER);
    dynarec().uCodeOffset = c.uCode;
    dynarec().uRecordOffset = c.uRecords;
    Publish(0x8C300000, 0x12345670);
    cpu().PC = kSub + 2;
    const uint64_t code = dynarec().CompileBlock(E_BLOCK_PROFILER);
    EXPECT_EQ(dynarec().ReadLookupSlot(0x8C300000), c.bFlush ? 0u : 0x12345670u);
    EXPECT_EQ(dynarec().ReadLookupSlot(kSub) != 0, !c.bFlush);
    EXPECT_EQ(dynarec().pCurrentRecord->pPrevious == nullptr, c.bFlush);
    EXPECT_EQ(code == reinterpret_cast<uintptr_t>(dynarec().pCodeBuffer) + sizeof(BlockHeader), c.bFlush);
  }
}

// A block that does not fit is dropped with the whole cache and compiled
// again into the empty buffer.
TEST_F(BlockCompileTest, OverrunFlushesAndCompilesAgain) {
  LoadCallLoop(3, {AddImm(1, 1), AddImm(1, 2), AddImm(1, 3), AddImm(1, 4), kRts, kNop});
  Publish(0x8C300000, 0x12345670);
  dynarec().uCodeOffset = 0x4000;
  dynarec().uCodeLimit = 0x4000 + 0x40;  // less than the prologues take
  cpu().PC = kSub;
  const uint64_t code = dynarec().CompileBlock(E_BLOCK_PROFILER);
  dynarec().uCodeLimit = kCodeLimit;
  EXPECT_EQ(Messages(), std::vector<std::string>{"dynaBufferOverrun: chungo"});
  EXPECT_EQ(dynarec().bBufferOverrun, 0);
  EXPECT_EQ(code, reinterpret_cast<uintptr_t>(dynarec().pCodeBuffer) + sizeof(BlockHeader));
  EXPECT_EQ(dynarec().ReadLookupSlot(0x8C300000), 0u);
  EXPECT_EQ(dynarec().ReadLookupSlot(kSub), code);
  RunFromMain();
  EXPECT_EQ(cpu().R[1], 30u);
}

// The twelfth entry of a profiling block asks for its direct form from the
// prologue; when that compilation needs a flush, nothing is compiled under
// the live prologue: it returns to the dispatcher, which compiles afresh.
TEST_F(BlockCompileTest, FlushAskedForUnderAPrologueReturnsToTheDispatcher) {
  LoadCallLoop(11, {AddImm(1, 1), kRts, kNop});
  RunFromMain();
  ASSERT_EQ(RecordsAt(dynarec(), kSub).size(), 1u);
  const uint32_t oldSub = dynarec().ReadLookupSlot(kSub);
  dynarec().uCodeOffset = kCodeLimit - kCodeReserve;
  GuestWrite32(kLiteral, 1);
  RunFromMain();
  EXPECT_EQ(cpu().R[1], 12u);
  const std::vector<BlockRecord*> records = RecordsAt(dynarec(), kSub);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->eType, E_BLOCK_PROFILER) << "compiled by the dispatcher after the flush";
  EXPECT_NE(dynarec().ReadLookupSlot(kSub), oldSub);
}

uint32_t g_uBiosCallPc = 0;
uint32_t g_uBiosCallMxcsr = 0;

void ReturnFromBiosCall(uint32_t pc) {
  g_uBiosCallPc = pc;
  g_uBiosCallMxcsr = _mm_getcsr();
  g_pSh4Cpu->PC = g_pSh4Cpu->PR;
}

TEST_F(BlockCompileTest, BootRomCallRunsAtCompileTimeUnderTheHostWord) {
  g_bBiosHle = 1;
  g_Sh4Links.BiosCall = ReturnFromBiosCall;
  Load({AddImm(1, 7), kSleep}, kSub);
  cpu().PR = kSub;
  cpu().PC = 0x8C0000B0;
  dynarec().RunFrame();
  EXPECT_EQ(g_uBiosCallPc, 0x8C0000B0u);
  EXPECT_EQ(g_uBiosCallMxcsr, host::kHostMxcsr);
  EXPECT_EQ(cpu().R[1], 7u);
  EXPECT_EQ(dynarec().pCurrentRecord->uStart, kSub);
  EXPECT_EQ(dynarec().ReadLookupSlot(0x8C0000B0), 0u);

  // The next call returns into the block already there.
  const uint32_t records = dynarec().uRecordOffset;
  cpu().PC = 0x8C0000B0;
  cpu().bSleeping = 0;
  dynarec().RunFrame();
  EXPECT_EQ(cpu().R[1], 14u);
  EXPECT_EQ(dynarec().uRecordOffset, records);
}

// The boot ROM's services as far as these tests need them: every vector
// returns to PR but the reset vector, which passes the branch on.
void ReturnUnlessReset(uint32_t pc) {
  if (pc != 0x8C000004) g_pSh4Cpu->PC = g_pSh4Cpu->PR;
}

// A program that returns to the boot ROM (rts to the initial PR, or through
// the menu vector that returns there) runs on into the zero RAM at
// 0x8C000004 and stops there, while frames keep ending. A hang here is the
// dispatcher calling the vector's service for ever without time passing.
TEST_F(BlockCompileTest, AReturnToTheBootRomStopsAtTheResetVectorWhileFramesEnd) {
  constexpr uint32_t kMenuLiteral = kSub + 10;  // 4-aligned after the code
  struct Case {
    const char* name;
    std::vector<uint16_t> program;
  };
  const Case cases[] = {
      {"rts", {kRts, kNop}},
      {"jmp through 0x8C0000E0", {MovLPc(1, kSub, kMenuLiteral), 0x412B /* jmp @r1 */, kNop}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RebuildMachine();
    g_bBiosHle = 1;
    g_Sh4Links.BiosCall = ReturnUnlessReset;
    Load(c.program, kSub);
    GuestWrite32(kMenuLiteral, 0x8C0000E0);
    cpu().PR = 0x8C000004;
    cpu().PC = kSub;
    alarm(60);  // a hang ends the test program instead of the run
    for (int frame = 0; frame < 3; ++frame) dynarec().RunFrame();
    alarm(0);
    EXPECT_EQ(cpu().PC, 0x8C000004u);
    EXPECT_EQ(cpu().uStatus, kSh4StatusNoForm);
  }
}

TEST_F(BlockCompileTest, InvalidationClearsTheEntriesWhereBlocksStart) {
  struct Case {
    uint32_t uAddress;
    uint32_t uLength;
    std::vector<uint32_t> cleared;
    std::vector<uint32_t> kept;
  };
  const Case cases[] = {
      {0x8C010000, 1, {}, {0x8C010000}},
      {0x8C010000, 2, {0x8C010000}, {0x8C010002}},
      {0x8C010001, 2, {0x8C010000}, {0x8C010002}},
      {0x0C010000, 6, {0x8C010000, 0x8C010004}, {0x8C010006}},
      {0x8CFFFFFC, 0x10000, {0x8CFFFFFC, 0x8CFFFFFE}, {0x8C000000}},  // stops at the table's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.uAddress << " " << c.uLength);
    for (uint32_t a : c.cleared) Publish(a, 0x1234);
    for (uint32_t a : c.kept) Publish(a, 0x1234);
    dynarec().InvalidateRange(c.uAddress, c.uLength);
    for (uint32_t a : c.cleared) EXPECT_EQ(dynarec().ReadLookupSlot(a), 0u) << std::hex << a;
    for (uint32_t a : c.kept) EXPECT_EQ(dynarec().ReadLookupSlot(a), 0x1234u) << std::hex << a;
  }
}

TEST_F(BlockCompileTest, TwoResetRequestsGiveOneResetAtTheNextFrame) {
  cpu().R[15] = 0x1111;
  cpu().bSleeping = 1;
  RequestSh4Reset();
  RequestSh4Reset();
  EXPECT_EQ(cpu().R[15], 0x1111u);
  g_uCyclesPerFrame = 4000;
  dynarec().RunFrame();
  EXPECT_FALSE(IsSh4ResetPending());
  EXPECT_EQ(cpu().R[15], 0x8C00F400u);
  // The empty boot ROM holds no instruction: the CPU stays there and the
  // frame still ends.
  EXPECT_EQ(cpu().PC, 0xA0000000u);
  EXPECT_EQ(cpu().uStatus, kSh4StatusNoForm);
}

// The marker pass rewrites only blocks it marked itself: guest bytes that
// look like a marker are left alone, and a marked block outside RAM and the
// boot ROM ends the program with the message.
TEST_F(BlockCompileTest, MarkerPassLeavesGuestBytesAlone) {
  Load({AddImm(1, 1), kRts, kNop}, kSub);
  cpu().PC = kSub;
  dynarec().CompileBlock(E_BLOCK_PROFILER);
  BlockRecord* const record = dynarec().pCurrentRecord;
  Load({0x8249, static_cast<uint16_t>(record->uCodeStart), static_cast<uint16_t>(record->uCodeStart >> 16)},
       kSub);
  Load({AddImm(2, 1), kSleep}, kSub - 0x40);
  cpu().PC = kSub - 0x40;
  dynarec().CompileBlock(E_BLOCK_PROFILER);
  EXPECT_EQ(ReadGuestWord(kSub), 0x8249u);
  EXPECT_EQ(ReadGuestWord(kSub + 2), record->uCodeStart & 0xFFFF);
}

TEST_F(BlockCompileTest, MarkedBlockOutsideRamEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Load({AddImm(1, 1), kRts, kNop}, kSub);
  cpu().PC = kSub;
  dynarec().CompileBlock(E_BLOCK_PROFILER);
  BlockRecord* const record = dynarec().pCurrentRecord;
  record->uFlags |= E_RECORD_MARKED;
  record->uStart = 0x10000000;  // the tile accelerator: no host memory
  Load({0x8249, static_cast<uint16_t>(record->uCodeStart), static_cast<uint16_t>(record->uCodeStart >> 16)},
       kSub);
  Load({AddImm(2, 1), kSleep}, kSub - 0x40);
  cpu().PC = kSub - 0x40;
  g_pfnDynarecMessage = [](const char* text, const char* caption) {
    std::fprintf(stderr, "%s / %s\n", caption, text);
  };
  EXPECT_EXIT(dynarec().CompileBlock(E_BLOCK_PROFILER), testing::ExitedWithCode(0),
              "ERROR / Bad code Address. This app/game doesn't work");
}

}  // namespace
