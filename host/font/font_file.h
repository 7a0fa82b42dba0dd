// Font files as fontconfig resolves family names.
#pragma once

#include <string>

namespace host {

// The TrueType file fontconfig picks for a family ("Arial" resolves to a
// metric-compatible face where one is installed); "" when none.
std::string FindFontFile(const char* family);

}  // namespace host
