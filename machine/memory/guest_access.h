// Guest memory access through the page tables, shared by the interpreter,
// the debugger and the recompiler's slow paths. Values come back
// zero-extended; callers sign-extend where the instruction says so.
//
// An access that would cross the end of a direct 64 KB page is split into
// byte accesses, each through its own page entry, so it never reads past the
// page's host block.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine/memory/page_tables.h"

inline uint32_t GuestRead8(uint32_t address) {
  const PageEntry entry = g_aPageRead8[address >> kPageShift];
  if (IsHandlerEntry(entry)) return ReadHandlerOf(entry)(address) & 0xFF;
  return DirectPageOf(entry)[address & kPageOffsetMask];
}

inline void GuestWrite8(uint32_t address, uint32_t value) {
  const PageEntry entry = g_aPageWrite8[address >> kPageShift];
  if (IsHandlerEntry(entry)) {
    WriteHandlerOf(entry)(address, value & 0xFF);
    return;
  }
  DirectPageOf(entry)[address & kPageOffsetMask] = static_cast<uint8_t>(value);
}

namespace guest_access_detail {

inline uint32_t ReadBytes(uint32_t address, int size) {
  uint32_t value = 0;
  for (int index = 0; index < size; ++index) value |= GuestRead8(address + index) << (8 * index);
  return value;
}

inline void WriteBytes(uint32_t address, uint32_t value, int size) {
  for (int index = 0; index < size; ++index) GuestWrite8(address + index, value >> (8 * index));
}

}  // namespace guest_access_detail

inline uint32_t GuestRead16(uint32_t address) {
  const PageEntry entry = g_aPageRead16[address >> kPageShift];
  if (IsHandlerEntry(entry)) return ReadHandlerOf(entry)(address) & 0xFFFF;
  const uint32_t offset = address & kPageOffsetMask;
  if (offset > kPageOffsetMask - 1) return guest_access_detail::ReadBytes(address, 2);
  uint16_t value;
  std::memcpy(&value, DirectPageOf(entry) + offset, sizeof value);
  return value;
}

inline uint32_t GuestRead32(uint32_t address) {
  const PageEntry entry = g_aPageRead32[address >> kPageShift];
  if (IsHandlerEntry(entry)) return ReadHandlerOf(entry)(address);
  const uint32_t offset = address & kPageOffsetMask;
  if (offset > kPageOffsetMask - 3) return guest_access_detail::ReadBytes(address, 4);
  uint32_t value;
  std::memcpy(&value, DirectPageOf(entry) + offset, sizeof value);
  return value;
}

inline void GuestWrite16(uint32_t address, uint32_t value) {
  const PageEntry entry = g_aPageWrite16[address >> kPageShift];
  if (IsHandlerEntry(entry)) {
    WriteHandlerOf(entry)(address, value & 0xFFFF);
    return;
  }
  const uint32_t offset = address & kPageOffsetMask;
  if (offset > kPageOffsetMask - 1) {
    guest_access_detail::WriteBytes(address, value, 2);
    return;
  }
  const uint16_t half = static_cast<uint16_t>(value);
  std::memcpy(DirectPageOf(entry) + offset, &half, sizeof half);
}

inline void GuestWrite32(uint32_t address, uint32_t value) {
  const PageEntry entry = g_aPageWrite32[address >> kPageShift];
  if (IsHandlerEntry(entry)) {
    WriteHandlerOf(entry)(address, value);
    return;
  }
  const uint32_t offset = address & kPageOffsetMask;
  if (offset > kPageOffsetMask - 3) {
    guest_access_detail::WriteBytes(address, value, 4);
    return;
  }
  std::memcpy(DirectPageOf(entry) + offset, &value, sizeof value);
}
