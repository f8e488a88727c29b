#include "platform/local_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/hot_path.h"

namespace folvane {
namespace {

// BEL, LF and CR: the bytes Print does not put in a cell.
bool IsControl(uint8_t b) { return b < 14 && ((1u << b) & ((1u << 7) | (1u << 10) | (1u << 13))); }

// Whether one of eight bytes is below 14 (the controls are among them).
bool AnyBelow14(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return ((x - kOnes * 14) & ~x & (kOnes * 0x80)) != 0;
}

}  // namespace

FOLVANE_HOT void LocalScreen::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kScreenRows);
  col_ = std::clamp(col, 1, kScreenColumns);
  pending_wrap_ = false;
  ++version_;
}

void LocalScreen::SetView(int top, int bottom) {
  view_top_ = std::clamp(top, 1, kScreenRows);
  view_bottom_ = std::clamp(bottom, view_top_, kScreenRows);
}

void LocalScreen::NewLine() {
  pending_wrap_ = false;
  col_ = 1;
  if (row_ == view_bottom_) {
    grid_.ScrollUp(view_top_, view_bottom_, Cell{' ', static_cast<uint8_t>((attr_ & 0x70) | 7)});
  } else if (row_ < kScreenRows) {
    ++row_;
  }
  ++version_;
}

FOLVANE_HOT void LocalScreen::Print(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (IsControl(b)) {
      if (b == 7) ++bells_;
      else if (!(b == 10 && last_was_cr_)) NewLine();
      last_was_cr_ = b == 13;
      ++i;
      continue;
    }
    // A run of characters, written a row at a time.
    last_was_cr_ = false;
    if (pending_wrap_) NewLine();
    Cell* row = grid_.RowCells(row_);
    const uint8_t attr = attr_;  // held apart: the cells' bytes may alias it
    int col = col_;
    // Eight at a time while none of them is a control, then one at a time.
    for (; i + 8 <= text.size() && col + 7 <= kScreenColumns && !AnyBelow14(text.data() + i); i += 8, col += 8) {
      uint8_t bytes[8];  // a copy that cannot alias the cells, so the loop is vectorised
      std::memcpy(bytes, text.data() + i, sizeof bytes);
      for (int k = 0; k < 8; ++k) row[col - 1 + k] = Cell{bytes[k], attr};
    }
    for (; i < text.size() && col <= kScreenColumns; ++i, ++col) {
      const auto ch = static_cast<uint8_t>(text[i]);
      if (IsControl(ch)) break;
      row[col - 1] = Cell{ch, attr};
    }
    if (col > kScreenColumns) {
      col_ = kScreenColumns;
      pending_wrap_ = true;
    } else {
      col_ = col;
    }
  }
  ++version_;
}

void LocalScreen::Clear() {
  grid_.Fill(view_top_, view_bottom_, Cell{' ', attr_});
  row_ = view_top_;
  col_ = 1;
  pending_wrap_ = false;
  ++version_;
}

void LocalScreen::PutCell(int row, int col, uint8_t ch, uint8_t attr) {
  grid_.Set(row, col, Cell{ch, attr});
  ++version_;
}

void LocalScreen::PutText(int row, int col, std::string_view text, uint8_t attr) {
  ++version_;
  if (row < 1 || row > kScreenRows || col > kScreenColumns) return;
  // Columns left of the screen are skipped, as their characters are.
  const size_t skip = col < 1 ? static_cast<size_t>(1 - col) : 0;
  if (skip >= text.size()) return;
  text.remove_prefix(skip);
  col += static_cast<int>(skip);
  const size_t n = std::min(text.size(), static_cast<size_t>(kScreenColumns - col + 1));
  Cell* cells = grid_.RowCells(row) + (col - 1);
  for (size_t i = 0; i < n; ++i) cells[i] = Cell{static_cast<uint8_t>(text[i]), attr};
}

}  // namespace folvane
