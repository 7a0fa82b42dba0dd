// The SH-4 control-register area at 0x1F000000 and its P4 form 0xFF000000.
// Each handler takes the guest address and reduces it to its low 29 bits.
#pragma once

#include <cstdint>

struct MappedIo {
  static uint32_t ReadByte(uint32_t address);
  static uint32_t ReadWord(uint32_t address);
  static uint32_t ReadDword(uint32_t address);
  static void WriteByte(uint32_t address, uint32_t value);
  static void WriteWord(uint32_t address, uint32_t value);
  static void WriteLong(uint32_t address, uint32_t value);
};
