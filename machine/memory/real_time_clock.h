// The real-time clock at 0x00710000: seconds since 1950-01-01 00:00:00,
// advanced by emulated frames rather than by the host's clock.
#pragma once

#include <cstdint>

constexpr uint32_t kRtcStartSeconds = 0x5BFC8900;  // 1998-11-27 00:00:00
constexpr uint32_t kRtcFramesPerSecond = 60;

extern uint32_t g_uRtcSeconds;
extern uint32_t g_uRtcFrames;  // frames counted towards the next second

struct RealTimeClock {
  static void Init();
  static void FrameTick();
  // Offset 0 holds the high 16 bits of the seconds, offset 4 the low 16.
  static uint32_t ReadDword(uint32_t address);
  static void WriteLong(uint32_t address, uint32_t value);
  static void Close();
};
