// The end of the 32-bit guest address space. A walk over guest addresses
// counts its steps instead of comparing addresses, so that one reaching the
// last address stops there: the next address would wrap round to 0, and a
// test such as `address <= last` would then hold for ever.
#pragma once

#include <algorithm>
#include <cstdint>

constexpr uint32_t kLastGuestAddress = 0xFFFFFFFF;
constexpr uint32_t kLastGuestHalfword = 0xFFFFFFFE;
constexpr uint64_t kGuestSpaceSize = uint64_t{1} << 32;

// address + bytes, or the last address when the sum would pass it.
constexpr uint32_t AddWithinSpace(uint32_t address, uint64_t bytes) {
  return static_cast<uint32_t>(std::min<uint64_t>(address + bytes, kLastGuestAddress));
}

// address - bytes, or 0 when that would go below it.
constexpr uint32_t SubtractWithinSpace(uint32_t address, uint64_t bytes) {
  return address < bytes ? 0 : static_cast<uint32_t>(address - bytes);
}

// Calls visit(a) for a = first, first + 2, ..., up to last; nothing when
// last < first.
template <typename Visit>
void ForEachHalfword(uint32_t first, uint32_t last, Visit&& visit) {
  if (last < first) return;
  const uint32_t steps = (last - first) / 2;
  for (uint32_t step = 0; step <= steps; ++step) visit(first + 2 * step);
}
