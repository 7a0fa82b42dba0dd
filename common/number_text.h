// Numbers as the programs take them on their command lines: digits alone,
// decimal or hexadecimal after one "0x"; no blanks, signs or second prefix.
#pragma once

#include <cstdint>
#include <string_view>

// The number `text` spells, in 32 bits. False, `value` untouched, for any
// other text or a number that does not fit.
bool ReadNumber(std::string_view text, uint32_t* value);

// A decimal fraction such as "0.5" or "3": digits with at most one '.'
// among them. False, `value` untouched, for any other text.
bool ReadDecimal(std::string_view text, double* value);
