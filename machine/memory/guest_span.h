// Bounded host views of guest memory for devices that move data by DMA or
// take guest addresses from their registers. A span never reaches past the
// end of the memory its address names and never wraps round to its start:
// what lies outside is cut off, and callers copy only uLength bytes.
#pragma once

#include <cstdint>

struct GuestSpan {
  uint8_t* pHost = nullptr;  // null when the address names no memory of the kind asked
  uint32_t uLength = 0;      // usable bytes from pHost, at most the length asked

  bool Empty() const { return uLength == 0; }
};

// Bytes [offset, offset + length) of a host block of `size` bytes, cut at
// the block's end; empty when the offset lies outside or the block is null.
GuestSpan ClipToBlock(uint8_t* block, uint32_t size, uint32_t offset, uint32_t length);

// System RAM through any of its mirrors of 0x0C000000.
GuestSpan RamSpan(uint32_t address, uint32_t length);
// Sound RAM at 0x00800000 (and its mirrors through the top three bits).
GuestSpan SoundRamSpan(uint32_t address, uint32_t length);

// Copies as much of `source` as fits into `destination`; returns the count.
uint32_t CopySpan(GuestSpan destination, GuestSpan source);
