// The sound chip's 64 KB register block as the SH-4 sees it at 0x00700000:
// the memory map passes the offset within the block (0x0000-0xFFFF).
#pragma once

#include <cstdint>

struct AICA {
  static uint8_t ReadByte(uint32_t offset);
  static uint16_t ReadWord(uint32_t offset);
  static uint32_t ReadDword(uint32_t offset);
  static void WriteByte(uint32_t offset, uint8_t value);
  static void WriteWord(uint32_t offset, uint16_t value);
  static void WriteDword(uint32_t offset, uint32_t value);

  // Timers and the sample clock; from TickPeripherals on every event tick.
  static void Tick();
};
