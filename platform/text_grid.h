// The PC text screen as data: 25 rows of 80 cells, each a CP437 byte and a PC
// attribute (fore in bits 0-3, back in bits 4-6, blink in bit 7).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace folvane {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
// The door's rows: session text on 1 to kTextRows, the status bar below it.
inline constexpr int kTextRows = 23;
inline constexpr int kStatusBarTop = 24;
inline constexpr int kStatusBarBottom = kScreenRows;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

// The attribute byte for a colour pair: fore 0-15 (16-31 = blinking fore-16), back 0-7.
uint8_t AttrFor(int fore, int back);
// fore + 16 x (back modulo 16), the attribute BigText and the error screen take.
int TextAttr(int fore, int back);

class TextGrid {
 public:
  TextGrid();
  // Rows and columns count from 1; out-of-range cells are ignored / read blank.
  const Cell& At(int row, int col) const;
  void Set(int row, int col, Cell c);
  void Fill(int top, int bottom, Cell c);
  // Scrolls rows top..bottom up by one, blanking the bottom row with `blank`.
  // Rows are moved by reference, so a scroll costs one row's worth of cells.
  void ScrollUp(int top, int bottom, Cell blank);
  // The 80 characters of a row, as CP437 bytes.
  std::string Row(int row) const;
  // The 80 cells of a row, 1..25 (for runs of writes and for comparing rows).
  const Cell* RowCells(int row) const { return cells_[order_[row - 1]].data(); }
  Cell* RowCells(int row) { return cells_[order_[row - 1]].data(); }

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_;
  std::array<uint8_t, kScreenRows> order_;  // screen row - 1 -> its cells
};

}  // namespace folvane
