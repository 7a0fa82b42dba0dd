// Options in the kept command line: "-name:value", "-name value", and a
// value in double quotes after either separator ("-file:\"a b.iso\"").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Names, values and the messages that quote them stay below 256 characters.
constexpr size_t kOptionValueSize = 256;
// GetCommandLineOption's result for a value that does not fit the buffer.
constexpr int kOptionTooLong = -1;

// Looks for the option `name` (case-sensitive) in `commandLine`. Returns the
// length of its value: 0 when the option is absent or its value is empty,
// kOptionTooLong when a `value` buffer is given and the value does not fit
// its `valueSize` bytes with the terminating zero. `value` (when given)
// receives the value, empty when absent or too long; `found` (when given)
// says whether the name occurred. A null command line returns 0 and touches
// neither output.
int GetCommandLineOption(const char* commandLine, const char* name, char* value, size_t valueSize,
                         uint8_t* found);

// Why a command line cannot be read as it was meant, empty when it can: a
// double quote without its pair runs its value to the end of the text, taking
// the options after it. The text names the option that the quote stands in,
// or whose value it opens ("-file has a double quote without its pair").
std::string UnpairedQuoteText(const char* commandLine);
