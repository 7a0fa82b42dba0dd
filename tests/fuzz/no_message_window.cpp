// The fuzzer shows no windows: a message box's text is on standard error.
#include "host/message_window.h"

namespace host {

bool ShowMessageWindow(const char*, const char*) { return false; }

}  // namespace host
