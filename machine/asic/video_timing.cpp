#include <cstdint>

#include "graphics/renderer_hooks.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr uint32_t kLinesPerFrame = 524;
constexpr uint32_t kRendererVblankLine = 522;
constexpr uint32_t kLineMask = 0x3FF;
constexpr uint32_t kSyncPulseLines = 3;
constexpr uint32_t kHsyncPeriodTicks = 3;
constexpr uint32_t kDefaultVblankLines = 0x010E0014;  // in at line 20, out at line 270

// SPG_STATUS flags kept here.
constexpr uint32_t kStatusBlank = 1u << 11;
constexpr uint32_t kStatusHsync = 1u << 12;
constexpr uint32_t kStatusVsync = 1u << 13;

// The lines at which something happens once per frame, in firing order.
enum LineEvent : uint32_t {
  kSyncPulseStart,  // VO_STARTY: H-blank interrupt and the sync flag
  kSyncPulseEnd,    // VO_STARTY + 3
  kBlankStart,      // SPG_VBLANK bits 0-9
  kBlankEnd,        // SPG_VBLANK bits 16-25
  kVblankIn,        // SPG_VBLANK_INT bits 0-9
  kVblankOut,       // SPG_VBLANK_INT bits 16-25
  kRendererVblank,  // the renderer's frame hook
  kLineEventCount,
};

struct VideoTimingState {
  uint8_t bFired[kLineEventCount];  // the event has fired in this frame
  uint32_t uHsyncTicks;             // ticks towards the next H-sync flag
};

VideoTimingState g_VideoTiming;

uint32_t LowLine(uint32_t value) { return value & kLineMask; }
uint32_t HighLine(uint32_t value) { return (value >> 16) & kLineMask; }

void EventLines(uint32_t (&lines)[kLineEventCount]) {
  const uint32_t syncLine = LowLine(HWRegisters::GetDword(VO_STARTY));
  const uint32_t blank = HWRegisters::GetDword(SPG_VBLANK);
  const uint32_t vblankInt = HWRegisters::GetDword(SPG_VBLANK_INT);
  lines[kSyncPulseStart] = syncLine;
  lines[kSyncPulseEnd] = syncLine + kSyncPulseLines;
  lines[kBlankStart] = LowLine(blank);
  lines[kBlankEnd] = HighLine(blank);
  lines[kVblankIn] = LowLine(vblankInt);
  lines[kVblankOut] = HighLine(vblankInt);
  lines[kRendererVblank] = kRendererVblankLine;
}

void Fire(LineEvent event, uint32_t& status) {
  switch (event) {
    case kSyncPulseStart:
      AsicRaiseInterrupt(E_ASIC_HBLANK);
      status |= kStatusVsync;
      break;
    case kSyncPulseEnd:
      status &= ~kStatusVsync;
      break;
    case kBlankStart:
      status |= kStatusBlank;
      break;
    case kBlankEnd:
      status &= ~kStatusBlank;
      break;
    case kVblankIn:
      AsicRaiseInterrupt(E_ASIC_VBLANK_IN);
      break;
    case kVblankOut:
      AsicRaiseInterrupt(E_ASIC_VBLANK_OUT);
      break;
    case kRendererVblank:
      g_RendererHooks.VBlank();
      break;
    case kLineEventCount:
      break;
  }
}

// The scanline reached in the current frame. 64 bits: at high speeds the
// frame has more cycles than 32-bit arithmetic could multiply by 524.
uint32_t CurrentLine() {
  if (g_pSh4Cpu == nullptr || g_uCyclesPerFrame == 0) return 0;
  const uint64_t scaled = static_cast<uint64_t>(g_pSh4Cpu->uFrameCycles) * kLinesPerFrame;
  return static_cast<uint32_t>(scaled / g_uCyclesPerFrame);
}

}  // namespace

void UpdateVideoTiming() {
  const uint32_t line = CurrentLine();
  uint32_t status = (HWRegisters::GetDword(SPG_STATUS) & ~kLineMask & ~kStatusHsync) | LowLine(line);
  if (++g_VideoTiming.uHsyncTicks >= kHsyncPeriodTicks) {
    g_VideoTiming.uHsyncTicks = 0;
    status |= kStatusHsync;
  }

  uint32_t lines[kLineEventCount];
  EventLines(lines);
  for (uint32_t event = 0; event < kLineEventCount; ++event) {
    if (line < lines[event]) {
      g_VideoTiming.bFired[event] = 0;
    } else if (!g_VideoTiming.bFired[event]) {
      g_VideoTiming.bFired[event] = 1;
      Fire(static_cast<LineEvent>(event), status);
    }
  }

  HWRegisters::SetDword(SPG_STATUS, status);
  AsicCheckInterrupts();
}

void ResetVideoTimingFlags() { g_VideoTiming = {}; }

void InitVblankInterrupt() { HWRegisters::SetDword(SPG_VBLANK_INT, kDefaultVblankLines); }
