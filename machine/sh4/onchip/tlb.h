// The TLB arrays at 0xF2000000-0xF3FFFFFF (ITLB) and 0xF6000000-0xF7FFFFFF
// (UTLB); 32-bit accesses only.
#pragma once

#include <cstdint>

struct ItlbAddressArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
};

struct ItlbDataArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
};

struct UtlbAddressArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
};

struct UtlbDataArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
};

// Both UTLB arrays to zero; called when the memory map is built.
void ClearUtlb();
// Called when the memory map is shut down.
void ShutdownUtlb();
