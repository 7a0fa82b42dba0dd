#include "common/number_text.h"

#include <charconv>
#include <system_error>

namespace {

constexpr std::string_view kHexPrefixes[] = {"0x", "0X"};
constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;

// from_chars refuses a leading blank or '+', and '-' for an unsigned type;
// what is left is to insist that it reads every character.
template <class Number, class... Format>
bool ReadWhole(std::string_view text, Number* value, Format... format) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, format...);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
  *value = number;
  return true;
}

}  // namespace

bool ReadNumber(std::string_view text, uint32_t* value) {
  for (const std::string_view prefix : kHexPrefixes) {
    if (text.starts_with(prefix)) return ReadWhole(text.substr(prefix.size()), value, kHexBase);
  }
  return ReadWhole(text, value, kDecimalBase);
}

bool ReadDecimal(std::string_view text, double* value) {
  // For a floating type from_chars also takes '-', "inf" and "nan": a digit
  // must come first.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  return ReadWhole(text, value, std::chars_format::fixed);
}
