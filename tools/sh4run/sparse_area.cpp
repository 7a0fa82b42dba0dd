/*
 * Serves CPU memory accesses from a case's blocks plus a map of the bytes written since, without
 * changing the blocks. The page tables hold plain functions, which reach the area through one
 * global pointer, so MapAllPages and Use must both come before the first access.
 */
#include "tools/sh4run/sparse_area.h"

#include "machine/memory/page_tables.h"

namespace sh4run {

namespace {

// Not owned. Runner::Run points it at a local area and clears it before that area goes away.
SparseArea* g_pCurrent = nullptr;

uint32_t Read8(uint32_t address) { return g_pCurrent->Read(address, 1); }
uint32_t Read16(uint32_t address) { return g_pCurrent->Read(address, 2); }
uint32_t Read32(uint32_t address) { return g_pCurrent->Read(address, 4); }
void Write8(uint32_t address, uint32_t value) { g_pCurrent->Write(address, 1, value); }
void Write16(uint32_t address, uint32_t value) { g_pCurrent->Write(address, 2, value); }
void Write32(uint32_t address, uint32_t value) { g_pCurrent->Write(address, 4, value); }

}  // namespace

// A written byte hides the blocks. Where blocks overlap, the one listed last wins.
uint8_t SparseArea::Read(uint32_t address) const {
  if (auto it = written_.find(address); it != written_.end()) return it->second;
  for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
    const uint64_t offset = uint64_t{address} - block->address;
    if (address >= block->address && offset < block->bytes.size()) return block->bytes[offset];
  }
  return 0;
}

uint32_t SparseArea::Read(uint32_t address, uint32_t size) const {
  uint32_t value = 0;
  // Bytes 78 56 34 12 at rising addresses give 0x12345678.
  for (uint32_t index = 0; index < size; ++index) value |= uint32_t{Read(address + index)} << (8 * index);
  return value;
}

void SparseArea::Write(uint32_t address, uint32_t size, uint32_t value) {
  // A 32-bit shift by 32 is undefined, so size 4 has its own mask; size 2 gives 0xFFFF.
  const uint32_t mask = size == 4 ? 0xFFFFFFFF : (1u << (8 * size)) - 1;
  // One record per access, in order, even when the value is unchanged.
  writes_.push_back(WriteRecord{address, size, value & mask});
  for (uint32_t index = 0; index < size; ++index)
    written_[address + index] = static_cast<uint8_t>(value >> (8 * index));
}

void SparseArea::MapAllPages() {
  const PageEntry read8 = MakeHandlerEntry(Read8);
  const PageEntry read16 = MakeHandlerEntry(Read16);
  const PageEntry read32 = MakeHandlerEntry(Read32);
  const PageEntry write8 = MakeHandlerEntry(Write8);
  const PageEntry write16 = MakeHandlerEntry(Write16);
  const PageEntry write32 = MakeHandlerEntry(Write32);
  for (uint32_t page = 0; page < kPageCount; ++page) {
    g_aPageRead8[page] = read8;
    g_aPageRead16[page] = read16;
    g_aPageRead32[page] = read32;
    g_aPageWrite8[page] = write8;
    g_aPageWrite16[page] = write16;
    g_aPageWrite32[page] = write32;
  }
}

void SparseArea::Use(SparseArea* area) { g_pCurrent = area; }

}  // namespace sh4run
