/*
 * Serves guest accesses to the operand cache from one host array through two views. The RAM view
 * reduces the address to an 8 KB index and works only while CCR has kCcrOra set. The address-array
 * view hands its address to the wrapping helpers unchanged and ignores CCR, so it can reach bytes
 * that the RAM view also uses.
 */
#include "machine/sh4/onchip/operand_cache.h"

#include "machine/sh4/onchip/cache_mmu.h"
#include "machine/sh4/onchip/guarded_array.h"

namespace {

uint8_t* const g_pOperandCache = AllocateGuardedArray(kOperandCacheSize);

constexpr uint32_t kRamLineMask = 0xFFF;

// The RAM view's byte index: bit 12 picks one of two 4 KB halves, taken from
// address bit 13, or from bit 25 in index mode.
uint32_t RamIndex(uint32_t address) {
  // Address 0x7C002010 has bit 13 set and gives index 0x1010; in index mode its bit 25 is 0, so
  // the index is 0x010.
  const uint32_t half = (g_CacheMmu.CCR & kCcrOix) ? (address >> 25) & 1 : (address >> 13) & 1;
  return (address & kRamLineMask) | (half << 12);
}

uint32_t ReadRam(uint32_t address, uint32_t width) {
  // Turning the view off hides the bytes but does not erase them.
  if (!(g_CacheMmu.CCR & kCcrOra)) return 0;
  return LoadWrapped(g_pOperandCache, kOperandCacheSize, RamIndex(address), width);
}

void WriteRam(uint32_t address, uint32_t value, uint32_t width) {
  if (!(g_CacheMmu.CCR & kCcrOra)) return;
  StoreWrapped(g_pOperandCache, kOperandCacheSize, RamIndex(address), width, value);
}

}  // namespace

uint8_t* OperandCacheStore() { return g_pOperandCache; }

uint32_t OperandCacheRam::ReadByte(uint32_t address) { return ReadRam(address, 1); }
uint32_t OperandCacheRam::ReadWord(uint32_t address) { return ReadRam(address, 2); }
uint32_t OperandCacheRam::ReadDword(uint32_t address) { return ReadRam(address, 4); }
void OperandCacheRam::WriteByte(uint32_t address, uint32_t value) { WriteRam(address, value, 1); }
void OperandCacheRam::WriteWord(uint32_t address, uint32_t value) { WriteRam(address, value, 2); }
void OperandCacheRam::WriteLong(uint32_t address, uint32_t value) { WriteRam(address, value, 4); }

uint32_t OperandCacheArray::ReadDword(uint32_t address) {
  return LoadWrapped(g_pOperandCache, kOperandCacheSize, address, 4);
}

void OperandCacheArray::WriteLong(uint32_t address, uint32_t value) {
  StoreWrapped(g_pOperandCache, kOperandCacheSize, address, 4, value);
}
