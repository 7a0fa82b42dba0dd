#include "host/process.h"

#include <SDL.h>
#include <cpuid.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/sdl_video.h"

extern char** environ;

namespace host {
namespace {

// Set by the handler on whichever thread the signal reaches; read by the
// main thread, SDL's timer thread, the event tick and the strip drawer.
// Nothing else is published with it, so relaxed order is enough.
std::atomic<int> g_iCaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use lock-free atomics");
bool g_bOutputClosed = false;  // standard output was closed when the program started

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer Mesa's llvmpipe draws without its rasterizer threads
// (unless LP_NUM_THREADS says otherwise): it hands their fences over through
// reads that ThreadSanitizer cannot see, and no suppression could keep those
// reports apart from a race between our code and the driver's. Before main,
// ahead of the driver's first look.
const bool g_bSerialRasterizer = setenv("LP_NUM_THREADS", "0", 0) == 0;
#endif

void RecordSignal(int signal) { g_iCaughtSignal.store(signal, std::memory_order_relaxed); }

void IgnoreSignal(int) {}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

constexpr Uint32 kSignalWatchMs = 50;

// SDL's timer thread: posts the quit once the event queue takes it, then
// stops. The post wakes the video device: never while a start or a stop of
// the video makes or frees it.
Uint32 WatchForSignal(Uint32 interval, void*) {
  if (g_iCaughtSignal.load(std::memory_order_relaxed) == 0) return interval;
  SDL_Event event{};
  event.type = SDL_QUIT;
  const std::lock_guard<std::mutex> held(SdlVideoLock());
  return SDL_PushEvent(&event) == 1 ? 0 : interval;
}

}  // namespace

void CatchTerminationSignals() {
  Catch(SIGINT, RecordSignal);
  Catch(SIGTERM, RecordSignal);
  // Started under nohup, the program was asked to outlive its terminal.
  struct sigaction hangUp = {};
  if (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN) Catch(SIGHUP, RecordSignal);
}

void FailWritesToBrokenPipes() { Catch(SIGPIPE, IgnoreSignal); }

bool HoldClosedStandardStreams() {
  bool outputClosed = false;
  // In order: open() takes the lowest free descriptor, the closed one.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) outputClosed = g_bOutputClosed = true;
    const int held = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (held != fd && held >= 0) close(held);
  }
  return outputClosed;
}

int CaughtTerminationSignal() { return g_iCaughtSignal.load(std::memory_order_relaxed); }

void PostQuitOnTerminationSignal() {
  // The event queue is made here, before the timer thread starts, and kept
  // while the watch runs: the windows' and dialogs' own starts and ends of
  // SDL's video (which take the queue with them) never make or free it under
  // the timer thread.
  if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0) SDL_AddTimer(kSignalWatchMs, WatchForSignal, nullptr);
}

const char* ProgramName() { return program_invocation_short_name; }

bool FlushStandardOutput() {
  // A full disk or a reader that quit shows only at the flush.
  if (!g_bOutputClosed && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "%s: can't write to standard output: %s\n", ProgramName(),
               std::strerror(g_bOutputClosed ? EBADF : errno));
  return false;
}

void SetProcessNice(int nice) { setpriority(PRIO_PROCESS, 0, nice); }

CpuidRegisters Cpuid(uint32_t leaf) {
  CpuidRegisters registers{};
  __cpuid_count(leaf, 0, registers.eax, registers.ebx, registers.ecx, registers.edx);
  return registers;
}

int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace host
