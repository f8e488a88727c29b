#include "platform/console/curses_console.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/hot_path.h"
#include "platform/key_decoder.h"
#include "platform/linux/signals.h"

namespace folvane {
namespace {

// The screen ncurses works on now: set_term() is only called to change it.
::screen* g_current = nullptr;

// How long a terminal that takes output is given for the last of it.
constexpr double kEndDrainSeconds = 0.5;

}  // namespace

std::string TerminalProblem(const std::string& name, bool known, bool addressable) {
  if (name.empty()) return "TERM is not set";
  if (!known) return "TERM=" + name + " is a terminal type this system has no description of";
  if (!addressable) return "TERM=" + name + " cannot place the cursor";
  return {};
}

FOLVANE_HOT void CursesConsole::MakeCurrent() {
  if (g_current == screen_) return;
  set_term(screen_);
  g_current = screen_;
}

CursesConsole::CursesConsole(const LocalScreen& screen, FILE* in, FILE* out, const char* term) : local_(screen) {
  // The glyphs need a UTF-8 terminal; without a UTF-8 locale, assume one anyway.
  std::setlocale(LC_ALL, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  out_fd_ = fileno(out);
  have_modes_ = tcgetattr(out_fd_, &shell_modes_) == 0;
  // curses writes on a descriptor of its own: the terminal while newterm
  // reads its modes and size (it writes nothing), then a file in memory that
  // the frames take from, so a curses write can never wait on the terminal.
  const int curses_fd = fcntl(out_fd_, F_DUPFD_CLOEXEC, 3);
  curses_buf_ = memfd_create("folvane-console", MFD_CLOEXEC);
  if (curses_fd >= 0 && !(curses_out_ = fdopen(curses_fd, "w"))) close(curses_fd);
  if (!curses_out_ || curses_buf_ < 0) {
    End();
    return;
  }
  setvbuf(curses_out_, nullptr, _IONBF, 0);
  const char* named = term ? term : std::getenv("TERM");
  const std::string name = named ? named : "";
  if (!name.empty()) screen_ = newterm(name.c_str(), curses_out_, in);
  g_current = nullptr;  // newterm changes the current screen (failing, it may too): set again on next use
  if (screen_) MakeCurrent();
  problem_ = TerminalProblem(name, screen_ != nullptr, screen_ && TerminalCanAddress());
  if (!problem_.empty()) {
    // Never a blank console: plain ANSI sequences, which the terminal most likely takes.
    if (screen_) {
      endwin();
      delscreen(screen_);
      g_current = nullptr;
    }
    screen_ = newterm(kFallbackTerminal, curses_out_, in);
    if (!screen_) {
      End();
      return;
    }
  }
  if (have_modes_) tcgetattr(out_fd_, &prog_modes_);  // as curses set them
  dup3(curses_buf_, fileno(curses_out_), O_CLOEXEC);
  output_ = std::make_unique<ConsoleOutput>(out_fd_);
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
        short f = static_cast<short>(kPcToTerminalColor[fore & 7] + (fore >= 8 ? 8 : 0));
        init_pair(static_cast<short>(1 + fore + back * 16), f, kPcToTerminalColor[back]);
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
  TakeCursesOutput();
  getmaxyx(stdscr, rows_, cols_);
  direct_ = ReadTerminalSequences(colors_, sixteen_);
}

void CursesConsole::TakeCursesOutput() {
  if (curses_buf_ < 0 || !output_) return;
  const off_t size = lseek(curses_buf_, 0, SEEK_CUR);  // curses' descriptor shares the offset
  if (size <= 0) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  const ssize_t got = pread(curses_buf_, bytes.data(), bytes.size(), 0);
  if (ftruncate(curses_buf_, 0) != 0) return;
  lseek(curses_buf_, 0, SEEK_SET);
  if (got > 0) output_->Write(std::string_view(bytes.data(), static_cast<size_t>(got)));
}

void CursesConsole::SetModes(const termios& modes) {
  if (!have_modes_) return;
  while (tcsetattr(out_fd_, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

CursesConsole::~CursesConsole() { End(); }

int CursesConsole::PairFor(uint8_t attr) const {
  if (!colors_) return 0;
  int fore = attr & 15, back = (attr >> 4) & 7;
  if (!sixteen_) fore &= 7;
  return 1 + fore + back * 16;
}

void CursesConsole::Draw() {
  ForEachChangedCell(local_.Grid(), shown_.cells, rows_, cols_, redraw_all_, [this](int r, int c, const Cell& cell) {
    wchar_t wch[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
    attr_t a = A_NORMAL;
    if ((cell.attr & 8) && !sixteen_) a |= A_BOLD;
    if (cell.attr & 0x80) a |= A_BLINK;
    if (!colors_ && ((cell.attr >> 4) & 7) != 0) a |= A_REVERSE;
    cchar_t cc;
    setcchar(&cc, wch, a, static_cast<short>(PairFor(cell.attr)), nullptr);
    mvadd_wch(r - 1, c - 1, &cc);  // the bottom-right cell may report ERR; it is drawn
  });
  redraw_all_ = false;
  curs_set(local_.CursorVisible() ? 1 : 0);
  move(local_.Row() - 1 < rows_ ? local_.Row() - 1 : rows_ - 1, local_.Column() - 1 < cols_ ? local_.Column() - 1 : cols_ - 1);
}

FOLVANE_HOT void CursesConsole::DrawDirect() {
  FrameTarget target;
  target.rows = rows_;
  target.columns = cols_;
  target.redraw = redraw_all_;
  target.cursor_row = local_.Row();
  target.cursor_column = local_.Column();
  target.cursor_visible = local_.CursorVisible();
  target.bells = local_.Bells() - drawn_bells_;
  frame_.clear();
  AppendFrame(local_.Grid(), target, *direct_, shown_, frame_);
  redraw_all_ = false;
  drawn_bells_ = local_.Bells();
  output_->Write(frame_);
}

// Curses never drew: it takes the terminal back as it left it, the cursor
// home, shown and with normal attributes.
void CursesConsole::HandBackToCurses() {
  if (!direct_) return;
  std::string out;
  if (shown_.cursor_shown == 0) out += direct_->cnorm;
  shown_.cursor_shown = -1;
  direct_->AppendAddress(out, 0, 0);
  output_->Write(out);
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

FOLVANE_HOT bool CursesConsole::Changed() const {
  return local_.Version() != drawn_version_ || local_.Bells() != drawn_bells_;
}

FOLVANE_HOT void CursesConsole::Update() {
  drawn_version_ = local_.Version();
  if (direct_) {
    DrawDirect();
    return;
  }
  Draw();
  for (; drawn_bells_ < local_.Bells(); ++drawn_bells_) beep();
  refresh();
  TakeCursesOutput();
}

void CursesConsole::Present() {
  if (!screen_ || suspended_) return;
  MakeCurrent();
  output_->Flush();
  if (output_->Pending()) return;
  FollowSize();
  if (Changed()) Update();
}

FOLVANE_HOT double CursesConsole::PresentFrame(double now) {
  if (!screen_ || suspended_) return std::numeric_limits<double>::infinity();
  MakeCurrent();
  // A resize of the program's own terminal is signalled; one it is not the
  // controlling terminal of (an attached console) is looked for now and then.
  if (TakeResizeNotice() || now >= last_size_check_ + kSizeCheckSeconds) {
    last_size_check_ = now;
    FollowSize();
  }
  // The terminal has not taken the last frame yet: try again a frame later.
  output_->Flush();
  if (output_->Pending()) return now + kFrameSeconds;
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
  TakeCursesOutput();
  // The shell's output must not overtake what the console still holds.
  if (!output_->Stalled()) output_->Drain(kEndDrainSeconds);
  SetModes(shell_modes_);
  suspended_ = true;
}

void CursesConsole::Resume() {
  if (!screen_ || !suspended_) return;
  MakeCurrent();
  suspended_ = false;
  SetModes(prog_modes_);
  reset_prog_mode();
  clearok(curscr, TRUE);
  if (direct_) refresh();  // curses takes the screen up again; the frame is drawn after it
  TakeCursesOutput();
  redraw_all_ = true;
  drawn_version_ = ~uint64_t{0};
  Present();
}

void CursesConsole::End(bool leave_screen) {
  if (screen_) {
    MakeCurrent();
    if (!suspended_) {
      HandBackToCurses();
      endwin();
      SetModes(shell_modes_);
    }
    delscreen(screen_);
    g_current = nullptr;
    screen_ = nullptr;
    TakeCursesOutput();
    if (leave_screen) WriteFrameAsText();
    if (!output_->Stalled()) output_->Drain(kEndDrainSeconds);
  }
  output_.reset();
  if (curses_out_) fclose(curses_out_);
  if (curses_buf_ >= 0) close(curses_buf_);
  curses_out_ = nullptr;
  curses_buf_ = -1;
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
        line += "\x1b[0;";
        if (attr & 8) line += sixteen_ ? "9" : "1;3";
        else line += "3";
        line += std::to_string(kPcToTerminalColor[fore]) + ";4" + std::to_string(kPcToTerminalColor[back]);
        if (attr & 0x80) line += ";5";
        line += "m";
      }
      AppendUtf8(Cp437ToUnicode(cell.ch), line);
    }
    line += "\x1b[0m\r\n";
    text += line;
  }
  output_->Write(text);
}

}  // namespace folvane
