// The guest's two video-memory views as zeroed heap buffers of exactly
// their size, so AddressSanitizer sees any byte read past them; the views
// found are put back at the end of the scope.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"

class ScopedVram {
 public:
  ScopedVram()
      : vram32_(std::make_unique<uint8_t[]>(kVramSize)),
        vram64_(std::make_unique<uint8_t[]>(kVram64GuestSize)),
        saved32_(g_pVram32),
        saved64_(g_pVram64) {
    g_pVram32 = vram32_.get();
    g_pVram64 = vram64_.get();
  }
  ~ScopedVram() {
    g_pVram32 = saved32_;
    g_pVram64 = saved64_;
  }
  ScopedVram(const ScopedVram&) = delete;
  ScopedVram& operator=(const ScopedVram&) = delete;

  uint8_t* Vram32() const { return vram32_.get(); }
  uint8_t* Vram64() const { return vram64_.get(); }

 private:
  std::unique_ptr<uint8_t[]> vram32_;  // value-initialised: zeroed
  std::unique_ptr<uint8_t[]> vram64_;
  uint8_t* saved32_;
  uint8_t* saved64_;
};
