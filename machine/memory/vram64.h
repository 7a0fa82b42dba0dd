// The video memory behind the 64-bit path at guest 0x04000000: a write-
// watched block, so the texture cache learns when the guest overwrites the
// data of a texture it decoded.
#pragma once

#include <cstdint>

#include "machine/memory/watched_memory.h"

constexpr uint32_t kVram64BlockSize = 0x900000;  // 8 MB the guest sees and a spare megabyte
constexpr uint32_t kVram64GuestSize = 0x800000;
constexpr uint32_t kVram64BlockBytes = 32;        // the unit of WriteVram64

extern WatchedMemory g_Vram64Block;
extern uint8_t* g_pVram64;
extern WatchedMemory* g_pVram64Block;

// Allocates the block, zeroed, and lists it with g_pWatchRegistry. Without
// the memory the machine cannot start: the process ends with a message.
void CreateVram64();
void FreeVram64();

// Copies `count` 32-byte blocks to video memory at `offset`; the copy is an
// ordinary store, so it fires watches like a guest store. Blocks that would
// reach past the end of the block are dropped. Returns count x 32.
uint32_t WriteVram64(uint32_t offset, const void* source, uint32_t count);
