// The JSON form of arm7run's cases and results.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/arm7run/run_case.h"

namespace arm7run {

// Bad input: the message names the case and the field.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses and checks every case before any runs; throws InputError.
std::vector<RunCase> ParseCases(const std::string& text);

// One JSON object per line inside a JSON array.
std::string FormatResults(const std::vector<RunCase>& cases, const std::vector<RunResult>& results);

}  // namespace arm7run
