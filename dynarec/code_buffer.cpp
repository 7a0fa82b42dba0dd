#include <cstdio>

#include "dynarec/dynarec.h"

namespace {

void MessageToStderr(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

}  // namespace

void (*g_pfnDynarecMessage)(const char* text, const char* caption) = MessageToStderr;

void Dynarec::BufferOverrun() {
  if (bBufferOverrun) return;
  bBufferOverrun = 1;
  g_pfnDynarecMessage("chungo", "dynaBufferOverrun");
}
