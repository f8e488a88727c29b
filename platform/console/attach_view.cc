/*
 * Copies the local screen into the view when its version has changed, then lays the detach word
 * over the copy and rings the bells that are new.
 */
#include "platform/console/attach_view.h"

namespace folvane {
namespace {

bool RowReads(const TextGrid& grid, int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (grid.At(row, col + static_cast<int>(i)).ch != static_cast<uint8_t>(text[i])) return false;
  return true;
}

}  // namespace

const LocalScreen& AttachedView::Update() {
  if (screen_.Version() == copied_) return view_;
  copied_ = screen_.Version();
  const TextGrid& grid = screen_.Grid();
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) view_.PutCell(r, c, grid.At(r, c).ch, grid.At(r, c).attr);

  // Sized by the detach word, not the bar word: all nine cells must be blank, so no other text is
  // covered.
  const std::string blank(kDetachWord.size(), ' ');
  const int row = bar_word_.row, column = bar_word_.column;
  if (row > 0 && RowReads(grid, row, column, bar_word_.word)) {
    // Keeps the colours the bar word was drawn in.
    view_.PutText(row, column, kDetachWord, grid.At(row, column).attr);
  } else if (row > 0 && RowReads(grid, row, column, blank)) {
    view_.PutText(row, column, kDetachWord, AttrFor(0, 7));
  }
  view_.Locate(screen_.Row(), screen_.Column());
  view_.ShowCursor(screen_.CursorVisible());
  for (; bells_ < screen_.Bells(); ++bells_) view_.Bell();
  return view_;
}

}  // namespace folvane
