// The base of every debugger window: a top-level window of text cells that
// paints through Draw and turns the scroll keys into Scroll. With no display
// only its canvas exists, filled the same way.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/text_canvas.h"
#include "host/window/text_window.h"

// Colours as 0x00BBGGRR.
constexpr uint32_t kDebugYellow = 0x0000FFFF;  // default text
constexpr uint32_t kDebugCyan = 0x00FFFF00;    // labels and unchanged values
constexpr uint32_t kDebugRed = 0x000000FF;     // changed values
constexpr uint32_t kDebugGreen = 0x0000FF00;   // background of the current line
constexpr uint32_t kDebugGray = 0x00808080;    // the windows' background

// The font's advance and line height when there is no display to measure a
// font on.
constexpr int kCanvasAdvance = 8;
constexpr int kCanvasLineHeight = 16;

// A column's width in pixels for a font's advance.
constexpr int ColumnWidthFor(int advance) { return (advance * kColumnAdvancesTimesTwo + 1) / 2; }

class DebugTextWindow {
 public:
  DebugTextWindow() = default;
  DebugTextWindow(const DebugTextWindow&) = delete;
  DebugTextWindow& operator=(const DebugTextWindow&) = delete;

  virtual ~DebugTextWindow();              // slot 0: Close
  virtual void Close();                    // 1: the window goes, bOpen clears
  virtual void Draw() = 0;                 // 2: the window's lines through PutText
  virtual void Scroll(int32_t lines);      // 3
  virtual void OnShow();                   // 4: at the end of Show
  virtual void Refresh();                  // 5: in Update, before the repaint
  // 6: every key but the scroll keys; `control`: a Ctrl key was down with it.
  virtual void OnKey(int32_t key, bool control);
  virtual void Tick();                     // 7

  // Closes the old window first; 0 in every case. `instance` and `parent`
  // are kept for the callers' sake: the window is top-level.
  uint32_t Create(void* instance, void* parent, const char* name, int x, int y, int width, int height);
  void Show();
  void Update();
  void ScrollAndRepaint(int32_t lines);
  void Focus();
  void SetColor(uint32_t color);
  // The string whole from column x iColumnWidth, at the font's advance.
  // Text colour 0 keeps the current one; a background fills the whole row.
  void PutText(int column, int row, const char* text, uint32_t textColor, uint32_t background);
  void SetTitle(const char* title);

  // What the window does with a key: PageUp/PageDown scroll by the lines in
  // the window, Up/Down by one, any other key goes to OnKey.
  void KeyDown(int32_t key, bool control = false);
  // Draws into the canvas and shows it.
  void Paint();

  const TextCanvas& Canvas() const { return canvas_; }
  const std::string& Title() const { return title_; }
  // Lines of text in the window: a partial line at the bottom does not count.
  int32_t Lines() const { return iLineHeight > 0 ? iClientHeight / iLineHeight : 0; }

  uint8_t bOpen = 0;
  host::TextWindow* hWnd = nullptr;  // null with no display
  void* hInstance = nullptr;
  int32_t iLineHeight = kCanvasLineHeight;
  int32_t iAdvance = kCanvasAdvance;  // the font's, per character
  int32_t iColumnWidth = ColumnWidthFor(kCanvasAdvance);
  int32_t iClientWidth = 0;
  int32_t iClientHeight = 0;
  uint8_t bPainting = 0;
  TextCanvas* hDC = nullptr;  // the canvas while Draw runs

 private:
  static void OnWindowEvent(void* user, const host::TextWindowEvent& event);

  TextCanvas canvas_;
  uint32_t uTextColor_ = kDebugYellow;
  std::string title_;
};
