#include "platform/console/attach_view.h"

namespace folvane {
namespace {

constexpr std::string_view kHomeWord = "HOME=Help";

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

  const std::string blank(kDetachWord.size(), ' ');
  if (RowReads(grid, kStatusBarBottom, kDetachWordColumn, kHomeWord)) {
    view_.PutText(kStatusBarBottom, kDetachWordColumn, kDetachWord, grid.At(kStatusBarBottom, kDetachWordColumn).attr);
  } else if (RowReads(grid, kStatusBarBottom, kDetachWordColumn, blank)) {
    view_.PutText(kStatusBarBottom, kDetachWordColumn, kDetachWord, AttrFor(0, 7));
  }
  view_.Locate(screen_.Row(), screen_.Column());
  view_.ShowCursor(screen_.CursorVisible());
  for (; bells_ < screen_.Bells(); ++bells_) view_.Bell();
  return view_;
}

}  // namespace folvane
