/*
 * Runs one shared text box as a modal prompt. InputBox opens it, pumps its events until the text
 * is accepted or dropped, copies the text out and closes the box on either path.
 */
#include "debugger/input_box.h"

#include <cstring>

#include "debugger/debug_text_window.h"
#include "host/window/text_window.h"

uint8_t g_bInputAccepted = 0;

namespace {

constexpr int kWaitMs = 15;

host::TextBox* g_hInputFrame = nullptr;

}  // namespace

bool OpenInputBox(void*, DebugTextWindow* parent, const char* caption, int x, int y, int width, int height) {
  // The single frame is reused while it is open, so a second caller's caption and place have no
  // effect.
  if (g_hInputFrame == nullptr)
    g_hInputFrame = host::OpenTextBox(caption, x, y, width, height, parent != nullptr ? parent->hWnd : nullptr);
  g_bInputAccepted = 0;
  return g_hInputFrame != nullptr;
}

bool InputBox(void* instance, DebugTextWindow* parent, char* output, const char* caption, int x, int y,
              int width, int height) {
  OpenInputBox(instance, parent, caption, x, y, width, height);
  while (!g_bInputAccepted && g_hInputFrame != nullptr) {
    const host::TextBoxState state = host::PumpTextBox(g_hInputFrame, kWaitMs);
    if (state == host::TextBoxState::kAccepted) {
      g_bInputAccepted = 1;
    } else if (state != host::TextBoxState::kEditing) {
      // Esc, the close box, a quit or the main window's close: no text.
      break;
    }
  }
  const bool accepted = g_bInputAccepted && g_hInputFrame != nullptr;
  if (accepted) {
    std::strncpy(output, host::TextBoxText(g_hInputFrame), kInputBoxBufferSize - 1);
    // strncpy writes no terminator when the text fills all 511 characters.
    output[kInputBoxBufferSize - 1] = '\0';
  }
  // Closed only after the copy, because the text is read from the open box.
  CloseInputBox();
  return accepted;
}

void CloseInputBox() {
  host::CloseTextBox(g_hInputFrame);
  g_hInputFrame = nullptr;
  g_bInputAccepted = 0;
}

bool IsInputBoxOpen() { return g_hInputFrame != nullptr; }
