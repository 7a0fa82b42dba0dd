#include "frontend/command_option.h"

#include <cstring>

namespace {

constexpr char kQuote = '"';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the option name that starts at `text`; returns the character that
// ended it (its separator). A double quote toggles quoting and is not part of
// the name; only a ':' inside quotes belongs to the name. `matches` tells
// whether the name equals `wanted`.
const char* ReadName(const char* text, const char* wanted, bool* matches, bool* empty) {
  bool quoted = false;
  size_t length = 0;
  const size_t wantedLength = std::strlen(wanted);
  bool same = true;
  for (;; ++text) {
    const char c = *text;
    if (c == '\0' || IsBlank(c) || c == '-' || (c == ':' && !quoted)) break;
    if (c == kQuote) {
      quoted = !quoted;
      continue;
    }
    if (length >= wantedLength || wanted[length] != c) same = false;
    ++length;
  }
  *matches = same && length == wantedLength;
  *empty = length == 0;
  return text;
}

// The value after the separator: to the next double quote when it starts
// with one, else to the next blank; the end of the text ends it too.
void FindValue(const char* separator, const char** start, size_t* length) {
  if (*separator == '\0') {
    *start = separator;
    *length = 0;
    return;
  }
  const char* begin = separator + 1;
  const char* end = begin;
  if (*begin == kQuote) {
    ++begin;
    end = begin;
    while (*end != '\0' && *end != kQuote) ++end;
  } else {
    while (*end != '\0' && !IsBlank(*end)) ++end;
  }
  *start = begin;
  *length = static_cast<size_t>(end - begin);
}

}  // namespace

int GetCommandLineOption(const char* commandLine, const char* name, char* value, size_t valueSize,
                         uint8_t* found) {
  if (commandLine == nullptr) return 0;
  if (found != nullptr) *found = 0;
  if (value != nullptr && valueSize > 0) value[0] = '\0';

  // An option starts only at the start of the text or after a blank outside
  // double quotes, so a value's own '-' ("out-file", "a -file b" in quotes)
  // never starts one.
  bool quoted = false;
  const char* cursor = commandLine;
  for (;; ++cursor) {
    const char c = *cursor;
    if (c == '\0') return 0;
    if (c == kQuote) quoted = !quoted;
    if (c != '-' || quoted || (cursor != commandLine && !IsBlank(cursor[-1]))) continue;
    bool matches = false;
    bool empty = false;
    const char* separator = ReadName(cursor + 1, name, &matches, &empty);
    // "--name" reads as "-name": an empty name ended by '-' starts the next.
    while (empty && *separator == '-') separator = ReadName(separator + 1, name, &matches, &empty);
    if (empty || !matches) {
      if (*separator == '\0') return 0;
      // Quotes inside the name count for what follows.
      for (const char* q = cursor + 1; q < separator; ++q) quoted ^= *q == kQuote;
      cursor = separator - 1;
      continue;
    }
    if (found != nullptr) *found = 1;
    const char* start = nullptr;
    size_t length = 0;
    FindValue(separator, &start, &length);
    if (value != nullptr) {
      if (length >= valueSize) return kOptionTooLong;
      std::memcpy(value, start, length);
      value[length] = '\0';
    }
    return static_cast<int>(length);
  }
}
