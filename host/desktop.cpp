#include "host/desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace host {
namespace {

// Openers not yet waited for; each call reaps those that have ended, so none
// lingers for long.
std::vector<pid_t> g_openers;

void ReapEndedOpeners() {
  std::erase_if(g_openers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

bool OpenWithDesktop(const char* target) {
  ReapEndedOpeners();
  char program[] = "xdg-open";
  char* const argv[] = {program, const_cast<char*>(target), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  g_openers.push_back(pid);
  return true;
}

}  // namespace host
