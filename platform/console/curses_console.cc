#include "platform/console/curses_console.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <wchar.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstring>
#include <limits>
#include <type_traits>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/key_decoder.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal_write.h"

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

// A capability's text without its padding ("$<5>"): today's terminals need no delays.
std::string Capability(const char* name) {
  const char* cap = tigetstr(name);
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (std::string_view s = cap; !s.empty();) {
    size_t pad = s.find("$<");
    size_t end = pad == std::string_view::npos ? pad : s.find('>', pad);
    if (end == std::string_view::npos) {
      out += s;
      break;
    }
    out += s.substr(0, pad);
    s.remove_prefix(end + 1);
  }
  return out;
}

void AppendNumber(std::string& out, int n) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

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
  direct_ = ReadSequences();
}

bool CursesConsole::ReadSequences() {
  // Writing the last column must leave the cursor there (or the terminal
  // must not wrap at all), or a full bottom row would scroll the screen.
  if (tigetflag("am") > 0 && tigetflag("xenl") <= 0) return false;
  // Attributes the terminal cannot show with colours are curses' to leave out.
  constexpr int kReverse = 4, kBlink = 8, kBold = 32;
  if (colors_ && tigetnum("ncv") > 0 && (tigetnum("ncv") & (kReverse | kBlink | kBold)) != 0) return false;
  cup_ = Capability("cup");
  clear_ = Capability("clear");
  sgr0_ = Capability("sgr0");
  setaf_ = Capability("setaf");
  setab_ = Capability("setab");
  if (cup_.empty() || clear_.empty() || sgr0_.empty() || (colors_ && (setaf_.empty() || setab_.empty())))
    return false;
  // An address given as raw bytes may hold a NUL, which tiparm's text cannot.
  if (cup_.find("%c") != std::string::npos) return false;
  bold_ = Capability("bold");
  blink_ = Capability("blink");
  rev_ = Capability("rev");
  civis_ = Capability("civis");
  cnorm_ = Capability("cnorm");
  bel_ = Capability("bel");
  ansi_address_ = cup_ == "\x1b[%i%p1%d;%p2%dH";
  for (int ch = 0; ch < 256; ++ch) narrow_[ch] = wcwidth(static_cast<wchar_t>(Cp437ToUnicode(ch))) == 1;
  return true;
}

CursesConsole::~CursesConsole() { End(); }

int CursesConsole::PairFor(uint8_t attr) const {
  if (!colors_) return 0;
  int fore = attr & 15, back = (attr >> 4) & 7;
  if (!sixteen_) fore &= 7;
  return 1 + fore + back * 16;
}

template <class DrawCell>
void CursesConsole::ForEachChangedCell(DrawCell draw) {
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
      draw(r, c, cell);
    }
  }
  redraw_all_ = false;
}

void CursesConsole::Draw() {
  ForEachChangedCell([this](int r, int c, const Cell& cell) {
    wchar_t wch[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
    attr_t a = A_NORMAL;
    if ((cell.attr & 8) && !sixteen_) a |= A_BOLD;
    if (cell.attr & 0x80) a |= A_BLINK;
    if (!colors_ && ((cell.attr >> 4) & 7) != 0) a |= A_REVERSE;
    cchar_t cc;
    setcchar(&cc, wch, a, static_cast<short>(PairFor(cell.attr)), nullptr);
    mvadd_wch(r - 1, c - 1, &cc);  // the bottom-right cell may report ERR; it is drawn
  });
  curs_set(local_.CursorVisible() ? 1 : 0);
  move(local_.Row() - 1 < rows_ ? local_.Row() - 1 : rows_ - 1, local_.Column() - 1 < cols_ ? local_.Column() - 1 : cols_ - 1);
}

void CursesConsole::AppendAddress(std::string& out, int row, int column) const {
  if (!ansi_address_) {
    out += tiparm(cup_.c_str(), row, column);
    return;
  }
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

const std::string& CursesConsole::AttrSequence(uint8_t attr) {
  std::string& seq = attr_seq_[attr];
  if (!seq.empty()) return seq;  // built: it holds sgr0 at least
  const int fore = attr & 15, back = (attr >> 4) & 7;
  seq = sgr0_;
  if ((attr & 8) && !sixteen_) seq += bold_;
  if (attr & 0x80) seq += blink_;
  if (!colors_ && back != 0) seq += rev_;
  if (colors_) {
    seq += tiparm(setaf_.c_str(), kPcToCurses[fore & 7] + ((fore & 8) && sixteen_ ? 8 : 0));
    seq += tiparm(setab_.c_str(), kPcToCurses[back]);
  }
  return seq;
}

// The cells that changed, each run of them after its cursor address, in one
// write; the frame ends with the attributes back at normal, as curses leaves them.
void CursesConsole::DrawDirect() {
  std::string& out = frame_;
  out.clear();
  if (redraw_all_) out += clear_;
  int shown_attr = -1;  // normal
  int at_row = 0, at_column = 0;  // where the terminal's cursor is, while it is known
  ForEachChangedCell([&](int r, int c, const Cell& cell) {
    if (r != at_row || c != at_column) AppendAddress(out, r - 1, c - 1);
    if (cell.attr != shown_attr) {
      out += AttrSequence(cell.attr);
      shown_attr = cell.attr;
    }
    AppendUtf8(Cp437ToUnicode(cell.ch), out);
    at_row = r;
    at_column = narrow_[cell.ch] ? c + 1 : 0;
  });
  if (shown_attr != -1) out += sgr0_;
  for (; drawn_bells_ < local_.Bells(); ++drawn_bells_) out += bel_;
  const int visible = local_.CursorVisible() ? 1 : 0;
  const std::string& toggle = visible ? cnorm_ : civis_;
  if (visible != cursor_shown_ && !toggle.empty()) {
    out += toggle;
    cursor_shown_ = visible;
  }
  AppendAddress(out, std::min(local_.Row(), rows_) - 1, std::min(local_.Column(), cols_) - 1);
  WriteToTerminal(out_fd_, out);
}

// Curses never drew: it takes the terminal back as it left it, the cursor
// home, shown and with normal attributes.
void CursesConsole::HandBackToCurses() {
  if (!direct_) return;
  std::string out;
  if (cursor_shown_ == 0) out += cnorm_;
  cursor_shown_ = -1;
  AppendAddress(out, 0, 0);
  WriteToTerminal(out_fd_, out);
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
  if (direct_) {
    DrawDirect();
    return;
  }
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
  HandBackToCurses();
  endwin();
  suspended_ = true;
}

void CursesConsole::Resume() {
  if (!screen_ || !suspended_) return;
  MakeCurrent();
  suspended_ = false;
  reset_prog_mode();
  clearok(curscr, TRUE);
  if (direct_) refresh();  // curses takes the screen up again; the frame is drawn after it
  redraw_all_ = true;
  drawn_version_ = ~uint64_t{0};
  Present();
}

void CursesConsole::End(bool leave_screen) {
  if (!screen_) return;
  MakeCurrent();
  if (!suspended_) {
    HandBackToCurses();
    endwin();
  }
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
  WriteToTerminal(out_fd_, text);
}

}  // namespace folvane
