// The six page tables of the SH-4 address space: one entry per 64 KB guest
// page for each access kind. An entry with bit 31 set holds an area handler
// (entry AND 0x7FFFFFFF); otherwise it is the host address of the page's
// first byte. Everything an entry names lies below 0x80000000.
#pragma once

#include <cstdint>

using PageEntry = uint32_t;

// A read handler returns the value in its low 8, 16 or 32 bits; a write
// handler takes the guest address and the value.
using AreaReadHandler = uint32_t (*)(uint32_t address);
using AreaWriteHandler = void (*)(uint32_t address, uint32_t value);

constexpr uint32_t kPageCount = 65536;
constexpr PageEntry kPageHandlerBit = 0x80000000u;
constexpr uint32_t kPageShift = 16;
constexpr uint32_t kPageOffsetMask = 0xFFFF;

// Static arrays of the non-PIE program, so generated code can index them
// with a 32-bit absolute displacement.
extern PageEntry g_aPageWrite32[kPageCount];
extern PageEntry g_aPageWrite16[kPageCount];
extern PageEntry g_aPageWrite8[kPageCount];
extern PageEntry g_aPageRead32[kPageCount];
extern PageEntry g_aPageRead16[kPageCount];
extern PageEntry g_aPageRead8[kPageCount];

PageEntry MakeHandlerEntry(AreaReadHandler handler);
PageEntry MakeHandlerEntry(AreaWriteHandler handler);
PageEntry MakeDirectEntry(void* page);  // page must be 64 KB aligned

inline bool IsHandlerEntry(PageEntry entry) { return (entry & kPageHandlerBit) != 0; }

inline AreaReadHandler ReadHandlerOf(PageEntry entry) {
  return reinterpret_cast<AreaReadHandler>(static_cast<uintptr_t>(entry & ~kPageHandlerBit));
}

inline AreaWriteHandler WriteHandlerOf(PageEntry entry) {
  return reinterpret_cast<AreaWriteHandler>(static_cast<uintptr_t>(entry & ~kPageHandlerBit));
}

inline uint8_t* DirectPageOf(PageEntry entry) {
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(entry));
}
