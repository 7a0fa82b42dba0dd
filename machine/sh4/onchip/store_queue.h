// The two 32-byte store queues, written at 0xE0000000-0xE3FFFFFF and sent on
// by PREF to RAM, video memory or the tile accelerator.
#pragma once

#include <cstdint>

constexpr uint32_t kStoreQueueBytes = 64;  // queue 0, then queue 1
constexpr uint32_t kStoreQueueBlock = 32;
constexpr uint32_t kStoreQueueAreaBase = 0xE0000000;

struct StoreQueue {
  // 32-bit writes only: the value lands at byte (address AND 0x3F), so
  // address bit 5 picks the queue.
  static void WriteLong(uint32_t address, uint32_t value);
  // Sends the queue that address bit 5 picks to its target; the queue keeps
  // its contents. Generated code calls it by its address.
  static void Flush(uint32_t address);
  static uint8_t* Buffer();
  static void Clear();
};

// The target of a flush while address translation is on: bits 20-28 from the
// UTLB data entry that the address's megabyte selects, bits 0-19 kept.
uint32_t TranslateStoreQueueAddress(uint32_t address);
