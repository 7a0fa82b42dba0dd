#include "frontend/command_line.h"

#include <cstring>
#include <string>

namespace {

bool HasBlank(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t") != std::string::npos;
}

// "-name:value with blanks" becomes -name:"value with blanks", since the
// parser takes a quoted value only right after the separator; any other
// argument with a blank is quoted whole. A value that already starts with a
// double quote (a launcher that passed the quotes on) is kept as it stands:
// quoted again, it would read as empty.
std::string Quote(const std::string& argument) {
  if (!HasBlank(argument)) return argument;
  const size_t colon = argument.find(':');
  const size_t blank = argument.find_first_of(" \t");
  const bool named = argument[0] == '-' && colon != std::string::npos && colon < blank;
  const size_t value = named ? colon + 1 : 0;
  if (argument[value] == '"') return argument;
  if (named) return argument.substr(0, value) + '"' + argument.substr(value) + '"';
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
