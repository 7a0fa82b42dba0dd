/*
 * Places an array at the tail of whole pages, so its last byte touches the page boundary, and
 * reads or writes it with indexes that wrap.
 */
#include "machine/sh4/onchip/guarded_array.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/low_arena.h"
#include "host/message_box.h"

namespace {
constexpr size_t kPage = 4096;
}

uint8_t* AllocateGuardedArray(size_t bytes) {
  const size_t rounded = (bytes + kPage - 1) / kPage * kPage;
  auto* block = static_cast<uint8_t*>(host::LowAlloc(rounded));
  if (block == nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "can't allocate %zu bytes for the on-chip arrays", bytes);
    host::ShowMessageBox(text, "ERROR");
    std::exit(-1);
  }
  // For 100 bytes one page is taken and the array starts at offset 3996.
  return block + rounded - bytes;
}

uint32_t LoadWrapped(const uint8_t* array, uint32_t size, uint32_t index, uint32_t width) {
  index &= size - 1;
  uint32_t value = 0;
  if (index + width <= size) {
    std::memcpy(&value, array + index, width);
    return value;
  }
  // With size 0x2000, four bytes at 0x1FFE come from 0x1FFE, 0x1FFF, 0 and 1.
  for (uint32_t k = 0; k < width; ++k) value |= uint32_t{array[(index + k) & (size - 1)]} << (8 * k);
  return value;
}

void StoreWrapped(uint8_t* array, uint32_t size, uint32_t index, uint32_t width, uint32_t value) {
  index &= size - 1;
  if (index + width <= size) {
    std::memcpy(array + index, &value, width);
    return;
  }
  for (uint32_t k = 0; k < width; ++k) array[(index + k) & (size - 1)] = static_cast<uint8_t>(value >> (8 * k));
}
