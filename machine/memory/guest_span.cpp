/*
 * Turns guest addresses into bounded host spans: each address is folded onto its block, checked
 * against the block's range and cut at its end, and copies take the shorter of two spans.
 */
#include "machine/memory/guest_span.h"

#include <algorithm>
#include <cstring>

#include "machine/memory/memory_map.h"

namespace {

// Also clears bits 24 and 25, folding the four 16 MB repeats together: 0xAD001000 becomes
// 0x0C001000.
constexpr uint32_t kRamMirrorMask = 0x1CFFFFFF;
constexpr uint32_t kRamFirst = 0x0C000000;
constexpr uint32_t kRamEnd = 0x10000000;
constexpr uint32_t kRamOffsetMask = 0x00FFFFFF;
constexpr uint32_t kAreaMask = 0x1FFFFFFF;
constexpr uint32_t kSoundRamFirst = 0x00800000;

}  // namespace

GuestSpan ClipToBlock(uint8_t* block, uint32_t size, uint32_t offset, uint32_t length) {
  if (block == nullptr || offset >= size) return {};
  return {block + offset, std::min(length, size - offset)};
}

GuestSpan RamSpan(uint32_t address, uint32_t length) {
  const uint32_t masked = address & kRamMirrorMask;
  if (masked < kRamFirst || masked >= kRamEnd) return {};
  return ClipToBlock(g_pRam, kRamSize, address & kRamOffsetMask, length);
}

GuestSpan SoundRamSpan(uint32_t address, uint32_t length) {
  const uint32_t masked = address & kAreaMask;
  // Without this test the subtraction below would wrap for lower addresses.
  if (masked < kSoundRamFirst) return {};
  return ClipToBlock(g_pSoundRam, kSoundRamSize, masked - kSoundRamFirst, length);
}

uint32_t CopySpan(GuestSpan destination, GuestSpan source) {
  const uint32_t count = std::min(destination.uLength, source.uLength);
  // The spans may overlap within one block, hence memmove; empty spans may hold null pointers.
  if (count != 0) std::memmove(destination.pHost, source.pHost, count);
  return count;
}
