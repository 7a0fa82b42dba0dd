/*
 * Holds the six page tables and packs their entries, tagging handler addresses with bit 31 and
 * leaving direct page addresses untagged.
 */
#include "machine/memory/page_tables.h"

#include "host/low_arena.h"

PageEntry g_aPageWrite32[kPageCount];
PageEntry g_aPageWrite16[kPageCount];
PageEntry g_aPageWrite8[kPageCount];
PageEntry g_aPageRead32[kPageCount];
PageEntry g_aPageRead16[kPageCount];
PageEntry g_aPageRead8[kPageCount];

PageEntry MakeHandlerEntry(AreaReadHandler handler) {
  return host::HostAddress32(reinterpret_cast<const void*>(handler)) | kPageHandlerBit;
}

PageEntry MakeHandlerEntry(AreaWriteHandler handler) {
  return host::HostAddress32(reinterpret_cast<const void*>(handler)) | kPageHandlerBit;
}

// Bit 31 stays clear because the page lies below 0x80000000.
PageEntry MakeDirectEntry(void* page) { return host::HostAddress32(page); }
