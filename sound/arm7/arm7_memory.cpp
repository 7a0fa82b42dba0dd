/*
 * Carries the ARM7's loads, stores and fetches through two layers. The public accessors go through
 * Read or Write, which break an access straddling the end of sound RAM into wrapped single bytes
 * and hand others on whole. Both paths call through g_Arm7MemoryLinks, which starts out as MapRead
 * and MapWrite; these pick sound RAM, the AICA or unmapped space by address. Fetches mask the
 * address first, so they never leave sound RAM's range.
 */
#include "sound/arm7/arm7_memory.h"

#include <cstring>

#include "machine/memory/memory_map.h"
#include "sound/aica/aica_area.h"

namespace {

// Sizes are 1, 2 or 4 and the range lies inside sound RAM; each width is
// its own fixed-size copy, which compiles to one move.
uint32_t ReadSoundRam(uint32_t address, uint32_t size) {
  const uint8_t* p = g_pSoundRam + address;
  if (size == 4) {
    uint32_t value;
    // memcpy allows any alignment but keeps host byte order, so the little-endian view relies on a
    // little-endian host.
    std::memcpy(&value, p, 4);
    return value;
  }
  if (size == 2) {
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
  }
  return *p;
}

void WriteSoundRam(uint32_t address, uint32_t size, uint32_t value) {
  uint8_t* p = g_pSoundRam + address;
  if (size == 4) {
    std::memcpy(p, &value, 4);
  } else if (size == 2) {
    const uint16_t half = static_cast<uint16_t>(value);
    std::memcpy(p, &half, 2);
  } else {
    *p = static_cast<uint8_t>(value);
  }
}

uint32_t MapRead(uint32_t address, uint32_t size) {
  if (address < kArm7SoundRamSize) return ReadSoundRam(address, size);
  // Unsigned subtraction lets one comparison reject both sides: 0x00200000 gives 0xFFA00000, far
  // above the window's size.
  const uint32_t offset = address - kArm7AicaBase;
  if (offset < kArm7AicaSize) {
    if (size == 4) return AICA::ReadDword(offset);
    if (size == 2) return AICA::ReadWord(offset);
    return AICA::ReadByte(offset);
  }
  // Size 4 is separate because shifting a 32-bit value by 32 is undefined; size 2 gives 0xFFFF.
  return size == 4 ? 0xFFFFFFFF : (1u << (8 * size)) - 1;
}

void MapWrite(uint32_t address, uint32_t size, uint32_t value) {
  if (address < kArm7SoundRamSize) {
    WriteSoundRam(address, size, value);
    return;
  }
  const uint32_t offset = address - kArm7AicaBase;
  if (offset >= kArm7AicaSize) return;
  if (size == 4) AICA::WriteDword(offset, value);
  else if (size == 2) AICA::WriteWord(offset, static_cast<uint16_t>(value));
  else AICA::WriteByte(offset, static_cast<uint8_t>(value));
}

constexpr Arm7MemoryLinks kDefaultLinks = {MapRead, MapWrite};

bool RunsPastSoundRam(uint32_t address, uint32_t size) {
  // Four bytes at 0x1FFFFE end at 0x200002 and must wrap; at 0x1FFFFC they end exactly at the
  // limit and pass whole.
  return address < kArm7SoundRamSize && address + size > kArm7SoundRamSize;
}

// The bytes of an access at the end of sound RAM, each wrapped to its start.
uint32_t ReadWrapped(uint32_t address, uint32_t size) {
  uint32_t value = 0;
  // Lowest byte first: four bytes from 0x1FFFFE come from 0x1FFFFE, 0x1FFFFF, 0 and 1.
  for (uint32_t byte = 0; byte < size; ++byte)
    value |= g_Arm7MemoryLinks.Read((address + byte) & kArm7SoundRamMask, 1) << (8 * byte);
  return value;
}

void WriteWrapped(uint32_t address, uint32_t size, uint32_t value) {
  for (uint32_t byte = 0; byte < size; ++byte)
    g_Arm7MemoryLinks.Write((address + byte) & kArm7SoundRamMask, 1, (value >> (8 * byte)) & 0xFF);
}

uint32_t Read(uint32_t address, uint32_t size) {
  if (RunsPastSoundRam(address, size)) return ReadWrapped(address, size);
  return g_Arm7MemoryLinks.Read(address, size);
}

void Write(uint32_t address, uint32_t size, uint32_t value) {
  if (RunsPastSoundRam(address, size)) WriteWrapped(address, size, value);
  else g_Arm7MemoryLinks.Write(address, size, value);
}

}  // namespace

Arm7MemoryLinks g_Arm7MemoryLinks = kDefaultLinks;

const Arm7MemoryLinks& DefaultArm7MemoryLinks() { return kDefaultLinks; }

uint32_t Arm7Memory::ReadDword(uint32_t address) { return Read(address, 4); }
uint16_t Arm7Memory::ReadWord(uint32_t address) { return static_cast<uint16_t>(Read(address, 2)); }
uint16_t Arm7Memory::ReadSignedWord(uint32_t address) { return static_cast<uint16_t>(Read(address, 2)); }
uint8_t Arm7Memory::ReadByte(uint32_t address) { return static_cast<uint8_t>(Read(address, 1)); }
void Arm7Memory::WriteDword(uint32_t address, uint32_t value) { Write(address, 4, value); }
void Arm7Memory::WriteWord(uint32_t address, uint16_t value) { Write(address, 2, value); }
void Arm7Memory::WriteByte(uint32_t address, uint8_t value) { Write(address, 1, value); }
// Masking comes before the straddle check, so a fetch from 0x00800010 reads sound RAM at 0x10, not
// the AICA.
uint32_t Arm7Memory::FetchDword(uint32_t address) { return Read(address & kArm7SoundRamMask, 4); }
uint16_t Arm7Memory::FetchWord(uint32_t address) {
  return static_cast<uint16_t>(Read(address & kArm7SoundRamMask, 2));
}
