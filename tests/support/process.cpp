/*
 * Spawns a child with its output sent to temporary files, waits for it by polling up to a
 * deadline, and reads the files back once it is gone. RunProcess ties the steps together:
 * ChildEnvironment builds the variables, WaitBounded reaps or kills the child, and ReadAndRemove
 * collects each stream. Files rather than pipes mean that a child with much output can't block on
 * a full pipe while the parent is only polling.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string ReadAndRemove(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

// mkstemp creates the file as well as naming it, which is why the child's open can do without
// O_CREAT.
std::string TempPath() {
  char pattern[] = "/tmp/velorund_process_XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  return pattern;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    // Comparing with the "=" included keeps a change to "PATH" from removing "PATHEXT=...".
    // "NAME=" still sets an empty value, as it is longer than the bare name.
    std::erase_if(variables,
                  [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.size() > name.size()) variables.push_back(change);
  }
  return variables;
}

// `timedOut` is written only when the deadline passes, so the caller has to initialise it. The
// child is polled before the clock is checked, so one that has already ended is reported by its
// own status.
int WaitBounded(pid_t pid, double seconds, bool* timedOut, rusage* usage) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, usage);
    if (done == pid) return status;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      *timedOut = true;
      kill(pid, SIGKILL);
      // SIGKILL can't be caught, so this blocking wait reaps the child and fills in `usage`.
      wait4(pid, &status, 0, usage);
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ProcessResult RunProcess(const std::vector<std::string>& argv, double timeoutSeconds,
                         const std::vector<std::string>& environment) {
  ProcessResult result;
  const std::string outPath = TempPath();
  const std::string errPath = TempPath();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // envp points into these strings, so they must stay alive and unchanged until the spawn.
  std::vector<std::string> variables = ChildEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does no PATH search, so args[0] has to be a path.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
    rusage usage{};
    const int status = WaitBounded(pid, timeoutSeconds, &result.timedOut, &usage);
    result.maxRssKb = usage.ru_maxrss;
    // On a timeout, a signal or a failed wait exitCode keeps its initial -1.
    if (!result.timedOut && status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadAndRemove(outPath);
  result.err = ReadAndRemove(errPath);
  return result;
}
