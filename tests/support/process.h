// Runs a program as a child process for tests, with its standard output and
// error captured.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally (killed by a signal)
  std::string out;
  std::string err;
};

// argv[0] is the program's path; no shell is involved.
ProcessResult RunProcess(const std::vector<std::string>& argv);
