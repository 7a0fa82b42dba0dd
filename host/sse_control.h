// The host's SSE control register. Host code always runs under
// kHostMxcsr; only generated code and instruction handlers run under the
// guest's word.
#pragma once

#include <xmmintrin.h>

#include <cstdint>

namespace host {

constexpr uint32_t kHostMxcsr = 0x1F80;  // all exceptions masked, round to nearest

inline void LoadSseControl(uint32_t word) { _mm_setcsr(word); }
inline uint32_t ReadSseControl() { return _mm_getcsr(); }

// Runs a scope under the host's word and restores the word it found.
class HostSseScope {
 public:
  HostSseScope() : uSaved(ReadSseControl()) { LoadSseControl(kHostMxcsr); }
  ~HostSseScope() { LoadSseControl(uSaved); }
  HostSseScope(const HostSseScope&) = delete;
  HostSseScope& operator=(const HostSseScope&) = delete;

 private:
  uint32_t uSaved;
};

}  // namespace host
