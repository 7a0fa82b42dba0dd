// The last picture the render device presented, written as a PNG file.
#pragma once

#include <string>

// False, with the reason on standard error, when nothing was presented or
// the file could not be written.
bool WriteScreenshot(const std::string& file);
