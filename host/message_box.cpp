#include "host/message_box.h"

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

void ShowMessageBox(const char* text, const char* caption, MessageIcon icon) {
  if (g_pfnBeforeBox != nullptr) g_pfnBeforeBox();
  g_pfnSink(text, caption, icon);
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  const MessageBoxSink previous = g_pfnSink;
  g_pfnSink = sink != nullptr ? sink : ShowRealBox;
  return previous;
}

void SetBeforeMessageBox(void (*before)()) { g_pfnBeforeBox = before; }

}  // namespace host
