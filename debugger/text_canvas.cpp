#include "debugger/text_canvas.h"

void TextCanvas::Reset(int columns, int rows, uint32_t background) {
  columns_ = columns > 0 ? columns : 0;
  rows_ = rows > 0 ? rows : 0;
  background_ = background;
  cells_.assign(static_cast<size_t>(columns_) * rows_, host::TextCell{0, 0, background});
}

void TextCanvas::Put(int column, int row, const char* text, uint32_t color) {
  if (row < 0 || row >= rows_) return;
  for (int x = column; *text != '\0' && x < columns_; ++x, ++text) {
    if (x < 0) continue;
    host::TextCell& cell = cells_[row * columns_ + x];
    cell.ch = *text;
    cell.uTextColor = color;
  }
}

void TextCanvas::FillRow(int row, uint32_t background) {
  if (row < 0 || row >= rows_) return;
  for (int x = 0; x < columns_; ++x) cells_[row * columns_ + x].uBackground = background;
}

std::string TextCanvas::RowText(int row) const {
  std::string text;
  if (row < 0 || row >= rows_) return text;
  for (int x = 0; x < columns_; ++x) {
    const char ch = At(x, row).ch;
    text += ch != '\0' ? ch : ' ';
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
