/*
 * Replaces the global operator new and delete with malloc and free, counting calls in process-wide
 * atomics while a CountAllocations object keeps the flag on. The counters are shared, so only one
 * such object should live at a time.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_bCounting{false};
std::atomic<uint64_t> g_uNews{0};
std::atomic<uint64_t> g_uDeletes{0};

void* Allocate(size_t size) {
  if (g_bCounting.load(std::memory_order_relaxed)) g_uNews.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be mistaken for exhaustion.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void Release(void* p) {
  // Deleting null frees nothing, so it is not counted.
  if (!p) return;
  if (g_bCounting.load(std::memory_order_relaxed)) g_uDeletes.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace sound_test {

CountAllocations::CountAllocations() {
  g_uNews = 0;
  g_uDeletes = 0;
  g_bCounting = true;
}

CountAllocations::~CountAllocations() { g_bCounting = false; }

AllocationCounts CountAllocations::Counts() const { return {g_uNews.load(), g_uDeletes.load()}; }

}  // namespace sound_test
