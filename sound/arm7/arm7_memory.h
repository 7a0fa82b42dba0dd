// The ARM7's view of memory: sound RAM at 0x00000000-0x001FFFFF (any
// alignment, little-endian), the AICA registers at 0x00800000-0x0080FFFF,
// and all ones (reads) or nothing (writes) everywhere else.
#pragma once

#include <cstdint>

constexpr uint32_t kArm7SoundRamSize = 0x200000;
constexpr uint32_t kArm7SoundRamMask = kArm7SoundRamSize - 1;
constexpr uint32_t kArm7AicaBase = 0x00800000;
constexpr uint32_t kArm7AicaSize = 0x10000;

// The one seam between Arm7Memory and what stands behind it: the machine's
// map by default, a test map in the tools. Accesses of 1, 2 or 4 bytes; an
// access that would run past the end of sound RAM never reaches it (its
// bytes wrap inside sound RAM one by one).
struct Arm7MemoryLinks {
  uint32_t (*Read)(uint32_t address, uint32_t size);
  void (*Write)(uint32_t address, uint32_t size, uint32_t value);
};
extern Arm7MemoryLinks g_Arm7MemoryLinks;
const Arm7MemoryLinks& DefaultArm7MemoryLinks();

struct Arm7Memory {
  static uint32_t ReadDword(uint32_t address);
  // ReadWord and ReadSignedWord give the same 16 bits; the caller extends.
  static uint16_t ReadWord(uint32_t address);
  static uint16_t ReadSignedWord(uint32_t address);
  static uint8_t ReadByte(uint32_t address);
  static void WriteDword(uint32_t address, uint32_t value);
  static void WriteWord(uint32_t address, uint16_t value);
  static void WriteByte(uint32_t address, uint8_t value);
  // The word of sound RAM at address AND 0x1FFFFF, whatever the address:
  // instruction fetches and the Thumb PC- and SP-relative loads.
  static uint32_t FetchDword(uint32_t address);
  static uint16_t FetchWord(uint32_t address);
};
