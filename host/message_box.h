// Modal message boxes with an OK button, over the window whose OpenGL context
// is current. The text also goes to stderr, so it is seen where no box can be
// shown. A quit event (a termination signal) closes the box as OK does.
// Tests replace the sink to see what was shown.
#pragma once

namespace host {

enum class MessageIcon { kError, kWarning, kInformation, kNone };

using MessageBoxSink = void (*)(const char* text, const char* caption, MessageIcon icon);

void ShowMessageBox(const char* text, const char* caption, MessageIcon icon = MessageIcon::kError);

// The box's text on standard error alone: a sink for where no box can be shown.
void PrintMessageBox(const char* text, const char* caption, MessageIcon icon);

// Routes every box to `sink` (null: the real box again); returns the old sink.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

// Runs `before` ahead of every box, whatever its sink (null: nothing): what
// must not wait while a person leaves the box open.
void SetBeforeMessageBox(void (*before)());

}  // namespace host
