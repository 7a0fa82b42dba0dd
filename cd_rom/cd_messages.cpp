#include "cd_rom/cd_messages.h"

#include "host/message_box.h"

namespace {

void ShowBox(const char* text, const char* caption) {
  host::ShowMessageBox(text, caption, host::MessageIcon::kNone);
}

CdMessageSink g_pfnCdMessageSink = ShowBox;

}  // namespace

void ShowCdMessage(host::MessageKind& kind, const char* text, const char* caption) {
  // A disc with bad sectors fails them one by one: the first is said.
  if (kind.First()) g_pfnCdMessageSink(text, caption);
}

CdMessageSink SetCdMessageSink(CdMessageSink sink) {
  const CdMessageSink previous = g_pfnCdMessageSink;
  g_pfnCdMessageSink = sink != nullptr ? sink : ShowBox;
  return previous;
}
