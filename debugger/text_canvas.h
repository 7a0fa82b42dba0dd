// What a debugger window paints: strings placed at (column, row), each drawn
// whole with the font's own advance, over a background per row. Draw fills
// it; the window's backend shows it, and with no display it is all there is
// (tests read it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A column is one and a half character advances wide, the cell the views'
// column numbers were laid out for: strings at neighbouring columns keep a
// gap between them.
constexpr int kColumnAdvancesTimesTwo = 3;

struct CanvasRun {
  int column;
  std::string text;
  uint32_t uTextColor;  // 0x00BBGGRR
};

class TextCanvas {
 public:
  // Empties every row onto `background`.
  void Reset(int columns, int rows, uint32_t background);
  // A string from (column, row) on; none from outside the canvas.
  void Put(int column, int row, const char* text, uint32_t color);
  // The whole row takes the background.
  void FillRow(int row, uint32_t background);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  uint32_t Background() const { return background_; }
  uint32_t RowBackground(int row) const { return backgrounds_[row]; }
  // The strings of a row in the order they were put (later ones over earlier).
  const std::vector<CanvasRun>& Runs(int row) const { return runs_[row]; }
  // The last string put at exactly this column; null when none.
  const CanvasRun* RunAt(int column, int row) const;
  // The row as it reads on the screen, one character per advance: each
  // string starts at its column's first advance. Trailing blanks dropped.
  std::string RowText(int row) const;

 private:
  int columns_ = 0;
  int rows_ = 0;
  uint32_t background_ = 0;
  std::vector<uint32_t> backgrounds_;
  std::vector<std::vector<CanvasRun>> runs_;
};

// The advance at which a column starts.
inline int ColumnAdvance(int column) { return column * kColumnAdvancesTimesTwo / 2; }
