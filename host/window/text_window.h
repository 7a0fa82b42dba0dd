// Windows of text cells beside the program's window (the debugger's), and a
// modal one-line text box. Each is a top-level window of its own at a screen
// position, painted from strings placed on a grid of columns and lines in a
// monospace font, each string drawn whole at its font's advance; the program's
// event pump hands each window its own events through its handler before
// the main window's GUI sees any.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct TextWindow;

// Windows virtual-key codes, as the debugger's key handlers expect them.
enum VirtualKey : int32_t {
  kVkReturn = 0x0D,
  kVkEscape = 0x1B,
  kVkPrior = 0x21,  // Page Up
  kVkNext = 0x22,   // Page Down
  kVkUp = 0x26,
  kVkDown = 0x28,
  kVkF1 = 0x70,
  kVkF5 = 0x74,
  kVkF6 = 0x75,
  kVkF8 = 0x77,
  kVkF10 = 0x79,
};

// A string to paint from the left edge of (column, row), colours as
// 0x00BBGGRR. Its bytes are Latin-1; a control character paints a blank.
struct TextRun {
  int column;
  int row;
  uint32_t uTextColor;
  const char* text;
};

enum class TextWindowEventType {
  kKeyDown,  // key: a virtual-key code
  kResize,   // width, height: the new client size
  kClose,    // the close box was pressed
  kExpose,   // the window must be painted again
};

struct TextWindowEvent {
  TextWindowEventType type;
  int32_t key;
  // kKeyDown: a Ctrl key was down with the key. Read from the event itself,
  // as by the time it is handled the Ctrl key may be up again.
  bool bControl;
  int width;
  int height;
};

using TextWindowHandler = void (*)(void* user, const TextWindowEvent& event);

// A window at (x, y) on the screen with a client area of width x height;
// null when the program has no window (no display) or it cannot be made. Its handler gets its
// events from the program's event pump.
TextWindow* OpenTextWindow(const char* title, int x, int y, int width, int height,
                           TextWindowHandler handler, void* user);
void CloseTextWindow(TextWindow* window);
void SetTextWindowTitle(TextWindow* window, const char* title);
void FocusTextWindow(TextWindow* window);
// The advance of the window's font and its line height, in pixels.
void TextWindowCellSize(TextWindow* window, int* advance, int* height);
// Paints the runs over `background`, in columns columnWidth and rows
// lineHeight pixels apart, a row whose entry in `rowBackgrounds` (`rows`
// entries) differs taking that colour; the program's OpenGL and GUI
// contexts stay current.
void PaintTextWindow(TextWindow* window, const TextRun* runs, size_t runCount, const uint32_t* rowBackgrounds,
                     int rows, int columnWidth, int lineHeight, uint32_t background);

// Hands an event of a text window to its handler; false for other windows'
// events. The program's event pump calls it first.
bool DispatchTextWindowEvent(const void* sdlEvent);

// A modal window with one edit line, at (x, y) with a client area of width
// x height, over `owner` (may be null). Null when the program has no window.
struct TextBox;
TextBox* OpenTextBox(const char* title, int x, int y, int width, int height, TextWindow* owner);
void CloseTextBox(TextBox* box);

enum class TextBoxState {
  kEditing,
  kAccepted,   // Enter: the text stands, read-only
  kCancelled,  // Esc
  kClosed,     // its close box
  kQuit,       // a quit, or the owner's or the main window's close; it stays queued for the program
};

// Takes the queued events (waiting up to `milliseconds` for the first) and
// paints the box; what the person did. Input for other windows is dropped.
TextBoxState PumpTextBox(TextBox* box, int milliseconds);
// The edit line's text.
const char* TextBoxText(const TextBox* box);

}  // namespace host
