// Storage for the on-chip arrays. Each array ends where a low-arena guard
// page begins, so an index that runs past its end faults at once instead of
// corrupting a neighbour.
#pragma once

#include <cstddef>
#include <cstdint>

// `bytes` zeroed bytes for the life of the process; ends the process with a
// message when the memory cannot be had.
uint8_t* AllocateGuardedArray(size_t bytes);

// Little-endian access of `width` bytes at `index` of an array of `size`
// bytes (a power of two); an access that would cross the end continues at
// the start, so it never leaves the array.
uint32_t LoadWrapped(const uint8_t* array, uint32_t size, uint32_t index, uint32_t width);
void StoreWrapped(uint8_t* array, uint32_t size, uint32_t index, uint32_t width, uint32_t value);
