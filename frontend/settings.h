// Settings globals the front end alone reads, beside the machine's own
// (common/emulation_settings.h), which it writes too.
#pragma once

#include <cstdint>

#include "common/emulation_settings.h"

extern char g_szDrive[4];               // the configured CD drive, "g:"
extern uint32_t g_uPriorityClass;       // 0x20 normal, 0x8000 above normal

// Front-end state.
constexpr uint32_t kPriorityNormal = 0x20;
constexpr uint32_t kPriorityAboveNormal = 0x8000;
constexpr uint32_t kCommandLineSize = 2048;

extern uint8_t g_bRunning;       // the main loop runs while set
extern uint8_t g_bStarted;       // the machine has been built
extern uint8_t g_bPaused;        // no frames run while set
extern uint8_t g_bSettingsFound; // cleared when "velorund.cfg" could not be opened
extern char g_szCommandLine[kCommandLineSize];  // the kept command line
