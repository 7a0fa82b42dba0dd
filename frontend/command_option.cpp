#include "frontend/command_option.h"

#include <cstring>
#include <string_view>
#include <vector>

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

// The name of the option word `word` ("-name", "-name:value", "--name"), as
// ReadName reads it; quotes are not part of it.
std::string OptionName(std::string_view word) {
  while (!word.empty() && word.front() == '-') word.remove_prefix(1);
  std::string name;
  bool quoted = false;
  for (const char c : word) {
    if (IsBlank(c) || c == '-' || (c == ':' && !quoted)) break;
    if (c == kQuote) {
      quoted = !quoted;
    } else {
      name += c;
    }
  }
  return name;
}

bool HasSeparator(std::string_view word) {
  bool quoted = false;
  for (const char c : word) {
    if (c == kQuote) quoted = !quoted;
    if (c == ':' && !quoted) return true;
  }
  return false;
}

}  // namespace

std::string UnpairedQuoteText(const char* commandLine) {
  // Words run to a blank outside double quotes, so an unpaired quote's word
  // runs to the end of the text.
  const std::string_view text = commandLine;
  std::vector<std::string_view> words;
  size_t opened = 0;  // the word where the last quote opened
  bool quoted = false;
  size_t start = std::string_view::npos;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!quoted && IsBlank(c)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
      continue;
    }
    if (start == std::string_view::npos) start = at;
    if (c == kQuote && !quoted) opened = words.size();
    if (c == kQuote) quoted = !quoted;
  }
  if (!quoted) return {};
  words.push_back(text.substr(start));
  // The quote belongs to the option whose word it stands in, or to the
  // option before it whose value that word is ("-file \"a b").
  std::string_view option;
  if (words[opened].front() == '-') {
    option = words[opened];
  } else if (opened > 0 && words[opened - 1].front() == '-' && !HasSeparator(words[opened - 1])) {
    option = words[opened - 1];
  }
  const std::string name = OptionName(option);
  if (name.empty()) return "the command line has a double quote without its pair";
  return "-" + name + " has a double quote without its pair";
}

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
