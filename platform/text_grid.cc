/*
 * Stores the text screen as fixed rows of cells reached through a table of row numbers, so
 * scrolling reorders the table and rewrites one row. Reads, writes and fills go through that
 * table.
 */
#include "platform/text_grid.h"

#include <algorithm>

#include "platform/hot_path.h"

namespace folvane {

// AttrFor(30, 1) is 14 + 16 + 128 = 0x9E: yellow on blue, blinking.
FOLVANE_HOT uint8_t AttrFor(int fore, int back) {
  bool blink = fore >= 16 && fore <= 31;
  return static_cast<uint8_t>((fore & 15) | ((back & 7) << 4) | (blink ? 0x80 : 0));
}

int TextAttr(int fore, int back) { return fore + 16 * (back % 16); }

// The order table must be filled before Fill, which finds its rows through it.
TextGrid::TextGrid() {
  for (int r = 0; r < kScreenRows; ++r) order_[r] = static_cast<uint8_t>(r);
  Fill(1, kScreenRows, Cell{});
}

const Cell& TextGrid::At(int row, int col) const {
  static const Cell kBlank;
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenColumns) return kBlank;
  return RowCells(row)[col - 1];
}

void TextGrid::Set(int row, int col, Cell c) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenColumns) return;
  RowCells(row)[col - 1] = c;
}

void TextGrid::Fill(int top, int bottom, Cell c) {
  top = std::max(top, 1);
  bottom = std::min(bottom, kScreenRows);
  if (bottom < top) return;
  // One row cell by cell, the rest copied from it.
  const Cell* first = RowCells(top);
  std::fill_n(RowCells(top), kScreenColumns, c);
  for (int r = top + 1; r <= bottom; ++r) std::copy_n(first, kScreenColumns, RowCells(r));
}

// With rows 1 to 3, order 0,1,2 becomes 1,2,0: the old top row's cells move to the bottom and are
// then blanked.
void TextGrid::ScrollUp(int top, int bottom, Cell blank) {
  top = std::max(top, 1);
  bottom = std::min(bottom, kScreenRows);
  if (bottom < top) return;
  std::rotate(order_.begin() + (top - 1), order_.begin() + top, order_.begin() + bottom);
  Fill(bottom, bottom, blank);
}

std::string TextGrid::Row(int row) const {
  std::string s(kScreenColumns, ' ');
  if (row < 1 || row > kScreenRows) return s;
  const Cell* cells = RowCells(row);
  for (int c = 0; c < kScreenColumns; ++c) s[c] = static_cast<char>(cells[c].ch);
  return s;
}

}  // namespace folvane
