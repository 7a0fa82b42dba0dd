// The system ASIC's register block at 0x005F0000 (pages 0x0040-0x006F and
// their 0xA0 mirror): area handlers taking the guest address, and the life
// cycle driven by the memory map.
#pragma once

#include <cstdint>

struct HWRegisters {
  static uint32_t ReadByte(uint32_t address);
  static uint32_t ReadWord(uint32_t address);
  static uint32_t ReadDword(uint32_t address);
  static void WriteByte(uint32_t address, uint32_t value);
  static void WriteWord(uint32_t address, uint32_t value);
  static void WriteLong(uint32_t address, uint32_t value);

  // Called when the memory map is built and shut down.
  static void Init();
  static void Shutdown();
  // Video timing, then the GD-ROM drive; from TickPeripherals.
  static void Tick();
};
