#include <cstdio>

#include "dynarec/dynarec.h"
#include "host/repeated_message.h"

namespace {

void MessageToStderr(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

// A guest that keeps writing new code fills the buffer again and again.
host::MessageKind g_OverrunMessage{"dynaBufferOverrun"};

}  // namespace

void (*g_pfnDynarecMessage)(const char* text, const char* caption) = MessageToStderr;

void Dynarec::BufferOverrun() {
  if (bBufferOverrun) return;
  bBufferOverrun = 1;
  if (g_OverrunMessage.First()) g_pfnDynarecMessage("chungo", "dynaBufferOverrun");
}
