/*
 * Fills the global page tables with handlers that count accesses, then swaps in real host pages
 * where a test maps them. The tables and the counter are shared by the whole process, so two
 * GuestPages must not be alive together: the second would wipe the first's mappings and restart
 * the count.
 */
#include "support/guest_pages.h"

#include <cstdlib>

#include "host/low_arena.h"
#include "machine/memory/page_tables.h"

namespace {

uint32_t g_unmappedAccesses = 0;

uint32_t UnmappedRead(uint32_t) {
  ++g_unmappedAccesses;
  return 0;
}

void UnmappedWrite(uint32_t, uint32_t) { ++g_unmappedAccesses; }

void FillAll(PageEntry readEntry, PageEntry writeEntry) {
  for (uint32_t page = 0; page < kPageCount; ++page) {
    g_aPageRead8[page] = g_aPageRead16[page] = g_aPageRead32[page] = readEntry;
    g_aPageWrite8[page] = g_aPageWrite16[page] = g_aPageWrite32[page] = writeEntry;
  }
}

}  // namespace

GuestPages::GuestPages() {
  g_unmappedAccesses = 0;
  FillAll(MakeHandlerEntry(UnmappedRead), MakeHandlerEntry(UnmappedWrite));
}

GuestPages::~GuestPages() {
  // Entries are cleared before the pages are freed, so none is left pointing at released memory.
  FillAll(0, 0);
  for (void* page : pages_) host::LowFree(page);
}

uint8_t* GuestPages::Map(uint32_t address) {
  void* page = host::LowAlloc(0x10000, 0x10000);
  if (page == nullptr) std::abort();
  pages_.push_back(page);
  const uint32_t index = address >> kPageShift;
  const PageEntry entry = MakeDirectEntry(page);
  g_aPageRead8[index] = g_aPageRead16[index] = g_aPageRead32[index] = entry;
  g_aPageWrite8[index] = g_aPageWrite16[index] = g_aPageWrite32[index] = entry;
  return static_cast<uint8_t*>(page);
}

// Valid only after Map: an unmapped page's entry holds a handler, not a page pointer.
uint8_t* GuestPages::Host(uint32_t address) {
  return DirectPageOf(g_aPageRead8[address >> kPageShift]) + (address & kPageOffsetMask);
}

uint32_t GuestPages::UnmappedAccesses() { return g_unmappedAccesses; }
