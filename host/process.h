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

// SIGINT and SIGTERM are recorded instead of ending the process, so that a
// program can stop where it likes and write what it holds.
void CatchTerminationSignals();
// The signal caught (SIGINT or SIGTERM), 0 while none came.
int CaughtTerminationSignal();
// For the windowed programs: a caught signal is also posted once as a quit
// event, which ends every modal dialog or box that waits on the event queue
// (the program's, the input plug-in's, the CD library's) as a quit would.
// Watched from SDL's timer thread, as a signal handler may not post events.
void PostQuitOnTerminationSignal();

// The running program's name as it was started, without its folder
// ("velorund", "velorund_headless"), for messages.
const char* ProgramName();

// The CPUID instruction for one leaf (sub-leaf 0).
CpuidRegisters Cpuid(uint32_t leaf);

// Runs a program (argv[0] its path; no shell) with its output discarded and
// waits for it; its exit status, or -1 when it did not start or end normally.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace host
