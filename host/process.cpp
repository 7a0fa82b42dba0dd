#include "host/process.h"

#include <cpuid.h>
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>

namespace host {
namespace {

volatile sig_atomic_t g_iCaughtSignal = 0;

void RecordSignal(int signal) { g_iCaughtSignal = signal; }

}  // namespace

void CatchTerminationSignals() {
  struct sigaction action = {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int CaughtTerminationSignal() { return g_iCaughtSignal; }

const char* ProgramName() { return program_invocation_short_name; }

void SetProcessNice(int nice) { setpriority(PRIO_PROCESS, 0, nice); }

CpuidRegisters Cpuid(uint32_t leaf) {
  CpuidRegisters registers{};
  __cpuid_count(leaf, 0, registers.eax, registers.ebx, registers.ecx, registers.edx);
  return registers;
}

}  // namespace host
