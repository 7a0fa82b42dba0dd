// The SH-4 control-register area at 0x1F000000 and its P4 form 0xFF000000.
// Each handler takes the guest address and reduces it to its low 29 bits.
// A register answers only in the widths it has; any other address or width
// reads 0 and drops writes.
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

// Register addresses (area-7 form).
constexpr uint32_t kRegMmucr = 0x1F000010;
constexpr uint32_t kRegCcr = 0x1F00001C;
constexpr uint32_t kRegTra = 0x1F000020;
constexpr uint32_t kRegExpevt = 0x1F000024;
constexpr uint32_t kRegIntevt = 0x1F000028;
constexpr uint32_t kRegQacr0 = 0x1F000038;
constexpr uint32_t kRegQacr1 = 0x1F00003C;
constexpr uint32_t kRegWcr3 = 0x1F800010;
constexpr uint32_t kRegRtcsr = 0x1F80001C;
constexpr uint32_t kRegRfcr = 0x1F800028;
constexpr uint32_t kRegPctra = 0x1F80002C;
constexpr uint32_t kRegPdtra = 0x1F800030;
constexpr uint32_t kRegDmacChannel = 0x1FA00000;  // SAR, DAR, DMATCR, CHCR at + 0x10 x c
constexpr uint32_t kRegDmaor = 0x1FA00040;
constexpr uint32_t kRegIcr = 0x1FD00000;         // IPRA-IPRD follow every 4 bytes
constexpr uint32_t kRegTocr = 0x1FD80000;
constexpr uint32_t kRegTstr = 0x1FD80004;
constexpr uint32_t kRegTmuChannel = 0x1FD80008;  // TCOR, TCNT, TCR at + 12 x c
constexpr uint32_t kRegScsmr2 = 0x1FE80000;      // the serial port's registers follow every 4 bytes

constexpr uint32_t kWcr3Value = 0x07777777;
