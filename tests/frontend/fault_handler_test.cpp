#include "host/fault_handler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "frontend/main_loop.h"
#include "machine/memory/watched_memory.h"

namespace {

int g_fired = 0;
void CountFiring(uintptr_t, uintptr_t) { ++g_fired; }

// A store into a watched page faults; the handler lets the registry resolve
// it and the store completes.
TEST(FaultHandlerTest, WatchedStoreFiresItsWatchAndLands) {
  WatchedMemory block;
  ASSERT_EQ(block.Allocate(4 * kWatchPageSize), 0u);
  WatchRegistry registry;
  registry.AddRegion(&block);
  g_pWatchRegistry = &registry;
  host::InstallFaultHandler(ResolveWriteFault);

  g_fired = 0;
  block.AddWatch({block.pBase + kWatchPageSize, 16, CountFiring, 0, 0, nullptr, 0});
  volatile uint8_t* target = block.pBase + kWatchPageSize + 8;
  *target = 0x5A;
  EXPECT_EQ(*target, 0x5A);
  EXPECT_EQ(g_fired, 1);
  *target = 0x5B;  // the watch is gone: no second fault
  EXPECT_EQ(g_fired, 1);

  g_pWatchRegistry = nullptr;
  std::signal(SIGSEGV, SIG_DFL);
}

volatile uintptr_t g_nowhere = 16;  // volatile: the compiler must not see the bad store

void CrashOutsideWatchedMemory() {
  host::InstallFaultHandler(ResolveWriteFault);
  *reinterpret_cast<volatile uint32_t*>(g_nowhere) = 1;
}

TEST(FaultHandlerDeathTest, AnUnownedFaultStillCrashes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CrashOutsideWatchedMemory(), testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
