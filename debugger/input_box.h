// A small modal window with one edit line that returns a typed command. It
// runs its own event loop; nothing else (no emulation) runs meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

class DebugTextWindow;

constexpr size_t kInputBoxBufferSize = 512;  // 511 characters and the terminator

// Set when Enter accepted the text of the open box.
extern uint8_t g_bInputAccepted;

// True when a box is open afterwards; a second call while one is open
// creates nothing and only clears g_bInputAccepted.
bool OpenInputBox(void* instance, DebugTextWindow* parent, const char* caption, int x, int y, int width,
                  int height);
// Waits for the text: true with it in `output` (kInputBoxBufferSize bytes)
// when Enter accepted it; false on Esc, the box's close, a quit or the main
// window's close (the last two stay queued for the program).
bool InputBox(void* instance, DebugTextWindow* parent, char* output, const char* caption, int x, int y,
              int width, int height);
void CloseInputBox();
bool IsInputBoxOpen();
