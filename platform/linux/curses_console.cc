#include "platform/linux/curses_console.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <limits>
#include <type_traits>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/key_decoder.h"
#include "platform/linux/signals.h"

namespace folvane {
namespace {

// PC colour order (black blue green cyan red magenta brown white) to curses.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Rows of cells are compared as bytes.
static_assert(std::has_unique_object_representations_v<Cell>);

bool SameCells(const Cell* a, const Cell* b, int n) { return std::memcmp(a, b, n * sizeof(Cell)) == 0; }

// The screen ncurses works on now: set_term() is only called to change it.
::screen* g_current = nullptr;

}  // namespace

void CursesConsole::MakeCurrent() {
  if (g_current == screen_) return;
  set_term(screen_);
  g_current = screen_;
}

CursesConsole::CursesConsole(const LocalScreen& screen, FILE* in, FILE* out, const char* term) : local_(screen) {
  // The glyphs need a UTF-8 terminal; without a UTF-8 locale, assume one anyway.
  std::setlocale(LC_ALL, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  out_fd_ = fileno(out);
  screen_ = newterm(term, out, in);
  g_current = nullptr;  // newterm changes the current screen (failing, it may too): set again on next use
  if (!screen_) return;
  MakeCurrent();
  noecho();
  nonl();
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  // A frame is drawn whole: no looking for typeahead (two poll() calls a frame)
  // and no update cut short by it.
  typeahead(-1);
  colors_ = has_colors();
  if (colors_) {
    start_color();
    sixteen_ = COLORS >= 16 && COLOR_PAIRS > 128;
    for (int back = 0; back < 8; ++back)
      for (int fore = 0; fore < (sixteen_ ? 16 : 8); ++fore) {
        short f = static_cast<short>(kPcToCurses[fore & 7] + (fore >= 8 ? 8 : 0));
        init_pair(static_cast<short>(1 + fore + back * 16), f, kPcToCurses[back]);
      }
  }
  // The modes as they are now are the program's; endwin gives the shell's back.
  def_prog_mode();
  // Until a screen has once been left and taken up again, ncurses writes its
  // output out after every cursor move; from then on a frame is one write.
  // Nothing is drawn yet: the terminal only sees the screen set up, left
  // and set up again (cleared).
  endwin();
  refresh();
  getmaxyx(stdscr, rows_, cols_);
}

CursesConsole::~CursesConsole() { End(); }

int CursesConsole::PairFor(uint8_t attr) const {
  if (!colors_) return 0;
  int fore = attr & 15, back = (attr >> 4) & 7;
  if (!sixteen_) fore &= 7;
  return 1 + fore + back * 16;
}

void CursesConsole::Draw() {
  const TextGrid& grid = local_.Grid();
  const int rows = std::min(kScreenRows, rows_), cols = std::min(kScreenColumns, cols_);
  for (int r = 1; r <= rows; ++r) {
    const Cell* cells = grid.RowCells(r);
    Cell* drawn = drawn_[r - 1].data();
    if (!redraw_all_ && SameCells(cells, drawn, cols)) continue;
    for (int c = 1; c <= cols; ++c) {
      const Cell& cell = cells[c - 1];
      if (!redraw_all_ && cell == drawn[c - 1]) continue;
      drawn[c - 1] = cell;
      wchar_t wch[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
      attr_t a = A_NORMAL;
      if ((cell.attr & 8) && !sixteen_) a |= A_BOLD;
      if (cell.attr & 0x80) a |= A_BLINK;
      if (!colors_ && ((cell.attr >> 4) & 7) != 0) a |= A_REVERSE;
      cchar_t cc;
      setcchar(&cc, wch, a, static_cast<short>(PairFor(cell.attr)), nullptr);
      mvadd_wch(r - 1, c - 1, &cc);  // the bottom-right cell may report ERR; it is drawn
    }
  }
  redraw_all_ = false;
  curs_set(local_.CursorVisible() ? 1 : 0);
  move(local_.Row() - 1 < rows_ ? local_.Row() - 1 : rows_ - 1, local_.Column() - 1 < cols_ ? local_.Column() - 1 : cols_ - 1);
}

void CursesConsole::FollowSize() {
  winsize ws;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != rows_ || ws.ws_col != cols_)) {
    resizeterm(ws.ws_row, ws.ws_col);
    getmaxyx(stdscr, rows_, cols_);
    clearok(curscr, TRUE);
    redraw_all_ = true;
    drawn_version_ = ~uint64_t{0};
  }
}

bool CursesConsole::Changed() const {
  return local_.Version() != drawn_version_ || local_.Bells() != drawn_bells_;
}

void CursesConsole::Update() {
  drawn_version_ = local_.Version();
  Draw();
  for (; drawn_bells_ < local_.Bells(); ++drawn_bells_) beep();
  refresh();
}

void CursesConsole::Present() {
  if (!screen_ || suspended_) return;
  MakeCurrent();
  FollowSize();
  if (Changed()) Update();
}

double CursesConsole::PresentFrame(double now) {
  if (!screen_ || suspended_) return std::numeric_limits<double>::infinity();
  MakeCurrent();
  // A resize of the program's own terminal is signalled; one it is not the
  // controlling terminal of (an attached console) is looked for now and then.
  if (TakeResizeNotice() || now >= last_size_check_ + kSizeCheckSeconds) {
    last_size_check_ = now;
    FollowSize();
  }
  if (!Changed()) return std::numeric_limits<double>::infinity();
  if (now < NextFrameTime()) return NextFrameTime();
  last_frame_ = now;
  Update();
  return std::numeric_limits<double>::infinity();
}

void CursesConsole::Suspend() {
  if (!screen_ || suspended_) return;
  MakeCurrent();
  endwin();
  suspended_ = true;
}

void CursesConsole::Resume() {
  if (!screen_ || !suspended_) return;
  MakeCurrent();
  suspended_ = false;
  reset_prog_mode();
  clearok(curscr, TRUE);
  redraw_all_ = true;
  drawn_version_ = ~uint64_t{0};
  Present();
}

void CursesConsole::End(bool leave_screen) {
  if (!screen_) return;
  MakeCurrent();
  if (!suspended_) endwin();
  delscreen(screen_);
  g_current = nullptr;
  screen_ = nullptr;
  if (leave_screen) WriteFrameAsText();
}

void CursesConsole::WriteFrameAsText() {
  std::string text;
  const TextGrid& grid = local_.Grid();
  int last_row = 0;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c)
      if (grid.At(r, c).ch != ' ' && grid.At(r, c).ch != 0) last_row = r;
  for (int r = 1; r <= last_row; ++r) {
    int last_col = 0;
    for (int c = 1; c <= kScreenColumns; ++c)
      if (grid.At(r, c).ch != ' ' || (grid.At(r, c).attr & 0x70)) last_col = c;
    int attr = -1;
    std::string line;
    for (int c = 1; c <= last_col; ++c) {
      const Cell& cell = grid.At(r, c);
      if (cell.attr != attr) {
        attr = cell.attr;
        int fore = attr & 7, back = (attr >> 4) & 7;
        static constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        line += "\x1b[0;";
        if (attr & 8) line += sixteen_ ? "9" : "1;3";
        else line += "3";
        line += std::to_string(kPcToAnsi[fore]) + ";4" + std::to_string(kPcToAnsi[back]);
        if (attr & 0x80) line += ";5";
        line += "m";
      }
      AppendUtf8(Cp437ToUnicode(cell.ch), line);
    }
    line += "\x1b[0m\r\n";
    text += line;
  }
  // Written straight to the terminal's descriptor: no stream, no copy of it.
  for (std::string_view left = text; !left.empty();) {
    ssize_t n = write(out_fd_, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    left.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace folvane
