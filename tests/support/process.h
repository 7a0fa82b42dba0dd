// Runs a program as a child process for tests, with its standard output and
// error captured.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally (killed by a signal)
  bool timedOut = false;  // killed after the time given to it
  long maxRssKb = 0;      // the child's peak resident set (ru_maxrss), in KiB
  std::string out;
  std::string err;
};

// A test's child gets this long before it is killed: a hang fails the test
// instead of stopping the run.
constexpr double kProcessTimeoutSeconds = 180.0;

// The test's variables with `changes` applied ("NAME=value" sets one, a
// bare "NAME" removes it), ready for an envp made before a fork.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes);

// Waits for the child up to `seconds`, then kills it; its wait status, or -1.
// `usage` gets its resource use.
int WaitBounded(pid_t pid, double seconds, bool* timedOut, rusage* usage);

// argv[0] is the program's path; no shell is involved. `environment` changes
// the child's variables: "NAME=value" sets one, a bare "NAME" removes it.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         double timeoutSeconds = kProcessTimeoutSeconds,
                         const std::vector<std::string>& environment = {});
