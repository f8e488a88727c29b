#include "platform/text_grid.h"

namespace folvane {

uint8_t AttrFor(int fore, int back) {
  bool blink = fore >= 16 && fore <= 31;
  return static_cast<uint8_t>((fore & 15) | ((back & 7) << 4) | (blink ? 0x80 : 0));
}

int TextAttr(int fore, int back) { return fore + 16 * (back % 16); }

const Cell& TextGrid::At(int row, int col) const {
  static const Cell kBlank;
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenColumns) return kBlank;
  return cells_[row - 1][col - 1];
}

void TextGrid::Set(int row, int col, Cell c) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenColumns) return;
  cells_[row - 1][col - 1] = c;
}

void TextGrid::Fill(int top, int bottom, Cell c) {
  for (int r = top; r <= bottom; ++r)
    for (int col = 1; col <= kScreenColumns; ++col) Set(r, col, c);
}

void TextGrid::ScrollUp(int top, int bottom, Cell blank) {
  if (top < 1) top = 1;
  if (bottom > kScreenRows) bottom = kScreenRows;
  for (int r = top; r < bottom; ++r) cells_[r - 1] = cells_[r];
  if (bottom >= top) Fill(bottom, bottom, blank);
}

std::string TextGrid::Row(int row) const {
  std::string s;
  for (int c = 1; c <= kScreenColumns; ++c) s += static_cast<char>(At(row, c).ch);
  return s;
}

}  // namespace folvane
