/*
 * Collects 32-bit guest writes in a 64-byte buffer of two queues and copies one queue out on each
 * flush. The target comes from the UTLB data array while MMUCR turns translation on, otherwise
 * from the queue's own QACR register. The tile accelerator's range is tested first, then 64-bit
 * video memory, RAM and 32-bit video memory; a block aimed elsewhere is dropped silently.
 */
#include "machine/sh4/onchip/store_queue.h"

#include <cstring>

#include "graphics/renderer_hooks.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/onchip/cache_mmu.h"
#include "machine/sh4/onchip/guarded_array.h"
#include "machine/sh4/onchip/tlb.h"

namespace {

uint8_t* const g_pStoreQueue = AllocateGuardedArray(kStoreQueueBytes);

constexpr uint32_t kTaFifoFirst = 0x10000000;
constexpr uint32_t kTaFifoEnd = 0x10800000;
constexpr uint32_t kVram64First = 0x04000000;
constexpr uint32_t kVram64End = 0x04800000;
constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;
constexpr uint32_t kQueueOffsetMask = 0x03FFFFE0;
constexpr uint32_t kUtlbPageBits = 0x1FF00000;
constexpr uint32_t kMegabyteOffset = 0x000FFFFF;

}  // namespace

uint8_t* StoreQueue::Buffer() { return g_pStoreQueue; }

void StoreQueue::Clear() { std::memset(g_pStoreQueue, 0, kStoreQueueBytes); }

void StoreQueue::WriteLong(uint32_t address, uint32_t value) {
  StoreWrapped(g_pStoreQueue, kStoreQueueBytes, address & (kStoreQueueBytes - 1), 4, value);
}

uint32_t TranslateStoreQueueAddress(uint32_t address) {
  // Entries 1-64 for the 64 megabytes of the area; the array has 0-63, so
  // the top megabyte takes entry 0.
  const uint32_t entry = UtlbDataArray::Entry(((address - kStoreQueueAreaBase) >> 20) + 1);
  // An entry of 0x0C300000 sends address 0xE0012340 to 0x0C312340.
  return (entry & kUtlbPageBits) | (address & kMegabyteOffset);
}

void StoreQueue::Flush(uint32_t address) {
  const uint32_t queue = (address >> 5) & 1;
  const uint8_t* block = g_pStoreQueue + kStoreQueueBlock * queue;
  uint32_t target;
  if (g_CacheMmu.MMUCR & kMmucrAt) {
    target = TranslateStoreQueueAddress(address & ~(kStoreQueueBlock - 1));
  } else {
    const uint32_t qacr = queue ? g_CacheMmu.QACR1 : g_CacheMmu.QACR0;
    // If the masked QACR bits are 0x10, address 0xE0000020 picks queue 1 and goes to 0x10000020,
    // in the tile accelerator's range. Bit 5 both picks the queue and stays in the target.
    target = ((qacr & kQacrArea) << 24) | (address & kQueueOffsetMask);
  }

  if (target >= kTaFifoFirst && target < kTaFifoEnd) {
    // Without a renderer hook the block is dropped, not passed on to the memory tests.
    if (g_RendererHooks.WriteTaFifo != nullptr) g_RendererHooks.WriteTaFifo(block, kStoreQueueBlock);
    return;
  }
  const uint32_t physical = target & kPhysicalMask;
  if (physical >= kVram64First && physical < kVram64End) {
    WriteVram64(physical - kVram64First, block, 1);
  } else if (IsRamAddress(target)) {
    std::memcpy(GetRamPointer(target), block, kStoreQueueBlock);
  } else if (IsVram32Address(target)) {
    std::memcpy(GetVram32Pointer(target), block, kStoreQueueBlock);
  }
}
