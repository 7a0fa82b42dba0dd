// Settings globals: written by the front end (menus, settings file, command
// line), read by the machine and the renderers.
#pragma once

#include <cstdint>

constexpr uint32_t kDefaultSpeedPercent = 100;
constexpr uint32_t kMinSpeedPercent = 50;
constexpr uint32_t kMaxSpeedPercent = 1000;  // keeps the frame length in 32 bits

extern char g_szDrive[4];               // the configured CD drive, "g:"
extern uint8_t g_uCableType;            // 0 VGA, 2 NTSC
extern uint8_t g_bUseZWrite;
extern uint8_t g_bUseAlphaTestZWrite;
extern uint8_t g_bWireframe;
extern uint8_t g_bShowStats;
extern uint8_t g_bCapcomHack;
extern uint32_t g_uSpeedPercent;        // emulated speed, 50 to 1000
extern uint32_t g_uPriorityClass;       // 0x20 normal, 0x8000 above normal
extern uint8_t g_bBiosHle;              // set when a file is booted directly
