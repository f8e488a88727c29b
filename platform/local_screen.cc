#include "platform/local_screen.h"

#include <algorithm>

namespace folvane {

void LocalScreen::Locate(int row, int col) {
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

void LocalScreen::Print(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == 7 || b == 10 || b == 13) {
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
    int col = col_;
    for (; i < text.size() && col <= kScreenColumns; ++i, ++col) {
      const auto ch = static_cast<uint8_t>(text[i]);
      if (ch == 7 || ch == 10 || ch == 13) break;
      row[col - 1] = Cell{ch, attr_};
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
  for (char c : text) {
    if (col > kScreenColumns) break;
    grid_.Set(row, col++, Cell{static_cast<uint8_t>(c), attr});
  }
  ++version_;
}

}  // namespace folvane
