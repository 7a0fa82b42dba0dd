// Write-watched memory: a host block whose 4 KB pages can be made read-only
// with a list of watches per page. The first store into a watched page
// faults; the process's fault handler asks the WatchRegistry which block owns
// the address, the block calls the watches back, drops them and makes their
// pages writable, and the store runs again and completes.
//
// Nothing on the fault path allocates, frees or takes a lock: it only walks
// and shrinks lists whose storage was reserved beforehand.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

using WatchCallback = void (*)(uintptr_t user1, uintptr_t user2);

constexpr uint32_t kWatchPageShift = 12;
constexpr uint32_t kWatchPageSize = 1u << kWatchPageShift;
// WatchPage::uFlags
constexpr uint32_t kWatchPageProtected = 1;
constexpr uint32_t kWatchPageUnprotect = 2;  // fault path: to be made writable

struct WatchRecord;

struct WatchRequest {
  uint8_t* pAddress;  // first watched byte
  uint32_t uSize;     // bytes
  WatchCallback pfnCallback;
  uintptr_t uUser1;
  uintptr_t uUser2;
  WatchRecord* pNext;  // a live watch of the same block that fires with this one
  uint8_t bDeferred;   // wait for ApplyPendingWatches
};

// One live watch, owned by its block.
struct WatchRecord {
  uint8_t* pAddress;
  uint32_t uSize;
  WatchCallback pfnCallback;
  uintptr_t uUser1;
  uintptr_t uUser2;
  WatchRecord* pNext;

  // Bookkeeping of the block: the pages that list this watch (none when
  // uPageCount is 0), how many records chain to it, and its place on the
  // fault path's firing list.
  uint32_t uFirstPage = 0;
  uint32_t uPageCount = 0;
  uint32_t uChainRefs = 0;
  WatchRecord* pFireNext = nullptr;
  uint8_t bFiring = 0;
  uint8_t bCallback = 0;  // its own callback runs (not only its chain head's)
  uint8_t bSpreads = 0;   // the other watches of its pages fire with it
};

struct WatchPage {
  uint32_t uFlags = 0;
  std::vector<WatchRecord*> records;
};

// First and last host page number (address >> 12).
struct PageInterval {
  uintptr_t first;
  uintptr_t last;
};

// Keeps `intervals` sorted by first page and free of overlaps; neighbours
// that only touch stay separate.
void InsertPageInterval(std::vector<PageInterval>& intervals, uintptr_t first, uintptr_t last);

class WatchedMemory {
 public:
  WatchedMemory() = default;
  ~WatchedMemory();
  WatchedMemory(const WatchedMemory&) = delete;
  WatchedMemory& operator=(const WatchedMemory&) = delete;

  // 0 on success, 1 when the memory cannot be had (the block stays freed).
  // The block comes from the low arena, zeroed, 4 KB aligned.
  uint32_t Allocate(uint32_t size);
  // Releases the memory and every watch; pending requests are kept.
  void Free();

  // An immediate request protects its pages at once and returns the record;
  // a deferred one waits for ApplyPendingWatches and returns null. A watch
  // lists every page its bytes touch, clamped to the block.
  WatchRecord* AddWatch(const WatchRequest& request);
  // Turns every pending request into a live watch, protecting one run of
  // overlapping pages per call.
  void ApplyPendingWatches();
  // Drops every watch and pending request whose first context value is in
  // `user1s` (sorted), and makes writable the pages left without a watch.
  // Their owner is about to go; no callback runs.
  void RemoveWatches(std::span<const uintptr_t> user1s);
  // Called from the fault handler for an address inside the block.
  void OnWriteFault(const void* address);
  // Drops every watch and makes the whole block writable.
  void Reset();

  bool Contains(const void* address) const;
  size_t PendingCount() const { return pending.size(); }
  size_t LiveCount() const { return records.size(); }

  uint32_t uSize = 0;
  uint8_t* pBase = nullptr;
  uint8_t bAllocated = 0;
  std::unique_ptr<WatchPage[]> pPages;
  std::vector<WatchRecord*> records;
  std::vector<WatchRequest> pending;

 private:
  WatchRecord* MakeRecord(const WatchRequest& request);
  void ListOnPages(WatchRecord* record);
  void QueueFiring(WatchRecord* record, bool callback, bool spreads);
  void Retire(WatchRecord* record);
  void FreeRetired();
  void UnlinkChainRefs(WatchRecord* record);
  void UnprotectMarkedPages(uint32_t first, uint32_t last);

  WatchRecord* pFiring = nullptr;   // fault path: watches firing, in order
  WatchRecord* pFiringTail = nullptr;
  WatchRecord* pRetired = nullptr;  // removed on the fault path, freed later
};

class WatchRegistry {
 public:
  WatchRegistry() = default;
  ~WatchRegistry() { Close(); }

  void Open() { bOpen = 1; }
  void Close() { bOpen = 0; }
  // A block listed once stays listed; adding it again changes nothing.
  void AddRegion(WatchedMemory* block);
  // True when a listed block holds the address; the first such block
  // handles the fault. Runs inside the fault handler.
  bool HandleFault(const void* address);

  uint8_t bOpen = 0;
  std::vector<WatchedMemory*> blocks;  // not owned
};

extern WatchRegistry* g_pWatchRegistry;
