// 32-bit words of system-call arguments and results in guest RAM, all or
// nothing: a block that does not lie wholly in RAM is neither read nor
// written.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "machine/memory/guest_span.h"

// Stores the words from `address` on; false (nothing stored) when they do
// not all fit in RAM.
inline bool StoreGuestWords(uint32_t address, std::initializer_list<uint32_t> words) {
  const uint32_t size = static_cast<uint32_t>(words.size() * sizeof(uint32_t));
  const GuestSpan span = RamSpan(address, size);
  if (span.uLength != size) return false;
  uint8_t* out = span.pHost;
  for (uint32_t word : words) {
    std::memcpy(out, &word, sizeof word);
    out += sizeof word;
  }
  return true;
}

// Loads `count` words from `address` on; false when they are not all RAM.
inline bool LoadGuestWords(uint32_t address, uint32_t* words, uint32_t count) {
  const GuestSpan span = RamSpan(address, count * 4);
  if (span.uLength != count * 4) return false;
  std::memcpy(words, span.pHost, count * 4);
  return true;
}
