// Handing a file or web address to the desktop's opener.
#pragma once

namespace host {

// Starts "xdg-open" with `target` (no shell; found on PATH) and does not
// wait for it; false when it cannot be started.
bool OpenWithDesktop(const char* target);

}  // namespace host
