#include "host/message_box.h"

#include <SDL.h>

#include <cstdio>

namespace host {
namespace {

void ShowRealBox(const char* text, const char* caption, MessageIcon icon) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  const Uint32 flags = icon == MessageIcon::kError     ? SDL_MESSAGEBOX_ERROR
                       : icon == MessageIcon::kWarning ? SDL_MESSAGEBOX_WARNING
                       : icon == MessageIcon::kInformation ? SDL_MESSAGEBOX_INFORMATION
                                                           : 0;
  SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
}

MessageBoxSink g_pfnSink = ShowRealBox;

}  // namespace

void ShowMessageBox(const char* text, const char* caption, MessageIcon icon) {
  g_pfnSink(text, caption, icon);
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  const MessageBoxSink previous = g_pfnSink;
  g_pfnSink = sink != nullptr ? sink : ShowRealBox;
  return previous;
}

}  // namespace host
