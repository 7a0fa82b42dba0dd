/*
 * Keeps the two UTLB arrays as plain words that read back as written. Guest handlers take the
 * entry from the address, while Entry takes an index directly for store-queue flushes. The ITLB
 * handlers hold no state.
 */
#include "machine/sh4/onchip/tlb.h"

#include <cstring>

#include "machine/sh4/onchip/guarded_array.h"

namespace {

uint32_t* const g_pUtlbAddress =
    reinterpret_cast<uint32_t*>(AllocateGuardedArray(kUtlbEntries * sizeof(uint32_t)));
uint32_t* const g_pUtlbData = reinterpret_cast<uint32_t*>(AllocateGuardedArray(kUtlbEntries * sizeof(uint32_t)));

// Address 0xF6000300 gives entry 3; higher bits are ignored, so the entries repeat every 0x4000
// bytes.
uint32_t EntryOf(uint32_t address) { return (address >> 8) & (kUtlbEntries - 1); }

}  // namespace

uint32_t ItlbAddressArray::ReadDword(uint32_t) { return 0; }
void ItlbAddressArray::WriteLong(uint32_t, uint32_t) {}
uint32_t ItlbDataArray::ReadDword(uint32_t) { return 0; }
void ItlbDataArray::WriteLong(uint32_t, uint32_t) {}

uint32_t UtlbAddressArray::ReadDword(uint32_t address) { return g_pUtlbAddress[EntryOf(address)]; }
void UtlbAddressArray::WriteLong(uint32_t address, uint32_t value) { g_pUtlbAddress[EntryOf(address)] = value; }

uint32_t UtlbDataArray::ReadDword(uint32_t address) { return g_pUtlbData[EntryOf(address)]; }
void UtlbDataArray::WriteLong(uint32_t address, uint32_t value) { g_pUtlbData[EntryOf(address)] = value; }
uint32_t UtlbDataArray::Entry(uint32_t index) { return g_pUtlbData[index & (kUtlbEntries - 1)]; }

// ResetOnChipPeripherals does not call this.
void ClearUtlb() {
  std::memset(g_pUtlbAddress, 0, kUtlbEntries * sizeof(uint32_t));
  std::memset(g_pUtlbData, 0, kUtlbEntries * sizeof(uint32_t));
}

// Nothing is freed, because the arrays are allocated once at program start.
void ShutdownUtlb() {}
