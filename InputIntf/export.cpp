// The library's one export. Everything else is hidden.
#include "InputIntf/input_plugin.h"

extern "C" __attribute__((visibility("default"))) InputInterface* GetInputInterface() { return &g_inputInterface; }
