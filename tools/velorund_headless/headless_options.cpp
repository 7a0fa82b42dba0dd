/*
 * Turns the argument vector into a HeadlessOptions, one option per loop turn, its value taken from
 * behind the first colon or else from the next argument. Parsing stops at the first bad option, so
 * `options` may by then hold the values of those before it. Boot options are stepped over here,
 * and their values stay in the command line for the start-up.
 */
#include "tools/velorund_headless/headless_options.h"

#include "common/number_text.h"

namespace {

constexpr const char* kBootOptions[] = {"file", "ip_bin", "drive"};

bool IsBootOption(const std::string& name) {
  for (const char* option : kBootOptions) {
    if (name == option) return true;
  }
  return false;
}

// Splits at the first two colons only, so the file name may hold more: "0x100:16:a:b" gives 0x100,
// 16 and "a:b". Without a first colon `second` is npos too and the text is refused. On false
// `dump` may be partly filled.
bool ParseDump(const std::string& text, DumpRequest* dump) {
  const size_t first = text.find(':');
  const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return false;
  dump->file = text.substr(second + 1);
  return ReadNumber(text.substr(0, first), &dump->uAddress) &&
         ReadNumber(text.substr(first + 1, second - first - 1), &dump->uLength) &&
         !dump->file.empty();
}

}  // namespace

bool ParseHeadlessOptions(int argc, const char* const* argv, HeadlessOptions* options,
                          std::string* error) {
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument.size() < 2 || argument[0] != '-') {
      *error = "unexpected argument \"" + argument + "\"";
      return false;
    }
    const size_t colon = argument.find(':');
    // In "-dump:16:4:f" the colon is at 5, so the name is the 4 characters from index 1; without a
    // colon, npos takes the rest.
    const std::string name = argument.substr(1, colon == std::string::npos ? colon : colon - 1);
    std::string value;
    if (colon != std::string::npos) {
      value = argument.substr(colon + 1);
    } else if (index + 1 < argc) {
      // Taken even when it starts with a dash: "-file -frames" makes "-frames" the path.
      value = argv[++index];
    } else {
      *error = "-" + name + " needs a value";
      return false;
    }
    // An empty path would fall back to booting the CD drive.
    if (name == "file" && value.empty()) {
      *error = "-file: empty path";
      return false;
    }
    if (IsBootOption(name)) continue;  // read by the start-up from the kept command line
    if (name == "frames") {
      if (!ReadNumber(value, &options->uFrames)) {
        *error = "-frames needs a number of frames, not \"" + value + "\"";
        return false;
      }
    } else if (name == "oldgfx") {
      if (value != "0" && value != "1") {
        *error = "-oldgfx needs 0 or 1, not \"" + value + "\"";
        return false;
      }
      options->bOldGfx = value == "1";
    } else if (name == "min-seconds") {
      if (!ReadNumber(value, &options->uMinSeconds)) {
        *error = "-min-seconds needs a number of seconds, not \"" + value + "\"";
        return false;
      }
      // Set by the option's presence, so a value of 0 paces the run too.
      options->bPaced = true;
    } else if (name == "screenshot") {
      if (value.empty()) {
        *error = "-screenshot needs a file";
        return false;
      }
      options->screenshot = value;
    } else if (name == "dump") {
      DumpRequest dump;
      if (!ParseDump(value, &dump)) {
        *error = "-dump needs ADDRESS:LENGTH:FILE, not \"" + value + "\"";
        return false;
      }
      options->dumps.push_back(dump);
    } else {
      *error = "unknown option -" + name;
      return false;
    }
  }
  return true;
}
