// Words of the records that cross to the emulator, written byte by byte:
// byte 0 first, then a 24-bit value most significant byte first.
#pragma once

#include <cstdint>

inline void PutRecordWord(uint32_t* word, uint8_t first, uint32_t low24) {
  auto* bytes = reinterpret_cast<uint8_t*>(word);
  bytes[0] = first;
  bytes[1] = static_cast<uint8_t>(low24 >> 16);
  bytes[2] = static_cast<uint8_t>(low24 >> 8);
  bytes[3] = static_cast<uint8_t>(low24);
}

constexpr int kFadOfLba0 = 150;  // frame address of logical block 0

// Frame address of a minute:second:frame time on the disc.
constexpr uint32_t MsfToFad(uint8_t m, uint8_t s, uint8_t f) { return (m * 60u + s) * 75u + f; }
