// The TLB arrays at 0xF2000000-0xF3FFFFFF (ITLB) and 0xF6000000-0xF7FFFFFF
// (UTLB); 32-bit accesses only. There is no MMU: the ITLB reads 0, and the
// UTLB arrays are storage whose data array also steers store-queue flushes
// while address translation is on.
#pragma once

#include <cstdint>

constexpr uint32_t kUtlbEntries = 64;

struct ItlbAddressArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
};

struct ItlbDataArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
};

// The entry is address bits 8-13; the associative-write bit is not honoured.
struct UtlbAddressArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
};

struct UtlbDataArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
  // Entry `index` modulo the array's size.
  static uint32_t Entry(uint32_t index);
};

// Both UTLB arrays to zero; called when the memory map is built.
void ClearUtlb();
// Called when the memory map is shut down.
void ShutdownUtlb();
