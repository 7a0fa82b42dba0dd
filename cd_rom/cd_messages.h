// Where the library's messages go: a message box by default. The library
// keeps its own sink, apart from the program's; tests replace it.
#pragma once

using CdMessageSink = void (*)(const char* text, const char* caption);

void ShowCdMessage(const char* text, const char* caption);
// Routes every message to `sink` (null: the message box again); returns the
// previous sink.
CdMessageSink SetCdMessageSink(CdMessageSink sink);
