/*
 * Owns the write-watched block behind the 64-bit video path. Creation must come first, since it
 * sets the pointer that block copies use and lists the block for fault handling.
 */
#include "machine/memory/vram64.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/message_box.h"

WatchedMemory g_Vram64Block;
uint8_t* g_pVram64 = nullptr;
WatchedMemory* g_pVram64Block = nullptr;

void CreateVram64() {
  // A fresh block comes zeroed from the low arena, so the 8 MB the guest
  // sees need no clearing.
  if (g_Vram64Block.Allocate(kVram64BlockSize) != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "can't allocate %u bytes of video memory", kVram64BlockSize);
    host::ShowMessageBox(text, "ERROR");
    std::exit(-1);
  }
  g_pVram64 = g_Vram64Block.pBase;
  g_pVram64Block = &g_Vram64Block;
  if (g_pWatchRegistry != nullptr) g_pWatchRegistry->AddRegion(&g_Vram64Block);
}

void FreeVram64() {
  g_Vram64Block.Free();
  g_pVram64 = nullptr;
}

uint32_t WriteVram64(uint32_t offset, const void* source, uint32_t count) {
  const uint64_t size = g_Vram64Block.bAllocated ? g_Vram64Block.uSize : 0;
  // Whole blocks that still fit: offset 0x8FFFE0 in 0x900000 bytes leaves 32 bytes, so with a
  // count of 4 one block is copied and 128 is still returned.
  const uint64_t room = offset < size ? (size - offset) / kVram64BlockBytes : 0;
  const uint64_t blocks = count < room ? count : room;
  if (blocks != 0) std::memcpy(g_pVram64 + offset, source, blocks * kVram64BlockBytes);
  return count * kVram64BlockBytes;
}
