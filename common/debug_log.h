// The debug log that device code reports unexpected accesses and notable
// events to. Its switch is off and nothing sets it.
#pragma once

#include <cstdint>

extern uint8_t g_bDebugLog;

void WriteDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
