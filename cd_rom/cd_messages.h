// Where the library's messages go: a message box by default. The library
// keeps its own sink, apart from the program's; tests replace it. Each kind
// reaches the sink once a run; the rest are counted and their count printed
// at exit.
#pragma once

#include "host/repeated_message.h"

using CdMessageSink = void (*)(const char* text, const char* caption);

void ShowCdMessage(host::MessageKind& kind, const char* text, const char* caption);
// Routes every message to `sink` (null: the message box again); returns the
// previous sink.
CdMessageSink SetCdMessageSink(CdMessageSink sink);
