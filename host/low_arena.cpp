/*
 * Maps page-aligned blocks that end at or below 2 GB, and keeps a registry from block address to
 * mapped length. LowAlloc maps more than it needs, trims to the aligned part, closes the last page
 * and registers the result. LowFree looks the block up there to learn how much to unmap, and
 * aborts on an address it does not find. One mutex guards the registry; the mapping calls run
 * outside it.
 */
#include "host/low_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace host {
namespace {

constexpr uintptr_t kLowLimit = 0x80000000u;

size_t PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

struct Mapping {
  void* base;
  size_t length;
};

// Never destroyed: static objects (the recompiler among them) free their
// blocks from their destructors, which may run after a function-local
// static's would have.
std::mutex& RegistryLock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}

std::unordered_map<void*, Mapping>& Registry() {
  static auto* const blocks = new std::unordered_map<void*, Mapping>;
  return *blocks;
}

}  // namespace

void* LowAlloc(size_t size, size_t alignment, size_t spareReadable, unsigned flags) {
  const size_t page = PageSize();
  if (size == 0 || alignment < page || (alignment & (alignment - 1)) != 0) return nullptr;

  // With 4 KB pages, a size of 5000 and 100 spare bytes give a body of 0x3000, or 0x4000 with the
  // guard page; at 64 KB alignment 0x13000 bytes are mapped.
  const size_t body = RoundUp(size, page) + RoundUp(spareReadable, page);
  const size_t guarded = body + page;
  // Over-map by the alignment so an aligned start always exists inside.
  const size_t mapped = guarded + alignment - page;
  const int prot = PROT_READ | PROT_WRITE | ((flags & kLowArenaExecutable) ? PROT_EXEC : 0);

  void* raw = mmap(nullptr, mapped, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (raw == MAP_FAILED) return nullptr;

  const uintptr_t rawStart = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = RoundUp(rawStart, alignment);
  const uintptr_t end = start + guarded;
  if (end > kLowLimit) {
    munmap(raw, mapped);
    return nullptr;
  }
  // Trim the unused head and tail so each block holds exactly its pages.
  if (start > rawStart) munmap(raw, start - rawStart);
  if (rawStart + mapped > end) munmap(reinterpret_cast<void*>(end), rawStart + mapped - end);
  void* block = reinterpret_cast<void*>(start);
  mprotect(reinterpret_cast<void*>(start + body), page, PROT_NONE);

  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry()[block] = Mapping{block, guarded};
  return block;
}

void LowFree(void* block) {
  if (block == nullptr) return;
  Mapping mapping;
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto it = Registry().find(block);
    if (it == Registry().end()) {
      std::fprintf(stderr, "LowFree: %p was not allocated from the low arena\n", block);
      std::abort();
    }
    mapping = it->second;
    // Erased before the unmapping: once the pages are free, another thread may be given the same
    // address and register it, and a later erase would drop that new entry.
    Registry().erase(it);
  }
  munmap(mapping.base, mapping.length);
}

bool FitsLow32(const void* p, size_t size) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  // Subtracts instead of adding, so a huge size cannot wrap round: at 0x7FFFFFF0, 0x10 bytes fit
  // and 0x11 do not.
  return address < kLowLimit && size <= kLowLimit - address;
}

uint32_t HostAddress32(const void* p) {
  if (!FitsLow32(p)) {
    std::fprintf(stderr, "host address %p does not fit in 31 bits\n", p);
    std::abort();
  }
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace host
