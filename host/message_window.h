// The window behind a message box: the text and an OK button in one of our
// dialog windows, not SDL's own box, which blocks inside SDL until a person
// answers it. Ours ends, as OK would, when the program is asked to quit (a
// termination signal becomes a quit event).
#pragma once

namespace host {

// Returns once it is closed; false when no window can be shown.
bool ShowMessageWindow(const char* text, const char* caption);

}  // namespace host
