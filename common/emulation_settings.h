// The settings the emulated machine and its renderers read. The front end
// writes them (menus, settings file, command line); they live beneath both
// so the machine needs nothing from the front end.
#pragma once

#include <cstdint>

constexpr uint32_t kDefaultSpeedPercent = 100;
constexpr uint32_t kMinSpeedPercent = 50;
constexpr uint32_t kMaxSpeedPercent = 1000;  // keeps the frame length in 32 bits

extern uint8_t g_uCableType;            // 0 VGA, 2 NTSC
extern uint8_t g_bUseZWrite;
extern uint8_t g_bUseAlphaTestZWrite;
extern uint8_t g_bWireframe;
extern uint8_t g_bShowStats;
extern uint8_t g_bCapcomHack;
extern uint32_t g_uSpeedPercent;        // emulated speed, 50 to 1000
extern uint8_t g_bBiosHle;              // set when a file is booted directly
