// Cache and MMU control registers.
#pragma once

#include <cstdint>

constexpr uint32_t kCcrOra = 0x20;   // operand-cache RAM mode
constexpr uint32_t kCcrOix = 0x80;   // operand-cache index mode
constexpr uint32_t kMmucrAt = 0x01;  // address translation on
constexpr uint32_t kQacrArea = 0x1C; // bits 2-4: area of the store-queue target

struct CacheMmuRegisters {
  uint32_t MMUCR;  // MMU control
  uint32_t CCR;    // cache control
  uint32_t QACR0;  // store queue 0 target area
  uint32_t QACR1;  // store queue 1 target area
};

extern CacheMmuRegisters g_CacheMmu;
