#include "host/message_box.h"

#include <dlfcn.h>

#include <cstdio>

#include "host/message_window.h"

namespace host {
namespace {

void ShowRealBox(const char* text, const char* caption, MessageIcon icon) {
  PrintMessageBox(text, caption, icon);
  ShowMessageWindow(text, caption);
}

MessageBoxSink g_pfnSink = ShowRealBox;
void (*g_pfnBeforeBox)() = nullptr;

}  // namespace

void PrintMessageBox(const char* text, const char* caption, MessageIcon) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

}  // namespace host

// The hook of this copy of the box. A library that carries its own copy
// (the CD-ROM library does) hides this name; the programs export it, so
// that every copy in the process runs the program's hook.
extern "C" [[gnu::visibility("default")]] void velorund_before_message_box() {
  if (host::g_pfnBeforeBox != nullptr) host::g_pfnBeforeBox();
}

namespace host {

void ShowMessageBox(const char* text, const char* caption, MessageIcon icon) {
  using Hook = void (*)();
  static const auto program = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "velorund_before_message_box"));
  (program != nullptr ? program : velorund_before_message_box)();
  g_pfnSink(text, caption, icon);
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  const MessageBoxSink previous = g_pfnSink;
  g_pfnSink = sink != nullptr ? sink : ShowRealBox;
  return previous;
}

void SetBeforeMessageBox(void (*before)()) { g_pfnBeforeBox = before; }

}  // namespace host
