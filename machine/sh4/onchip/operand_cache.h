// The operand cache seen as memory: its RAM view at 0x7C000000 and its
// address array at 0xF4000000, two views of one 16 KB store.
#pragma once

#include <cstdint>

constexpr uint32_t kOperandCacheSize = 0x4000;

struct OperandCacheRam {
  static uint32_t ReadByte(uint32_t address);
  static uint32_t ReadWord(uint32_t address);
  static uint32_t ReadDword(uint32_t address);
  static void WriteByte(uint32_t address, uint32_t value);
  static void WriteWord(uint32_t address, uint32_t value);
  static void WriteLong(uint32_t address, uint32_t value);
};

// 32-bit accesses only.
struct OperandCacheArray {
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
};

// The store; it keeps its contents across machine resets.
uint8_t* OperandCacheStore();
