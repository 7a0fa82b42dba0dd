/*
 * Keeps painted text as a list of runs per row and reads it back by column or as a whole screen
 * line; Reset must size the rows first, because Put and FillRow ignore rows outside them.
 */
#include "debugger/text_canvas.h"

void TextCanvas::Reset(int columns, int rows, uint32_t background) {
  columns_ = columns > 0 ? columns : 0;
  rows_ = rows > 0 ? rows : 0;
  background_ = background;
  backgrounds_.assign(static_cast<size_t>(rows_), background);
  runs_.assign(static_cast<size_t>(rows_), {});
}

// Only the starting cell is checked, so a long string may run past the last column.
void TextCanvas::Put(int column, int row, const char* text, uint32_t color) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_ || *text == '\0') return;
  runs_[row].push_back(CanvasRun{column, text, color});
}

void TextCanvas::FillRow(int row, uint32_t background) {
  if (row < 0 || row >= rows_) return;
  backgrounds_[row] = background;
}

const CanvasRun* TextCanvas::RunAt(int column, int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  const CanvasRun* found = nullptr;
  for (const CanvasRun& run : runs_[row]) {
    // Keeps searching, so the latest of several runs at one column wins.
    if (run.column == column) found = &run;
  }
  return found;
}

std::string TextCanvas::RowText(int row) const {
  std::string text;
  if (row < 0 || row >= rows_) return text;
  for (const CanvasRun& run : runs_[row]) {
    // Halves round down: column 6 starts at advance 9, column 15 at 22.
    const size_t start = static_cast<size_t>(ColumnAdvance(run.column));
    if (text.size() < start + run.text.size()) text.resize(start + run.text.size(), ' ');
    for (size_t i = 0; i < run.text.size(); ++i) {
      const unsigned char ch = static_cast<unsigned char>(run.text[i]);
      text[start + i] = ch < 0x20 || ch == 0x7F ? ' ' : static_cast<char>(ch);  // a control character draws nothing
    }
  }
  // For an all-blank row the search returns npos, and adding 1 wraps to 0, which erases
  // everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
