/*
 * Checks the low-memory allocator by asking the kernel and the processor, not just the allocator:
 * mincore tells whether a page is mapped, a copied routine is really run, and faults are provoked
 * in child processes. Blocks go from LowAlloc to LowFree, and the exit test does its free in an
 * atexit handler.
 */
#include "host/low_arena.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The address must be page-aligned, or mincore fails for that reason alone. A length of 1 covers
// one page, so one status byte is enough.
bool IsMapped(void* p) {
  unsigned char state;
  return mincore(p, 1, &state) == 0;
}

TEST(LowArena, BlocksLieBelow2GbAlignedAndZeroed) {
  for (size_t alignment : {size_t{4096}, size_t{0x10000}}) {
    auto* block = static_cast<unsigned char*>(host::LowAlloc(100000, alignment));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(host::FitsLow32(block, 100000));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
    for (size_t i = 0; i < 100000; i += 997) EXPECT_EQ(block[i], 0);
    block[99999] = 1;
    EXPECT_EQ(host::HostAddress32(block), reinterpret_cast<uintptr_t>(block));
    host::LowFree(block);
  }
}

TEST(LowArena, ExecutableBlockRunsCode) {
  auto* code = static_cast<unsigned char*>(host::LowAlloc(4096, 4096, 0, host::kLowArenaExecutable));
  ASSERT_NE(code, nullptr);
  // 0x2A is 42, the value the call must return. The block has to be writable as well as executable
  // for the copy to work.
  const unsigned char movEax42Ret[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};
  std::memcpy(code, movEax42Ret, sizeof movEax42Ret);
  EXPECT_EQ(reinterpret_cast<int (*)()>(code)(), 42);
  host::LowFree(code);
}

TEST(LowArena, SpareBytesAreReadableAndFreeUnmaps) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // The block fills its page exactly, so the 3 spare bytes need a second page, and page + 2 is the
  // last of them.
  auto* block = static_cast<unsigned char*>(host::LowAlloc(page, page, 3));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[page + 2], 0);  // the spare page
  EXPECT_TRUE(IsMapped(block + page));
  host::LowFree(block);
  EXPECT_FALSE(IsMapped(block));
}

TEST(LowArenaDeathTest, OverrunHitsTheGuardPage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // A size of exactly one page puts the first byte past the block on the guard page; volatile
  // keeps the store from being optimised away.
  auto* block = static_cast<volatile unsigned char*>(host::LowAlloc(page));
  ASSERT_NE(block, nullptr);
  EXPECT_DEATH(block[page] = 1, "");
  host::LowFree(const_cast<unsigned char*>(block));
}

TEST(LowArenaDeathTest, HighPointerIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static int onTheStack;
  int local = 0;
  EXPECT_TRUE(host::FitsLow32(&onTheStack));  // non-PIE static data
  EXPECT_DEATH(host::HostAddress32(&local), "does not fit");
}

void* g_pFreedAtExit = nullptr;

// _Exit replaces the status given to exit: 3 if the page is still mapped, 0 if it is gone.
void FreeAtExit() {
  host::LowFree(g_pFreedAtExit);
  std::_Exit(IsMapped(g_pFreedAtExit) ? 3 : 0);
}

// A static object made before the arena's first use frees its block after
// main returns, when the arena's own statics would already be gone.
TEST(LowArenaDeathTest, BlocksFreedAfterMainReturnsAreUnmapped) {
  // The threadsafe style starts a new process, so the handler is registered before that process
  // first uses the arena. Handlers run in reverse order, which puts this free last.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(FreeAtExit);
        g_pFreedAtExit = host::LowAlloc(static_cast<size_t>(sysconf(_SC_PAGESIZE)));
        std::exit(g_pFreedAtExit == nullptr ? 4 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(LowArena, BadRequestsGiveNull) {
  EXPECT_EQ(host::LowAlloc(0), nullptr);
  EXPECT_EQ(host::LowAlloc(4096, 12345), nullptr);
}

}  // namespace
