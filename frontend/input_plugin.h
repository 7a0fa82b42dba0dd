// The input plug-in: "velorund_input.so" beside the program, bound through
// its one export GetInputInterface. Its UpdateInput and GetInputState go to
// the Maple bus's g_InputLinks.
#pragma once

#include "InputIntf/input_interface.h"

extern void* g_hInputPlugin;
extern int (*g_pfnInitInput)(void* window);
extern void (*g_pfnShutdownInput)();
extern int (*g_pfnConfigureInput)(void* owner);

// Loads the plug-in from the program's folder. 0 on success; 1 after a
// message box naming what failed.
int LoadInputPlugin();
// The same from an absolute path.
int LoadInputPluginFrom(const char* path);
// Unloads the plug-in and forgets it, the bus's links too: nonzero when it was unloaded, 0 when
// nothing was loaded.
int FreeInputPlugin();

// The text shown when the plug-in's InitInput fails.
extern const char* const kInputInitFailedText;
