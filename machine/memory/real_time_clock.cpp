/*
 * Keeps emulated time as a seconds count and a frame count, which guest reads and writes reach as
 * two 16-bit halves.
 */
#include "machine/memory/real_time_clock.h"

uint32_t g_uRtcSeconds = 0;
uint32_t g_uRtcFrames = 0;

namespace {

constexpr uint32_t kRtcBase = 0x00710000;
constexpr uint32_t kHighHalf = 0;
constexpr uint32_t kLowHalf = 4;

// Masking folds the mirrors together: 0xA0710004 gives 4. An address below the base wraps to a
// large offset and takes the default case.
uint32_t OffsetOf(uint32_t address) { return (address & 0x1FFFFFFF) - kRtcBase; }

}  // namespace

void RealTimeClock::Init() {
  // The clock always starts at the same date, so runs are repeatable.
  g_uRtcSeconds = kRtcStartSeconds;
  g_uRtcFrames = 0;
}

void RealTimeClock::FrameTick() {
  // The 60th call since the last carry adds the second.
  if (++g_uRtcFrames < kRtcFramesPerSecond) return;
  ++g_uRtcSeconds;
  g_uRtcFrames = 0;
}

uint32_t RealTimeClock::ReadDword(uint32_t address) {
  switch (OffsetOf(address)) {
    case kHighHalf:
      return g_uRtcSeconds >> 16;
    case kLowHalf:
      return g_uRtcSeconds & 0xFFFF;
    default:
      return 0;
  }
}

void RealTimeClock::WriteLong(uint32_t address, uint32_t value) {
  switch (OffsetOf(address)) {
    case kHighHalf:
      g_uRtcSeconds = (g_uRtcSeconds & 0x0000FFFF) | (value << 16);
      break;
    case kLowHalf:
      g_uRtcSeconds = (g_uRtcSeconds & 0xFFFF0000) | (value & 0xFFFF);
      break;
    default:
      break;
  }
}

void RealTimeClock::Close() {}
