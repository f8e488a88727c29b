// One frame of the console: the cells of the screen that the terminal does
// not show yet, written with the terminal's own sequences. Pure: it works on
// two grids (what should be shown, what is) and appends bytes; writing them
// is the caller's.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/console/terminal_sequences.h"
#include "platform/text_grid.h"

namespace folvane {

// What the terminal shows between frames.
struct ShownScreen {
  TextGrid cells;
  int cursor_shown = -1;  // 1 shown, 0 hidden, -1 not known
};

// The rest of what a frame brings to the terminal.
struct FrameTarget {
  int rows = kScreenRows, columns = kScreenColumns;  // the terminal's size; cells beyond it are left out
  bool redraw = false;  // cleared first and every cell drawn
  int cursor_row = 1, cursor_column = 1;  // 1-based
  bool cursor_visible = true;
  int bells = 0;  // to ring
};

// Calls draw(row, column, cell) (1-based) for each cell of screen that shown
// does not hold yet (every cell when all), within rows x columns, and copies
// it into shown.
template <class DrawCell>
void ForEachChangedCell(const TextGrid& screen, TextGrid& shown, int rows, int columns, bool all, DrawCell draw) {
  static_assert(std::has_unique_object_representations_v<Cell>);  // rows compare as bytes
  rows = std::min(kScreenRows, rows);
  columns = std::min(kScreenColumns, columns);
  for (int r = 1; r <= rows; ++r) {
    const Cell* cells = screen.RowCells(r);
    Cell* drawn = shown.RowCells(r);
    if (!all && std::memcmp(cells, drawn, columns * sizeof(Cell)) == 0) continue;
    for (int c = 1; c <= columns; ++c) {
      const Cell& cell = cells[c - 1];
      if (!all && cell == drawn[c - 1]) continue;
      drawn[c - 1] = cell;
      draw(r, c, cell);
    }
  }
}

// Appends the frame that brings shown to screen and target: each run of
// changed cells after its cursor address, the attributes back at normal at
// the end (as curses leaves them), the bells, the cursor's visibility when
// it changes, and the cursor's place. shown is brought up to date.
void AppendFrame(const TextGrid& screen, const FrameTarget& target, TerminalSequences& seq, ShownScreen& shown,
                 std::string& out);

}  // namespace folvane
