#include "host/page_protect.h"

#include <sys/mman.h>

namespace host {
namespace {

// Only the emulation thread changes protection, and a fault handler on that
// thread may add to it, so a plain counter is enough.
uint64_t g_uProtectCalls = 0;

}  // namespace

bool ProtectPages(void* start, size_t length, PageAccess access) {
  ++g_uProtectCalls;
  const int prot = access == PageAccess::kReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
  return mprotect(start, length, prot) == 0;
}

uint64_t ProtectCallCount() { return g_uProtectCalls; }

}  // namespace host
