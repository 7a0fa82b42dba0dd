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

// Front-end state.
constexpr uint32_t kPriorityNormal = 0x20;
constexpr uint32_t kPriorityAboveNormal = 0x8000;
constexpr uint32_t kCommandLineSize = 2048;

extern uint8_t g_bRunning;       // the main loop runs while set
extern uint8_t g_bStarted;       // the machine has been built
extern uint8_t g_bPaused;        // no frames run while set
extern uint8_t g_bSettingsFound; // cleared when "velorund.cfg" could not be opened
extern char g_szCommandLine[kCommandLineSize];  // the kept command line
