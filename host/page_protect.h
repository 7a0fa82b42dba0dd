// Page protection for write-watched memory: blocks whose 4 KB pages can be
// made read-only so that the first store into them faults.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

constexpr size_t kProtectPageSize = 4096;

enum class PageAccess { kReadOnly, kReadWrite };

// Changes the access of the pages that hold [start, start + length); start
// must be page-aligned. Safe to call from a signal handler. False when the
// system refuses.
bool ProtectPages(void* start, size_t length, PageAccess access);

// Protection changes made since the process began, for the statistics and
// for tests that check batching.
uint64_t ProtectCallCount();

}  // namespace host
