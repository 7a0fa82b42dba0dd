/*
 * Turns a subclass's Draw into a painted window of text cells. Paint resets the canvas, lends it
 * to Draw through hDC, then sends the collected runs and row backgrounds to the host window. Host
 * events come back through OnWindowEvent, which repaints, closes or passes keys to KeyDown. Create
 * must come first, because Paint does nothing while bOpen is clear.
 */
#include "debugger/debug_text_window.h"

#include <vector>

DebugTextWindow::~DebugTextWindow() { DebugTextWindow::Close(); }

// May be called repeatedly: bOpen guards the body, so destructors and a new Create can call it
// freely.
void DebugTextWindow::Close() {
  if (!bOpen) return;
  host::CloseTextWindow(hWnd);
  hWnd = nullptr;
  bOpen = 0;
}

void DebugTextWindow::Scroll(int32_t) {}
void DebugTextWindow::OnShow() {}
void DebugTextWindow::Refresh() {}
void DebugTextWindow::OnKey(int32_t, bool) {}
void DebugTextWindow::Tick() {}

uint32_t DebugTextWindow::Create(void* instance, void*, const char* name, int x, int y, int width, int height) {
  // A virtual call: on a reused Sh4Debugger it runs Sh4Debugger::Close, which also removes a
  // breakpoint mark and drops the child windows.
  Close();
  title_ = name;
  iClientWidth = width;
  iClientHeight = height;
  if (host::TextWindow* window = host::OpenTextWindow(name, x, y, width, height, OnWindowEvent, this)) {
    hWnd = window;
    hInstance = instance;
    host::TextWindowCellSize(window, &iAdvance, &iLineHeight);
  } else {
    iAdvance = kCanvasAdvance;
    iLineHeight = kCanvasLineHeight;
  }
  iColumnWidth = ColumnWidthFor(iAdvance);
  bPainting = 0;
  hDC = nullptr;
  bOpen = 1;
  return 0;
}

void DebugTextWindow::Show() {
  Paint();
  OnShow();
}

void DebugTextWindow::Update() {
  // Refresh comes first so that dependent windows are brought up to date before this one repaints.
  Refresh();
  Paint();
}

void DebugTextWindow::ScrollAndRepaint(int32_t lines) {
  Scroll(lines);
  Paint();
}

void DebugTextWindow::Focus() {
  if (hWnd != nullptr) host::FocusTextWindow(hWnd);
}

void DebugTextWindow::SetColor(uint32_t color) {
  if (bPainting) uTextColor_ = color;
}

void DebugTextWindow::PutText(int column, int row, const char* text, uint32_t textColor, uint32_t background) {
  // Outside Paint there is no canvas, so the call is ignored.
  if (hDC == nullptr) return;
  // The colour stays in force for later calls that pass 0, until Paint starts again with yellow.
  if (textColor != 0) uTextColor_ = textColor;
  if (background != 0) hDC->FillRow(row, background);
  hDC->Put(column, row, text, uTextColor_);
}

void DebugTextWindow::SetTitle(const char* title) {
  title_ = title;
  if (hWnd != nullptr) host::SetTextWindowTitle(hWnd, title);
}

void DebugTextWindow::KeyDown(int32_t key, bool control) {
  switch (key) {
    case host::kVkPrior: ScrollAndRepaint(-Lines()); break;
    case host::kVkNext: ScrollAndRepaint(Lines()); break;
    case host::kVkUp: ScrollAndRepaint(-1); break;
    case host::kVkDown: ScrollAndRepaint(1); break;
    default: OnKey(key, control); break;
  }
}

void DebugTextWindow::Paint() {
  if (!bOpen) return;
  // Columns and lines partly inside the client area are kept, as the window
  // shows them.
  const int columns = iColumnWidth > 0 ? (iClientWidth + iColumnWidth - 1) / iColumnWidth : 0;
  // Rounded up, unlike Lines(): a 235-pixel area with 16-pixel lines gives (235 + 15) / 16 = 15
  // rows, while Lines() gives 14.
  const int rows = iLineHeight > 0 ? (iClientHeight + iLineHeight - 1) / iLineHeight : 0;
  canvas_.Reset(columns, rows, kDebugGray);
  uTextColor_ = kDebugYellow;
  hDC = &canvas_;
  bPainting = 1;
  Draw();
  bPainting = 0;
  hDC = nullptr;
  // With no display the work ends here, with the canvas filled and readable through Canvas().
  if (hWnd == nullptr) return;
  std::vector<host::TextRun> runs;
  std::vector<uint32_t> backgrounds;
  for (int row = 0; row < canvas_.Rows(); ++row) {
    backgrounds.push_back(canvas_.RowBackground(row));
    for (const CanvasRun& run : canvas_.Runs(row))
      runs.push_back(host::TextRun{run.column, row, run.uTextColor, run.text.c_str()});
  }
  host::PaintTextWindow(hWnd, runs.data(), runs.size(), backgrounds.data(), canvas_.Rows(), iColumnWidth,
                        iLineHeight, kDebugGray);
}

void DebugTextWindow::OnWindowEvent(void* user, const host::TextWindowEvent& event) {
  // This is the pointer Create passed to OpenTextWindow, so the object must stay at its address
  // while the window is open.
  auto* window = static_cast<DebugTextWindow*>(user);
  switch (event.type) {
    case host::TextWindowEventType::kKeyDown: window->KeyDown(event.key, event.bControl); break;
    case host::TextWindowEventType::kResize:
      window->iClientWidth = event.width;
      window->iClientHeight = event.height;
      window->Paint();
      break;
    case host::TextWindowEventType::kClose: window->Close(); break;
    case host::TextWindowEventType::kExpose: window->Paint(); break;
  }
}
