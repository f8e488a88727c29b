// The local PC console over a TextGrid: a current colour, a cursor (visible or
// not), a scrolling view of rows top..bottom, teletype printing with wrap and
// scroll, clearing and the bell. The Linux console mirrors it to the terminal;
// tests read it back through Row() and Attr().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_grid.h"

namespace folvane {

class LocalScreen {
 public:
  // Colour for what is printed next: fore 0-15 (16-31 blinking), back 0-7.
  void SetColor(int fore, int back) { attr_ = AttrFor(fore, back); }
  void SetAttr(uint8_t attr) { attr_ = attr; }
  uint8_t CurrentAttr() const { return attr_; }

  // Cursor, rows 1-25, columns 1-80 (clamped).
  void Locate(int row, int col);
  int Row() const { return row_; }
  int Column() const { return col_; }
  void ShowCursor(bool visible) { cursor_visible_ = visible; ++version_; }
  bool CursorVisible() const { return cursor_visible_; }

  // The scrolling region (1-23 for session text, 1-25 otherwise). The cursor stays.
  void SetView(int top, int bottom);
  int ViewTop() const { return view_top_; }
  int ViewBottom() const { return view_bottom_; }

  // Prints CP437 bytes at the cursor in the current colour: wraps after column
  // 80 (when the next byte comes) and scrolls the view at its bottom. BEL rings;
  // CR and LF start a new line (a CR LF pair counts once).
  void Print(std::string_view text);
  // Ends the line: column 1 of the next row, scrolling at the view's bottom.
  void NewLine();
  // Clears the view in the current colour; cursor to its top-left corner.
  void Clear();
  // Writes one cell directly; the cursor does not move.
  void PutCell(int row, int col, uint8_t ch, uint8_t attr);
  // Writes a text directly from row, col on the same row (cut at column 80).
  void PutText(int row, int col, std::string_view text, uint8_t attr);
  void Bell() { ++bells_; ++version_; }

  // Reading back (tests, the mirror).
  const TextGrid& Grid() const { return grid_; }
  std::string RowText(int row) const { return grid_.Row(row); }
  uint8_t Attr(int row, int col) const { return grid_.At(row, col).attr; }
  uint8_t Char(int row, int col) const { return grid_.At(row, col).ch; }
  int Bells() const { return bells_; }
  // Bumped by every change, so a mirror can tell whether to redraw.
  uint64_t Version() const { return version_; }

 private:
  TextGrid grid_;
  uint8_t attr_ = 7;
  int row_ = 1, col_ = 1;
  bool pending_wrap_ = false;
  bool last_was_cr_ = false;
  bool cursor_visible_ = true;
  int view_top_ = 1, view_bottom_ = kScreenRows;
  int bells_ = 0;
  uint64_t version_ = 0;
};

}  // namespace folvane
