#include "frontend/command_line.h"

#include <cstring>
#include <string>

namespace {

bool HasBlank(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t") != std::string::npos;
}

// "-name:value with blanks" becomes -name:"value with blanks", since the
// parser takes a quoted value only right after the separator; any other
// argument with a blank is quoted whole.
std::string Quote(const std::string& argument) {
  if (!HasBlank(argument)) return argument;
  const size_t colon = argument.find(':');
  const size_t blank = argument.find_first_of(" \t");
  if (argument[0] == '-' && colon != std::string::npos && colon < blank)
    return argument.substr(0, colon + 1) + '"' + argument.substr(colon + 1) + '"';
  return '"' + argument + '"';
}

}  // namespace

bool JoinCommandLine(int argc, const char* const* argv, char* out, size_t size) {
  std::string text;
  for (int index = 1; index < argc; ++index) {
    if (index > 1) text += ' ';
    text += Quote(argv[index]);
  }
  if (size == 0) return false;
  if (text.size() >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

bool AsksForHelp(int argc, const char* const* argv) {
  for (int index = 1; index < argc; ++index) {
    const char* argument = argv[index];
    if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0 ||
        std::strcmp(argument, "-help") == 0)
      return true;
  }
  return false;
}
