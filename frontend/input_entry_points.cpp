// The plug-in's entry points live beneath the machine: the Maple bus calls
// UpdateInput and GetInputState through them.
#include "frontend/input_plugin.h"

int (*g_pfnInitInput)(void* window) = nullptr;
void (*g_pfnShutdownInput)() = nullptr;
int (*g_pfnConfigureInput)(void* owner) = nullptr;
void (*g_pfnUpdateInput)() = nullptr;
void (*g_pfnGetInputState)(int port, ControllerCondition* out) = nullptr;
