// Sound RAM of exactly 2 MB for voice tests: a low-arena block with its
// guard page right after the last byte, so a fetch past the end faults at
// once (the memory map's own block has a readable spare page after it).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/low_arena.h"
#include "machine/memory/memory_map.h"

class SoundRam {
 public:
  SoundRam() : pSaved(g_pSoundRam) {
    g_pSoundRam = static_cast<uint8_t*>(host::LowAlloc(kSoundRamSize, 4096, 0));
  }
  ~SoundRam() {
    host::LowFree(g_pSoundRam);
    g_pSoundRam = pSaved;
  }
  SoundRam(const SoundRam&) = delete;
  SoundRam& operator=(const SoundRam&) = delete;

  uint8_t* Bytes() const { return g_pSoundRam; }
  // Stores 16-bit samples from `offset`, wrapping at 2 MB.
  void PutPcm16(uint32_t offset, const std::vector<int16_t>& samples) const {
    for (size_t i = 0; i < samples.size(); ++i) {
      const auto value = static_cast<uint16_t>(samples[i]);
      g_pSoundRam[(offset + 2 * i) & (kSoundRamSize - 1)] = static_cast<uint8_t>(value);
      g_pSoundRam[(offset + 2 * i + 1) & (kSoundRamSize - 1)] = static_cast<uint8_t>(value >> 8);
    }
  }
  void PutBytes(uint32_t offset, const std::vector<uint8_t>& bytes) const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      g_pSoundRam[(offset + i) & (kSoundRamSize - 1)] = bytes[i];
    }
  }

 private:
  uint8_t* pSaved;
};
