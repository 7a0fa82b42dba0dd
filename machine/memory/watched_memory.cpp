/*
 * Tracks writes to host memory by making watched pages read-only. Each record sits in its block's
 * list and on every page it touches, so a fault leads from the page to its watches. The fault path
 * collects the affected records on a firing list, runs callbacks, unlists the records, restores
 * write access and retires them. Retired records are deleted later, when a watch is added, pending
 * ones are applied, or the block is freed or reset. Chain links between records are cleared or
 * uncounted before either end is deleted.
 */
#include "machine/memory/watched_memory.h"

#include <algorithm>

#include "host/low_arena.h"
#include "host/page_protect.h"

WatchRegistry* g_pWatchRegistry = nullptr;

namespace {

uintptr_t HostPageOf(const void* address) {
  return reinterpret_cast<uintptr_t>(address) >> kWatchPageShift;
}

void* HostPageStart(uintptr_t hostPage) {
  return reinterpret_cast<void*>(hostPage << kWatchPageShift);
}

template <typename T>
void EraseOne(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

// Bounds are inclusive. With [2,4] and [8,9] present, inserting 5 to 6 lands between them as its
// own interval, while inserting 4 to 8 widens the first to [2,8], which then reaches page 8 and
// absorbs the second, leaving [2,9].
void InsertPageInterval(std::vector<PageInterval>& intervals, uintptr_t first, uintptr_t last) {
  for (size_t i = 0; i < intervals.size(); ++i) {
    PageInterval& current = intervals[i];
    if (last < current.first) {
      intervals.insert(intervals.begin() + static_cast<ptrdiff_t>(i), PageInterval{first, last});
      return;
    }
    if (first <= current.last) {
      current.first = std::min(current.first, first);
      current.last = std::max(current.last, last);
      // The widened interval may now reach over its followers.
      while (i + 1 < intervals.size() && intervals[i + 1].first <= intervals[i].last) {
        intervals[i].last = std::max(intervals[i].last, intervals[i + 1].last);
        intervals.erase(intervals.begin() + static_cast<ptrdiff_t>(i) + 1);
      }
      return;
    }
  }
  intervals.push_back(PageInterval{first, last});
}

WatchedMemory::~WatchedMemory() {
  Free();
  pending.clear();
}

uint32_t WatchedMemory::Allocate(uint32_t size) {
  Free();
  // Whole pages, so every byte a watch can protect belongs to the block.
  const uint64_t rounded = (uint64_t{size} + kWatchPageSize - 1) & ~uint64_t{kWatchPageSize - 1};
  // The 64-bit sum cannot wrap, so a size of 0xFFFFF001 rounds to 0x100000000 and is refused here
  // instead of turning into 0. A size of 0 is refused too.
  if (rounded == 0 || rounded > UINT32_MAX) return 1;
  void* block = host::LowAlloc(rounded, kWatchPageSize);
  if (block == nullptr) return 1;
  pBase = static_cast<uint8_t*>(block);
  uSize = static_cast<uint32_t>(rounded);
  pPages = std::make_unique<WatchPage[]>(uSize / kWatchPageSize);
  bAllocated = 1;
  return 0;
}

void WatchedMemory::Free() {
  if (!bAllocated) return;
  host::LowFree(pBase);
  pBase = nullptr;
  uSize = 0;
  pPages.reset();
  for (WatchRecord* record : records) delete record;
  records.clear();
  FreeRetired();
  // Pending requests outlive the block, but the records they chained to were just deleted, so
  // their links must go.
  for (WatchRequest& request : pending) request.pNext = nullptr;
  bAllocated = 0;
}

bool WatchedMemory::Contains(const void* address) const {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  const uintptr_t base = reinterpret_cast<uintptr_t>(pBase);
  // The subtraction is reached only when the address is at or above the base, so it cannot wrap,
  // and no end address has to be computed.
  return bAllocated && at >= base && at - base < uSize;
}

WatchRecord* WatchedMemory::MakeRecord(const WatchRequest& request) {
  auto* record = new WatchRecord{request.pAddress, request.uSize, request.pfnCallback,
                                 request.uUser1,   request.uUser2, request.pNext};
  // The count tells UnlinkChainRefs whether anything may point at a record, which spares it a
  // search through all watches when it is 0.
  if (record->pNext != nullptr) ++record->pNext->uChainRefs;
  return record;
}

// Lists the record on every page its bytes touch inside the block.
void WatchedMemory::ListOnPages(WatchRecord* record) {
  record->uPageCount = 0;
  if (!bAllocated || record->uSize == 0) return;
  const uintptr_t base = reinterpret_cast<uintptr_t>(pBase);
  const uintptr_t start = std::max(reinterpret_cast<uintptr_t>(record->pAddress), base);
  const uintptr_t end = std::min(reinterpret_cast<uintptr_t>(record->pAddress) + record->uSize, base + uSize);
  if (start >= end) return;
  record->uFirstPage = static_cast<uint32_t>((start - base) >> kWatchPageShift);
  // Using the last byte keeps a watch that ends on a page boundary off the next page. Offset
  // 0x1FF0 with 0x20 bytes ends at 0x200F: first page 1, last page 2, count 2.
  record->uPageCount = static_cast<uint32_t>((end - 1 - base) >> kWatchPageShift) - record->uFirstPage + 1;
  for (uint32_t k = 0; k < record->uPageCount; ++k) {
    WatchPage& page = pPages[record->uFirstPage + k];
    page.records.push_back(record);
    page.uFlags |= kWatchPageProtected;
  }
}

WatchRecord* WatchedMemory::AddWatch(const WatchRequest& request) {
  // The request is stored by value and touches no page yet, so stores into its range raise no
  // fault on its account until it is applied.
  if (request.bDeferred) {
    pending.push_back(request);
    return nullptr;
  }
  FreeRetired();
  WatchRecord* record = MakeRecord(request);
  ListOnPages(record);
  if (record->uPageCount != 0) {
    // Protection follows the listing, so a fault on these pages already finds the record. A watch
    // that touches no page skips this step but is still live, and can fire as part of a chain.
    host::ProtectPages(pBase + (size_t{record->uFirstPage} << kWatchPageShift),
                       size_t{record->uPageCount} << kWatchPageShift, host::PageAccess::kReadOnly);
  }
  records.push_back(record);
  return record;
}

void WatchedMemory::ApplyPendingWatches() {
  FreeRetired();
  std::vector<PageInterval> intervals;
  for (const WatchRequest& request : pending) {
    WatchRecord* record = MakeRecord(request);
    ListOnPages(record);
    if (record->uPageCount != 0) {
      const uintptr_t first = HostPageOf(pBase) + record->uFirstPage;
      // Page numbers are gathered first so that watches sharing pages cost one protection call
      // instead of one each.
      InsertPageInterval(intervals, first, first + record->uPageCount - 1);
    }
    records.push_back(record);
  }
  for (const PageInterval& interval : intervals) {
    host::ProtectPages(HostPageStart(interval.first), (interval.last - interval.first + 1) << kWatchPageShift,
                       host::PageAccess::kReadOnly);
  }
  pending.clear();
}

void WatchedMemory::RemoveWatches(std::span<const uintptr_t> user1s) {
  auto named = [&](uintptr_t user1) { return std::binary_search(user1s.begin(), user1s.end(), user1); };
  std::vector<WatchRecord*> removed;
  for (WatchRecord* record : records)
    if (named(record->uUser1)) removed.push_back(record);
  // Sorted by pointer value, so isRemoved can use a binary search; it compares addresses only and
  // does not read the records.
  std::sort(removed.begin(), removed.end());
  auto isRemoved = [&](const WatchRecord* record) {
    return std::binary_search(removed.begin(), removed.end(), record);
  };
  // No chain may keep pointing at a record about to be freed.
  std::erase_if(pending, [&](const WatchRequest& request) { return named(request.uUser1); });
  // Surviving requests lose links to removed records. This runs before the early return, which is
  // taken when only pending requests matched.
  for (WatchRequest& request : pending)
    if (isRemoved(request.pNext)) request.pNext = nullptr;
  if (removed.empty()) return;
  for (WatchRecord* record : records) {
    if (record->pNext == nullptr) continue;
    if (isRemoved(record)) {
      // A removed record gives back the reference it held on a survivor. When both ends are being
      // removed, the count no longer matters.
      if (!isRemoved(record->pNext)) --record->pNext->uChainRefs;
    } else if (isRemoved(record->pNext)) {
      record->pNext = nullptr;
    }
  }

  uint32_t firstMarked = UINT32_MAX;
  uint32_t lastMarked = 0;
  for (WatchRecord* record : removed) {
    for (uint32_t k = 0; k < record->uPageCount; ++k) {
      const uint32_t index = record->uFirstPage + k;
      WatchPage& page = pPages[index];
      std::erase(page.records, record);
      // A page shared with a surviving watch keeps its protection; only the page that loses its
      // last watch is marked.
      if (page.records.empty() && (page.uFlags & kWatchPageProtected)) {
        page.uFlags = kWatchPageUnprotect;
        firstMarked = std::min(firstMarked, index);
        lastMarked = std::max(lastMarked, index);
      }
    }
  }
  std::erase_if(records, isRemoved);
  // The bounds start crossed, at UINT32_MAX and 0, so the test fails when no page was marked.
  if (firstMarked <= lastMarked) UnprotectMarkedPages(firstMarked, lastMarked);
  for (WatchRecord* record : removed) delete record;
}

// Adds a watch and the rest of its chain to the firing list, once each.
void WatchedMemory::QueueFiring(WatchRecord* record, bool callback, bool spreads) {
  // Only the head can have its callback run; the chained records fire silently. The walk stops at
  // a record already firing, because the rest of its chain was queued with it, and this also ends
  // circular chains. The first call to reach a record fixes its callback and spread flags.
  for (; record != nullptr && !record->bFiring; record = record->pNext, callback = false) {
    record->bFiring = 1;
    record->bCallback = callback;
    record->bSpreads = spreads;
    record->pFireNext = nullptr;
    if (pFiringTail != nullptr) {
      pFiringTail->pFireNext = record;
    } else {
      pFiring = record;
    }
    pFiringTail = record;
  }
}

// Every watch that fires is written off: the fault handler must not leave a
// watch behind that points at a texture the callback has already released.
void WatchedMemory::OnWriteFault(const void* address) {
  const uint32_t faultPage =
      static_cast<uint32_t>((reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(pBase)) >>
                            kWatchPageShift);
  WatchPage& faulting = pPages[faultPage];
  // A fault on a page without watches only needs the page writable again, so that the store can
  // complete.
  if (faulting.records.empty()) {
    faulting.uFlags = 0;
    host::ProtectPages(pBase + (size_t{faultPage} << kWatchPageShift), kWatchPageSize, host::PageAccess::kReadWrite);
    return;
  }

  // The watches of the faulting page fire with their chains; every other
  // watch on their pages loses a page that is about to become writable, so
  // it fires too.
  pFiring = pFiringTail = nullptr;
  for (WatchRecord* record : faulting.records) QueueFiring(record, true, true);
  // Watches pulled in here join the tail without spreading, which stops the effect after one step.
  // With A on pages 3 and 4, B on 4 and 5, and C on 5, a fault in page 3 fires A and B. C stays,
  // and so page 5 remains protected.
  for (WatchRecord* record = pFiring; record != nullptr; record = record->pFireNext) {
    if (!record->bSpreads) continue;
    for (uint32_t k = 0; k < record->uPageCount; ++k) {
      for (WatchRecord* other : pPages[record->uFirstPage + k].records) QueueFiring(other, true, false);
    }
  }

  // Callbacks run while the records are still listed and their chain links intact; unlisting
  // starts only after the last one has returned.
  for (WatchRecord* record = pFiring; record != nullptr; record = record->pFireNext) {
    if (record->bCallback && record->pfnCallback != nullptr) record->pfnCallback(record->uUser1, record->uUser2);
  }

  uint32_t firstMarked = UINT32_MAX;
  uint32_t lastMarked = 0;
  for (WatchRecord* record = pFiring; record != nullptr; record = record->pFireNext) {
    for (uint32_t k = 0; k < record->uPageCount; ++k) {
      const uint32_t index = record->uFirstPage + k;
      WatchPage& page = pPages[index];
      EraseOne(page.records, record);
      if (page.records.empty() && (page.uFlags & kWatchPageProtected)) {
        page.uFlags = kWatchPageUnprotect;
        firstMarked = std::min(firstMarked, index);
        lastMarked = std::max(lastMarked, index);
      }
    }
    EraseOne(records, record);
  }
  // A separate pass, because by now the firing records have left the list and the search for links
  // covers survivors only.
  for (WatchRecord* record = pFiring; record != nullptr; record = record->pFireNext) UnlinkChainRefs(record);
  if (firstMarked <= lastMarked) UnprotectMarkedPages(firstMarked, lastMarked);

  // Freeing is left to the next call from ordinary code.
  pFiringTail->pFireNext = pRetired;
  pRetired = pFiring;
  pFiring = pFiringTail = nullptr;
}

// Clears the links that other watches and requests hold to a watch about to
// be freed, and gives back the reference it holds itself.
void WatchedMemory::UnlinkChainRefs(WatchRecord* record) {
  // A count of 0 means that no record chains here, so both searches can be skipped.
  if (record->uChainRefs != 0) {
    for (WatchRecord* other : records) {
      if (other->pNext == record) other->pNext = nullptr;
    }
    for (WatchRequest& request : pending) {
      if (request.pNext == record) request.pNext = nullptr;
    }
  }
  // A target that is firing too is about to be retired, so its count is left alone.
  if (record->pNext != nullptr && !record->pNext->bFiring) --record->pNext->uChainRefs;
}

// One protection change per run of neighbouring pages that lost their last
// watch.
void WatchedMemory::UnprotectMarkedPages(uint32_t first, uint32_t last) {
  uint32_t index = first;
  while (index <= last) {
    if (!(pPages[index].uFlags & kWatchPageUnprotect)) {
      ++index;
      continue;
    }
    // Marked pages 3, 4 and 7 give two calls: 8192 bytes from page 3, then 4096 bytes from page 7.
    // Flags are cleared on the way, so a page is not handled twice.
    const uint32_t runStart = index;
    while (index <= last && (pPages[index].uFlags & kWatchPageUnprotect)) pPages[index++].uFlags = 0;
    host::ProtectPages(pBase + (size_t{runStart} << kWatchPageShift), size_t{index - runStart} << kWatchPageShift,
                       host::PageAccess::kReadWrite);
  }
}

void WatchedMemory::FreeRetired() {
  while (pRetired != nullptr) {
    // The link is read before the record that holds it is deleted.
    WatchRecord* next = pRetired->pFireNext;
    delete pRetired;
    pRetired = next;
  }
}

void WatchedMemory::Reset() {
  if (!bAllocated) return;
  for (uint32_t index = 0; index < uSize / kWatchPageSize; ++index) {
    // The page lists hold plain pointers to the records, so they are emptied along with the
    // deletion below.
    pPages[index].records.clear();
    pPages[index].uFlags = 0;
  }
  for (WatchRecord* record : records) delete record;
  records.clear();
  FreeRetired();
  // Pending requests survive a reset, but not their links to the deleted records.
  for (WatchRequest& request : pending) request.pNext = nullptr;
  host::ProtectPages(pBase, uSize, host::PageAccess::kReadWrite);
}

void WatchRegistry::AddRegion(WatchedMemory* block) {
  // Only the pointer is kept. A listed block may be freed and allocated again without a new call,
  // since Contains rejects every address while it is unallocated.
  if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
}

bool WatchRegistry::HandleFault(const void* address) {
  for (WatchedMemory* block : blocks) {
    if (block->Contains(address)) {
      block->OnWriteFault(address);
      return true;
    }
  }
  // False tells the caller that no listed block holds the address, so the fault was not handled
  // here.
  return false;
}
