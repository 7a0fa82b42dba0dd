#include "host/process.h"

#include <cpuid.h>
#include <sys/resource.h>

namespace host {

void SetProcessNice(int nice) { setpriority(PRIO_PROCESS, 0, nice); }

CpuidRegisters Cpuid(uint32_t leaf) {
  CpuidRegisters registers{};
  __cpuid_count(leaf, 0, registers.eax, registers.ebx, registers.ecx, registers.edx);
  return registers;
}

}  // namespace host
