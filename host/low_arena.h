// Memory below 2 GB for everything that generated code names with a 32-bit
// absolute operand, or that a page entry or lookup entry holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

enum LowArenaFlags : unsigned {
  kLowArenaReadWrite = 0,
  kLowArenaExecutable = 1,  // read-write-execute, for code buffers
};

// Maps `size` bytes (rounded up to whole pages) below 0x80000000, aligned to
// `alignment` (a power of two, at least 4 KB), zeroed. `spareReadable` extra
// readable bytes follow the block; a PROT_NONE guard page follows those, so
// an overrun faults at once. Returns null when no such mapping can be made.
void* LowAlloc(size_t size, size_t alignment = 4096, size_t spareReadable = 0,
               unsigned flags = kLowArenaReadWrite);

// Gives a block of LowAlloc back to the system. Null is ignored.
void LowFree(void* block);

// True when the whole range [p, p + size) lies below 0x80000000.
bool FitsLow32(const void* p, size_t size = 1);

// The 32-bit form of a host pointer below 0x80000000; aborts with a message
// when the pointer does not fit, since generated code would address the wrong
// memory.
uint32_t HostAddress32(const void* p);

}  // namespace host
