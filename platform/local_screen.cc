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

void LocalScreen::Put(uint8_t ch) {
  if (pending_wrap_) NewLine();
  grid_.Set(row_, col_, Cell{ch, attr_});
  if (col_ == kScreenColumns) {
    pending_wrap_ = true;
  } else {
    ++col_;
  }
}

void LocalScreen::Print(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    bool cr = b == 13;
    if (b == 7) {
      ++bells_;
    } else if (cr || b == 10) {
      if (!(b == 10 && last_was_cr_)) NewLine();
    } else {
      Put(b);
    }
    last_was_cr_ = cr;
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
