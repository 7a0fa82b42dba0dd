// Write watches with real page protection: stores from C++ and from
// generated x86-64 code fault, the watches fire, the stores complete.
#include "machine/memory/watched_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include "host/fault_handler.h"
#include "host/low_arena.h"
#include "host/message_box.h"
#include "host/page_protect.h"
#include "machine/memory/vram64.h"

namespace {

constexpr uint32_t kPage = kWatchPageSize;

// What the callbacks saw, in fixed storage: they run inside the fault handler.
struct Fired {
  uintptr_t user1;
  uintptr_t user2;
};
Fired g_fired[64];
// Goes on counting past the 64 stored entries, so a test still sees the true number of firings
// when the array is full.
int g_firedCount = 0;
// Counts faults that the registry resolved. Tests compare it before and after a store to learn
// whether the page was protected.
int g_handledFaults = 0;

// The callback given to the watches. It drops the arguments once the array is full but still
// counts the call.
void RecordFiring(uintptr_t user1, uintptr_t user2) {
  if (g_firedCount < 64) g_fired[g_firedCount] = {user1, user2};
  ++g_firedCount;
}

int TimesFired(uintptr_t user1) {
  int times = 0;
  for (int i = 0; i < g_firedCount && i < 64; ++i) times += g_fired[i].user1 == user1;
  return times;
}

// The program's fault handler with a resolver that also counts.
bool ResolveAndCount(void* address) {
  // Returning false hands the fault back as unresolved, either because no registry is installed or
  // because the address belongs to none of its blocks. Such faults are not counted.
  if (g_pWatchRegistry == nullptr || !g_pWatchRegistry->HandleFault(address)) return false;
  ++g_handledFaults;
  return true;
}

// mov [rdi], esi ; ret
const uint8_t kStoreCode[] = {0x89, 0x37, 0xC3};

class WatchedMemoryTest : public ::testing::Test {
 protected:
  // Installs the fault handler before any page can be protected, then makes a 16-page block known
  // to a registry of the test's own. That registry becomes the global one last, when it is ready
  // to resolve faults, and the previous one is kept for TearDown.
  void SetUp() override {
    host::InstallFaultHandler(ResolveAndCount);
    g_firedCount = 0;
    g_handledFaults = 0;
    ASSERT_EQ(block_.Allocate(16 * kPage), 0u);
    registry_.Open();
    registry_.AddRegion(&block_);
    savedRegistry_ = std::exchange(g_pWatchRegistry, &registry_);
  }

  // Puts back the earlier registry, because registry_ dies with the fixture and the global pointer
  // would dangle. The default SIGSEGV action also returns; the next SetUp installs the handler
  // again.
  void TearDown() override {
    block_.Free();
    g_pWatchRegistry = savedRegistry_;
    std::signal(SIGSEGV, SIG_DFL);
  }

  // Turns a page number into a host address without a range check; the block has pages 0 to 15.
  uint8_t* PageAt(uint32_t page) { return block_.pBase + page * kPage; }

  // Builds a watch on a byte range of the block. user2 is ten times user1, so a test can see that
  // both values reach the callback. A deferred watch protects nothing until ApplyPendingWatches
  // runs, and next chains an existing record behind this one.
  WatchRequest Request(uint32_t offset, uint32_t size, uintptr_t user1, bool deferred = true,
                       WatchRecord* next = nullptr) {
    return WatchRequest{block_.pBase + offset, size, RecordFiring, user1, user1 * 10, next, deferred};
  }

  // A store that faults only if its page is still protected.
  int FaultsOfStore(uint8_t* at, uint8_t value = 0x5A) {
    // The handler makes the page writable and the store runs again, so one store adds at most one
    // handled fault. The volatile access keeps the compiler from removing or merging the store.
    const int before = g_handledFaults;
    *reinterpret_cast<volatile uint8_t*>(at) = value;
    // Reading the byte back shows that the store completed after the fault instead of being
    // skipped.
    EXPECT_EQ(*at, value);
    return g_handledFaults - before;
  }

  WatchedMemory block_;
  WatchRegistry registry_;
  WatchRegistry* savedRegistry_ = nullptr;
};

// Intervals are inclusive and end up sorted. Two of them merge only when they share a page.
TEST(PageIntervals, MergeOverlapsAndKeepNeighboursApart) {
  struct Case {
    std::vector<std::pair<uintptr_t, uintptr_t>> inserts;
    std::vector<std::pair<uintptr_t, uintptr_t>> expected;
  };
  // 10-12 and 12-15 share page 12 and become 10-15, while 10-11 and 12-13 merely touch and stay
  // apart. One insert can bridge several: 2-9 meets 1-2, 5-6 and 9-10, leaving 1-10.
  const Case cases[] = {
      {{{10, 12}, {12, 15}}, {{10, 15}}},
      {{{10, 11}, {12, 13}}, {{10, 11}, {12, 13}}},
      {{{12, 13}, {10, 11}}, {{10, 11}, {12, 13}}},
      {{{1, 2}, {5, 6}, {9, 10}, {2, 9}}, {{1, 10}}},
      {{{4, 8}, {5, 6}}, {{4, 8}}},
      {{{20, 21}, {1, 3}, {8, 8}}, {{1, 3}, {8, 8}, {20, 21}}},
      {{{5, 6}, {9, 12}, {6, 9}, {30, 30}}, {{5, 12}, {30, 30}}},
  };
  for (const Case& c : cases) {
    std::vector<PageInterval> intervals;
    for (auto [first, last] : c.inserts) InsertPageInterval(intervals, first, last);
    std::vector<std::pair<uintptr_t, uintptr_t>> got;
    for (const PageInterval& interval : intervals) got.emplace_back(interval.first, interval.last);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(WatchedMemoryTest, DeferredWatchFiresOnceOnTheFirstStore) {
  // Covers pages 2 to 4, so pages 1 and 5 are the unprotected neighbours tested below.
  block_.AddWatch(Request(2 * kPage, 3 * kPage, 7));
  EXPECT_EQ(FaultsOfStore(PageAt(3)), 0) << "nothing is protected before the watches are applied";
  block_.ApplyPendingWatches();
  EXPECT_EQ(block_.PendingCount(), 0u);
  EXPECT_EQ(FaultsOfStore(PageAt(1)), 0);
  EXPECT_EQ(FaultsOfStore(PageAt(5)), 0);

  EXPECT_EQ(FaultsOfStore(PageAt(3) + 100, 0x11), 1);
  ASSERT_EQ(g_firedCount, 1);
  EXPECT_EQ(g_fired[0].user1, 7u);
  EXPECT_EQ(g_fired[0].user2, 70u);
  EXPECT_EQ(block_.LiveCount(), 0u);
  // Firing uses up the whole watch, not just the page that was hit: pages 2 and 4 were never
  // written, yet they are writable again.
  for (uint32_t page : {2u, 3u, 4u}) EXPECT_EQ(FaultsOfStore(PageAt(page)), 0) << page;
  EXPECT_EQ(g_firedCount, 1);
}

TEST_F(WatchedMemoryTest, StoreFromGeneratedCodeFiresAndCompletes) {
  auto* code = static_cast<uint8_t*>(host::LowAlloc(kPage, kPage, 0, host::kLowArenaExecutable));
  ASSERT_NE(code, nullptr);
  std::memcpy(code, kStoreCode, sizeof kStoreCode);
  auto store = reinterpret_cast<void (*)(void*, uint32_t)>(code);

  // The watch covers bytes 8 to 71 of page 6, and the store at 0x40 writes bytes 64 to 67, inside
  // that range. It is not deferred, so the page is protected on return.
  WatchRecord* record = block_.AddWatch(Request(6 * kPage + 8, 64, 3, false));
  ASSERT_NE(record, nullptr);
  store(PageAt(6) + 0x40, 0xCAFEF00D);
  uint32_t stored;
  std::memcpy(&stored, PageAt(6) + 0x40, 4);
  EXPECT_EQ(stored, 0xCAFEF00Du);
  EXPECT_EQ(g_handledFaults, 1);
  EXPECT_EQ(TimesFired(3), 1);
  // A second store to the same page meets no protection, because the watch went with the first
  // fault.
  store(PageAt(6) + 0x80, 1);
  EXPECT_EQ(g_handledFaults, 1) << "the page stays writable";
  host::LowFree(code);
}

TEST_F(WatchedMemoryTest, TwoWatchesOnOnePageBothFire) {
  block_.AddWatch(Request(1 * kPage, 2 * kPage, 1));       // pages 1-2
  block_.AddWatch(Request(2 * kPage + 512, kPage, 2));     // pages 2-3
  block_.ApplyPendingWatches();
  // Page 2 belongs to both watches, so one fault has to fire both and release all three pages they
  // cover.
  EXPECT_EQ(FaultsOfStore(PageAt(2) + 600), 1);
  EXPECT_EQ(TimesFired(1), 1);
  EXPECT_EQ(TimesFired(2), 1);
  for (uint32_t page : {1u, 2u, 3u}) EXPECT_EQ(FaultsOfStore(PageAt(page)), 0) << page;
  EXPECT_EQ(block_.LiveCount(), 0u);
}

// Shows how far one fault spreads. Watch 1 releases pages 1 and 2, which costs watch 2 a page, so
// it fires as well. Page 3 is not released, because watch 3 still lists it, and the spread ends
// there.
TEST_F(WatchedMemoryTest, WatchLosingAPageFiresButItsNeighbourKeepsItsOwn) {
  block_.AddWatch(Request(1 * kPage, 2 * kPage, 1));  // pages 1-2
  block_.AddWatch(Request(2 * kPage, 2 * kPage, 2));  // pages 2-3
  block_.AddWatch(Request(3 * kPage, 2 * kPage, 3));  // pages 3-4
  block_.ApplyPendingWatches();

  EXPECT_EQ(FaultsOfStore(PageAt(1)), 1);
  EXPECT_EQ(TimesFired(1), 1);
  EXPECT_EQ(TimesFired(2), 1) << "watch 2 lost page 2 to watch 1, so it is invalidated";
  EXPECT_EQ(TimesFired(3), 0);
  EXPECT_EQ(block_.LiveCount(), 1u);
  EXPECT_EQ(FaultsOfStore(PageAt(2)), 0);

  EXPECT_EQ(FaultsOfStore(PageAt(3)), 1) << "page 3 still lists watch 3";
  EXPECT_EQ(TimesFired(2), 1) << "watch 2 was removed from page 3 too";
  EXPECT_EQ(TimesFired(3), 1);
  EXPECT_EQ(FaultsOfStore(PageAt(4)), 0);
}

TEST_F(WatchedMemoryTest, UnalignedWatchCoversEveryPageItTouches) {
  // 0xF00 + 0x200 = 0x1100, which runs past the 0x1000-byte page, so two pages need protection
  // although the watch is only 0x200 bytes long.
  block_.AddWatch(Request(4 * kPage + 0xF00, 0x200, 5));  // ends 0x100 into page 5
  block_.ApplyPendingWatches();
  EXPECT_EQ(FaultsOfStore(PageAt(5) + 0x80), 1);
  EXPECT_EQ(TimesFired(5), 1);
  EXPECT_EQ(FaultsOfStore(PageAt(4)), 0);
}

TEST_F(WatchedMemoryTest, WatchesAreClampedToTheBlock) {
  // Past the end, before the start, and wholly outside: the block's
  // neighbours are never protected.
  block_.AddWatch(Request(15 * kPage + 16, 0x10000, 1));
  // Starts two pages before the block and is three pages long, so only page 0 is left after
  // clamping.
  block_.AddWatch(WatchRequest{block_.pBase - 2 * kPage, 3 * kPage, RecordFiring, 2, 0, nullptr, 1});
  // Starts at page 20 of a 16-page block. Nothing is left to protect, and its callback must never
  // run.
  block_.AddWatch(WatchRequest{block_.pBase + 20 * kPage, kPage, RecordFiring, 3, 0, nullptr, 1});
  block_.ApplyPendingWatches();
  EXPECT_EQ(FaultsOfStore(PageAt(15) + kPage - 1), 1);
  EXPECT_EQ(FaultsOfStore(PageAt(0)), 1);
  EXPECT_EQ(TimesFired(1), 1);
  EXPECT_EQ(TimesFired(2), 1);
  EXPECT_EQ(TimesFired(3), 0);
}

TEST_F(WatchedMemoryTest, ProtectionIsChangedOncePerRunOfPages) {
  block_.AddWatch(Request(0 * kPage, 3 * kPage, 1));   // pages 0-2
  block_.AddWatch(Request(2 * kPage, 4 * kPage, 2));   // pages 2-5: one run 0-5
  block_.AddWatch(Request(8 * kPage, 2 * kPage, 3));   // pages 8-9
  block_.AddWatch(Request(10 * kPage, 2 * kPage, 4));  // pages 10-11: a run of its own
  uint64_t before = host::ProtectCallCount();
  block_.ApplyPendingWatches();
  // The runs are 0-5, 8-9 and 10-11. The first two watches share page 2 and merge; the last two
  // only touch, so they take a call each.
  EXPECT_EQ(host::ProtectCallCount() - before, 3u);

  before = host::ProtectCallCount();
  // Page 4 belongs to watch 2 alone, but that watch shares page 2 with watch 1. Both fall, and
  // their ranges 2-5 and 0-2 merge into a single run to unprotect.
  EXPECT_EQ(FaultsOfStore(PageAt(4)), 1);
  EXPECT_EQ(host::ProtectCallCount() - before, 1u) << "pages 0-5 become writable in one call";
  EXPECT_EQ(FaultsOfStore(PageAt(0)), 0);
}

TEST_F(WatchedMemoryTest, ImmediateWatchProtectsAtOnce) {
  EXPECT_NE(block_.AddWatch(Request(9 * kPage, 10, 9, false)), nullptr);
  EXPECT_EQ(FaultsOfStore(PageAt(9) + 5), 1);
  EXPECT_EQ(TimesFired(9), 1);
}

TEST_F(WatchedMemoryTest, ChainedWatchesFallTogetherAndLeaveNoDanglingLink) {
  // The tail has to exist first, since the head's request carries a pointer to its record.
  WatchRecord* tail = block_.AddWatch(Request(7 * kPage, kPage, 2, false));
  block_.AddWatch(Request(5 * kPage, kPage, 1, false, tail));
  EXPECT_EQ(FaultsOfStore(PageAt(5)), 1);
  EXPECT_EQ(TimesFired(1), 1);
  EXPECT_EQ(TimesFired(2), 0) << "a chained watch goes without its own callback";
  EXPECT_EQ(FaultsOfStore(PageAt(7)), 0);
  EXPECT_EQ(block_.LiveCount(), 0u);

  // Firing the chain's tail first clears the head's link to it.
  g_firedCount = 0;
  tail = block_.AddWatch(Request(7 * kPage, kPage, 4, false));
  block_.AddWatch(Request(5 * kPage, kPage, 3, false, tail));
  EXPECT_EQ(FaultsOfStore(PageAt(7)), 1);
  EXPECT_EQ(TimesFired(4), 1);
  // The fired tail's memory goes away here. Had the head kept its link, the next store would
  // follow it into a freed record.
  block_.ApplyPendingWatches();  // frees the fired record
  EXPECT_EQ(FaultsOfStore(PageAt(5)), 1);
  EXPECT_EQ(TimesFired(3), 1);
}

// The page is protected directly, with no watch behind it. A fault inside the block is still
// resolved, since otherwise the store could never complete, but there is no callback to run.
TEST_F(WatchedMemoryTest, UnwatchedProtectedPageIsMadeWritable) {
  host::ProtectPages(PageAt(12), kPage, host::PageAccess::kReadOnly);
  EXPECT_EQ(FaultsOfStore(PageAt(12) + 3), 1);
  EXPECT_EQ(g_firedCount, 0);
}

// Removed watches never fire and free their pages; the pages another watch
// still lists stay protected, and no chain or request keeps a link to them.
TEST_F(WatchedMemoryTest, RemovedWatchesGoWithTheirPagesAndLinks) {
  WatchRecord* chained = block_.AddWatch(Request(13 * kPage, kPage, 6, false));  // page 13
  block_.AddWatch(Request(1 * kPage, 2 * kPage, 1));                              // pages 1-2
  block_.AddWatch(Request(2 * kPage, 2 * kPage, 2));                              // pages 2-3
  block_.AddWatch(Request(6 * kPage, kPage, 3));                                  // page 6
  block_.AddWatch(Request(11 * kPage, kPage, 5, false, chained));                 // page 11, then 13
  block_.ApplyPendingWatches();
  block_.AddWatch(Request(9 * kPage, kPage, 4, true, chained));  // still pending
  block_.AddWatch(Request(10 * kPage, kPage, 3));                // pending, removed

  // Watches are chosen by their user1 value, live or pending. The value 3 therefore removes two:
  // the live one on page 6 and the pending one on page 10.
  const uintptr_t gone[] = {1, 3, 6};
  block_.RemoveWatches(gone);
  // Watches 2 and 5 stay live, and watch 4 is the one pending request.
  EXPECT_EQ(block_.LiveCount(), 2u);
  ASSERT_EQ(block_.PendingCount(), 1u);
  // This request named the record on page 13, which is now gone. The link has to be cleared before
  // the request is applied, or the new watch would point at a removed record.
  EXPECT_EQ(block_.pending[0].pNext, nullptr);
  block_.ApplyPendingWatches();

  // These pages belonged to removed watches only. Page 2 was shared with watch 2 and so must still
  // fault below.
  for (uint32_t page : {1u, 6u, 10u, 13u}) EXPECT_EQ(FaultsOfStore(PageAt(page)), 0) << "page " << page;
  EXPECT_EQ(FaultsOfStore(PageAt(2)), 1) << "page 2 still lists watch 2";
  EXPECT_EQ(FaultsOfStore(PageAt(11)), 1);
  EXPECT_EQ(FaultsOfStore(PageAt(9)), 1);
  EXPECT_EQ(g_firedCount, 3);
  for (uintptr_t user1 : {2, 4, 5}) EXPECT_EQ(TimesFired(user1), 1) << user1;
  EXPECT_EQ(block_.LiveCount(), 0u);
}

TEST_F(WatchedMemoryTest, ResetDropsEveryWatch) {
  block_.AddWatch(Request(1 * kPage, 4 * kPage, 1, false));
  block_.AddWatch(Request(8 * kPage, 1, 2));
  block_.ApplyPendingWatches();
  block_.Reset();
  EXPECT_EQ(block_.LiveCount(), 0u);
  // Every page of the block is tried, so a page left protected anywhere would show as a fault.
  for (uint32_t page = 0; page < 16; ++page) EXPECT_EQ(FaultsOfStore(PageAt(page)), 0);
  EXPECT_EQ(g_firedCount, 0);
}

TEST_F(WatchedMemoryTest, FreeKeepsPendingRequests) {
  block_.AddWatch(Request(kPage, 8, 1, false));
  block_.AddWatch(Request(kPage, 8, 2));
  // Drops the live watch, but the deferred request stays queued for a later ApplyPendingWatches.
  block_.Free();
  EXPECT_EQ(block_.LiveCount(), 0u);
  EXPECT_EQ(block_.PendingCount(), 1u);
  EXPECT_FALSE(registry_.HandleFault(PageAt(0)));
}

TEST_F(WatchedMemoryTest, RegistryAnswersOnlyForItsBlocks) {
  int outside = 0;
  EXPECT_FALSE(registry_.HandleFault(&outside));
  // The end of a block is exclusive: the address one past its last byte is not its own.
  EXPECT_FALSE(registry_.HandleFault(block_.pBase + block_.uSize));
  // Adding a block a second time must not list it twice.
  registry_.AddRegion(&block_);
  EXPECT_EQ(registry_.blocks.size(), 1u);
}

using WatchedMemoryDeathTest = WatchedMemoryTest;

TEST_F(WatchedMemoryDeathTest, FaultOutsideEveryBlockIsNotHandled) {
  // The threadsafe style runs the test again in a new process up to the statement that should die,
  // so the child does not inherit the state of a running one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The page lies in no registered block, so the resolver refuses the fault and the process ends
  // by SIGSEGV as it would without a handler.
  EXPECT_EXIT(
      {
        void* page = host::LowAlloc(kPage);
        host::ProtectPages(page, kPage, host::PageAccess::kReadOnly);
        *static_cast<volatile uint8_t*>(page) = 1;
      },
      testing::KilledBySignal(SIGSEGV), "");
}

// --- the video-memory block -------------------------------------------------

class Vram64Test : public WatchedMemoryTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because CreateVram64 adds its block to whatever registry is
    // current, and that must be the test's own.
    WatchedMemoryTest::SetUp();
    CreateVram64();
  }
  void TearDown() override {
    // Undone in the reverse order, while the test's registry is still the current one.
    FreeVram64();
    WatchedMemoryTest::TearDown();
  }
};

TEST_F(Vram64Test, BlockIsZeroedAlignedLowAndRegistered) {
  ASSERT_NE(g_pVram64, nullptr);
  EXPECT_EQ(g_pVram64Block, &g_Vram64Block);
  EXPECT_EQ(g_Vram64Block.uSize, 0x900000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_pVram64) % kPage, 0u);
  EXPECT_TRUE(host::FitsLow32(g_pVram64, g_Vram64Block.uSize));
  // Samples the block at a step just short of two pages, so the offset within the page changes
  // from one probe to the next.
  for (uint32_t offset = 0; offset < kVram64GuestSize; offset += 0x1FFF) EXPECT_EQ(g_pVram64[offset], 0);
  EXPECT_NE(std::find(registry_.blocks.begin(), registry_.blocks.end(), &g_Vram64Block), registry_.blocks.end());
}

TEST_F(Vram64Test, WriteVram64FiresWatchesLikeAGuestStore) {
  uint8_t source[64];
  for (int i = 0; i < 64; ++i) source[i] = static_cast<uint8_t>(i + 1);
  // The watch covers only 0x10000 to 0x1001F, while the write below starts at 0x10FE0. It fires
  // all the same, because protection works by whole pages.
  g_Vram64Block.AddWatch(WatchRequest{g_pVram64 + 0x10000, 0x20, RecordFiring, 8, 80, nullptr, 1});
  g_Vram64Block.ApplyPendingWatches();
  // The count is in units of 32 bytes, so 2 means 64 bytes, from 0x10FE0 to 0x1101F. The copy
  // crosses a page boundary at 0x11000.
  EXPECT_EQ(WriteVram64(0x10FE0, source, 2), 64u);
  EXPECT_EQ(TimesFired(8), 1);
  EXPECT_EQ(std::memcmp(g_pVram64 + 0x10FE0, source, 64), 0);
}

TEST_F(Vram64Test, WriteVram64StaysInsideTheBlock) {
  uint8_t source[96];
  std::memset(source, 0xAB, sizeof source);
  const uint32_t end = g_Vram64Block.uSize;
  // The guard page after the block would end the process on an overrun.
  EXPECT_EQ(WriteVram64(end - 32, source, 3), 96u);
  EXPECT_EQ(g_pVram64[end - 1], 0xAB);
  EXPECT_EQ(WriteVram64(end, source, 1), 32u);
  // Here offset plus 32 wraps round to 0 in 32-bit arithmetic, so a bounds check made on that sum
  // alone would let the copy through.
  EXPECT_EQ(WriteVram64(0xFFFFFFE0u, source, 1), 32u);
  EXPECT_EQ(WriteVram64(end - 16, source, 1), 32u);
  EXPECT_EQ(g_pVram64[end - 16], 0xAB) << "left as the first copy wrote it";
}

// Stands in for the message box and writes to stderr, where the death test looks for the caption
// and text.
void PrintBox(const char* text, const char* caption, host::MessageIcon) {
  std::fprintf(stderr, "[%s] %s\n", caption, text);
}

// Runs in a child process, so the address space it uses up is not missed by other tests. The size
// in the message, 9437184, is 0x900000, the length of the video block.
TEST(Vram64DeathTest, AllocationFailureEndsStartUpWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host::SetMessageBoxSink(PrintBox);
        // Use up the memory below 2 GB, then start the machine.
        for (size_t size = size_t{1} << 28; size >= kPage; size /= 2) {
          // PROT_NONE with MAP_NORESERVE claims addresses without committing memory, and MAP_32BIT
          // keeps the mappings in the low range that the block needs.
          while (mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0) !=
                 MAP_FAILED) {
          }
        }
        CreateVram64();
      },
      testing::ExitedWithCode(255), "\\[ERROR\\] can't allocate 9437184 bytes of video memory");
}

}  // namespace
