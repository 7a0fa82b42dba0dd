// The sound chip's 64 KB register block as the SH-4 sees it at 0x00700000
// and the ARM7 at 0x00800000: both pass the offset within the block
// (0x0000-0xFFFF). Most registers are plain memory; the voice registers key
// voices on and off and set their pitch, pan and volume, and the common
// registers hold the timers, the interrupts towards both processors, the
// ARM7's reset bit and the read-backs of the cable type and a voice's
// position. The event tick runs the timers and the sample clock.
#pragma once

#include <cstdint>

struct AicaRegisterFile {
  alignas(4) uint8_t aBytes[0x10000];  // little-endian, 32-bit registers
};

struct AICA {
  // --- aica_registers.cpp: the access operations ------------------------
  // Offsets of 0x10000 and above, and bytes past the block's end, read 0
  // and store nothing.
  static uint8_t ReadByte(uint32_t offset);
  static uint16_t ReadWord(uint32_t offset);
  static uint32_t ReadDword(uint32_t offset);
  static void WriteByte(uint32_t offset, uint8_t value);
  static void WriteWord(uint32_t offset, uint16_t value);
  static void WriteDword(uint32_t offset, uint32_t value);
  // Carries a write of the voice word at `offset` to the voice bank.
  static void UpdateChannel(uint32_t offset);

  // --- aica_timers.cpp: timers and the sample clock ---------------------
  // From TickPeripherals on every event tick.
  static void Tick();
  // Turns the SH-4 cycles since the last call into output frames for the
  // mixer and counts for the timers.
  static void AdvanceSampleClock();
  // Adds `frames` to the timer at `reg`, raising its interrupt bit on an
  // overflow; returns the frames past the overflow (0-255).
  static uint32_t AdvanceTimer(uint32_t frames, uint32_t reg, uint32_t bit);

  // --- aica_init.cpp ------------------------------------------------------
  // Clears the block and opens the output; returns 0.
  static int Init();
};

extern AicaRegisterFile g_AicaRegisterFile;
extern uint32_t g_uAicaSampleClock;     // SH-4 cycles of the frame accounted for
extern double g_dAicaSampleAccum;       // output frames owed to the mixer
extern double g_adAicaTimerAccum[3];    // frames owed to timers A, B and C

// Registers with behaviour.
constexpr uint32_t kAicaMidiStatus = 0x2808;
constexpr uint32_t kAicaMonitorSelect = 0x280C;  // MSLC in bits 8-13
constexpr uint32_t kAicaMonitorPosition = 0x2814;
constexpr uint32_t kAicaTimerA = 0x2890;  // TIMA; TIMB and TIMC follow
constexpr uint32_t kAicaScieb = 0x289C;   // timers enabled towards the ARM7
constexpr uint32_t kAicaScipd = 0x28A0;
constexpr uint32_t kAicaScire = 0x28A4;
constexpr uint32_t kAicaMcieb = 0x28B4;   // towards the SH-4; bit 5 the ARM7's request
constexpr uint32_t kAicaMcipd = 0x28B8;
constexpr uint32_t kAicaMcire = 0x28BC;
constexpr uint32_t kAicaArmReset = 0x2C00;  // ARMRST in bit 0, VREG read-back in 8-15
constexpr uint32_t kAicaArmIntLevel = 0x2D00;
constexpr uint32_t kAicaTimerABit = 0x40;   // B 0x80, C 0x100
constexpr uint32_t kAicaArmRequestBit = 0x20;
