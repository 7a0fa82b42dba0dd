// The two 32-byte store queues, written at 0xE0000000-0xE3FFFFFF.
#pragma once

#include <cstdint>

struct StoreQueue {
  // 32-bit writes only: the value lands at byte (address AND 0x3F).
  static void WriteLong(uint32_t address, uint32_t value);
  // PREF of a store-queue address: sends the queue it selects to its target.
  static void Flush(uint32_t address);
};
