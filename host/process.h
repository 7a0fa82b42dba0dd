// Process-level services: scheduling priority, termination signals and the
// host CPU's identity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Sets the nice value of the whole process; a refused change is ignored.
void SetProcessNice(int nice);

struct CpuidRegisters {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
};

// SIGINT, SIGTERM and SIGHUP (the terminal closed, a remote session
// dropped) are recorded instead of ending the process, so that a program can
// stop where it likes and write what it holds. A SIGHUP ignored from the
// start (nohup) stays ignored.
void CatchTerminationSignals();
// The signal caught (SIGINT, SIGTERM or SIGHUP), 0 while none came.
int CaughtTerminationSignal();
// A write to a pipe or socket whose reader has gone fails with EPIPE instead
// of raising SIGPIPE, so that the program goes on to save its files. Caught
// rather than ignored, so that programs started from here get the default
// back at exec.
void FailWritesToBrokenPipes();
// Puts /dev/null on standard input, output or error where the program was
// started with them closed, so that no file the program opens later takes
// their place and receives its lines. Whether standard output was closed:
// a program that prints results reports that as a failed write.
bool HoldClosedStandardStreams();
// For the windowed programs: a caught signal is also posted once as a quit
// event, which ends every modal dialog or box that waits on the event queue
// (the program's, the input plug-in's, the CD library's) as a quit would.
// Watched from SDL's timer thread, as a signal handler may not post events;
// SDL's event queue is started here and kept for the rest of the run, and
// the post waits for any start or stop of SDL's video (sdl_video.h).
void PostQuitOnTerminationSignal();

// Flushes standard output; false, with "<program>: can't write to standard
// output: <reason>" on standard error, when what was printed could not be
// written (a reader that quit, a full disk, a descriptor closed from the
// start, which HoldClosedStandardStreams remembers).
bool FlushStandardOutput();

// The running program's name as it was started, without its folder
// ("velorund", "velorund_headless"), for messages.
const char* ProgramName();

// The CPUID instruction for one leaf (sub-leaf 0).
CpuidRegisters Cpuid(uint32_t leaf);

// Runs a program (argv[0] its path; no shell) with its output discarded and
// waits for it; its exit status, or -1 when it did not start or end normally.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace host
