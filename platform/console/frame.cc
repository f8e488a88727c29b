/*
 * Turns the difference between two grids into one string of terminal bytes, tracking cursor and
 * attributes so that neighbouring cells cost little beyond their characters.
 */
#include "platform/console/frame.h"

#include "platform/charset.h"
#include "platform/hot_path.h"
#include "platform/key_decoder.h"

namespace folvane {

FOLVANE_HOT void AppendFrame(const TextGrid& screen, const FrameTarget& target, TerminalSequences& seq, ShownScreen& shown,
                 std::string& out) {
  if (target.redraw) out += seq.clear;
  int shown_attr = -1;  // normal
  // Zero matches no 1-based cell, so the first changed cell gets an address.
  int at_row = 0, at_column = 0;  // where the terminal's cursor is, while it is known
  ForEachChangedCell(screen, shown.cells, target.rows, target.columns, target.redraw,
                     [&](int r, int c, const Cell& cell) {
                       if (r != at_row || c != at_column) seq.AppendAddress(out, r - 1, c - 1);
                       if (cell.attr != shown_attr) {
                         out += seq.AttrSequence(cell.attr);
                         shown_attr = cell.attr;
                       }
                       AppendUtf8(Cp437ToUnicode(cell.ch), out);
                       at_row = r;
                       // After a narrow cell at column 5, a changed cell at 6 needs no address; 0
                       // forces one.
                       at_column = seq.narrow[cell.ch] ? c + 1 : 0;
                     });
  if (shown_attr != -1) out += seq.sgr0;
  for (int i = 0; i < target.bells; ++i) out += seq.bel;
  const int visible = target.cursor_visible ? 1 : 0;
  const std::string& toggle = visible ? seq.cnorm : seq.civis;
  // An unknown state, -1, differs from both 0 and 1, so the first frame sends a toggle.
  if (visible != shown.cursor_shown && !toggle.empty()) {
    out += toggle;
    shown.cursor_shown = visible;
  }
  // With 24 rows, cursor row 25 is clamped and sent as zero-based 23.
  seq.AppendAddress(out, std::min(target.cursor_row, target.rows) - 1,
                    std::min(target.cursor_column, target.columns) - 1);
}

}  // namespace folvane
