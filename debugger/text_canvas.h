// The cells a debugger window paints: a character, its colour and a
// background per cell. Draw fills it; the window's backend shows it, and
// with no display it is all there is (tests read it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/window/text_window.h"

class TextCanvas {
 public:
  // Empties every cell onto `background`.
  void Reset(int columns, int rows, uint32_t background);
  // Text from (column, row) on, clipped at the canvas's edges.
  void Put(int column, int row, const char* text, uint32_t color);
  // The whole row takes the background.
  void FillRow(int row, uint32_t background);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  uint32_t Background() const { return background_; }
  const host::TextCell& At(int column, int row) const { return cells_[row * columns_ + column]; }
  const host::TextCell* Cells() const { return cells_.data(); }
  // The row's characters, empty cells as blanks, trailing blanks dropped.
  std::string RowText(int row) const;

 private:
  int columns_ = 0;
  int rows_ = 0;
  uint32_t background_ = 0;
  std::vector<host::TextCell> cells_;
};
