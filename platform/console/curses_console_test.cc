#include "platform/console/curses_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <vterm.h>

#include "platform/key_decoder.h"
#include "platform/linux/linux_clock.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace folvane {
namespace {

// A pty of 25 x 80 whose master side is drained by a thread, so that ncurses
// never blocks on a full buffer; the bytes go to a real terminal emulator.
class Terminal {
 public:
  Terminal() {
    winsize ws{25, 80, 0, 0};
    EXPECT_EQ(0, openpty(&master_, &slave_, nullptr, nullptr, &ws));
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
    vt_ = vterm_new(25, 80);
    vterm_set_utf8(vt_, 1);
    vs_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Terminal*>(user)->cursor_visible_ = val->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(vs_, &callbacks_, this);
    vterm_screen_reset(vs_, 1);
    reader_ = std::thread([this] {
      char buf[4096];
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        int n = poll(&p, 1, 20);
        if (n <= 0) {
          if (stop_) return;
          continue;
        }
        ssize_t got = read(master_, buf, sizeof buf);
        if (got <= 0) return;
        std::lock_guard<std::mutex> lock(mu_);
        bytes_.append(buf, static_cast<size_t>(got));
      }
    });
  }
  ~Terminal() {
    Settle();
    stop_ = true;
    reader_.join();
    vterm_free(vt_);
    fclose(in_);
    fclose(out_);
    close(slave_);
    close(master_);
  }
  FILE* in() const { return in_; }
  FILE* out() const { return out_; }

  // Waits until the output has stopped, feeds it to the emulator and returns it.
  std::string Settle() {
    size_t last = ~size_t{0};
    for (int i = 0; i < 100; ++i) {
      usleep(20000);
      std::lock_guard<std::mutex> lock(mu_);
      if (bytes_.size() == last) break;
      last = bytes_.size();
    }
    std::lock_guard<std::mutex> lock(mu_);
    std::string fresh = bytes_;
    bytes_.clear();
    vterm_input_write(vt_, fresh.data(), fresh.size());
    return fresh;
  }
  VTermScreenCell CellAt(int row, int col) const {  // 1-based
    VTermScreenCell cell;
    vterm_screen_get_cell(vs_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  std::u32string Text(int row, int col, int n) const {
    std::u32string s;
    for (int i = 0; i < n; ++i) {
      uint32_t ch = CellAt(row, col + i).chars[0];
      s += ch == 0 ? U' ' : static_cast<char32_t>(ch);  // erased cells hold nothing
    }
    return s;
  }
  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool CursorVisible() const { return cursor_visible_; }

 private:
  int master_ = -1, slave_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  VTerm* vt_;
  VTermScreen* vs_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string bytes_;
};

int Index(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

TEST(CursesConsole, DrawsTheGridOnARealTerminal) {
  Terminal term;
  LocalScreen screen;
  screen.PutText(24, 1, std::string(" \x18 = Time+ \x19 \x1a \x1b \x01\xdb\xb0\xc4\x82"), AttrFor(0, 7));
  screen.PutText(3, 5, "Bright", AttrFor(14, 1));
  screen.PutText(4, 5, "Blink", AttrFor(12 + 16, 0));
  screen.Locate(10, 33);
  CursesConsole con(screen, term.in(), term.out(), "xterm-256color");
  ASSERT_TRUE(con.Ok());
  con.Present();
  term.Settle();

  EXPECT_EQ(U" \u2191 = Time+ \u2193 \u2192 \u2190 \u263A\u2588\u2591\u2500\u00E9", term.Text(24, 1, 22));
  EXPECT_EQ(0, Index(term.CellAt(24, 2).fg));
  EXPECT_EQ(7, Index(term.CellAt(24, 2).bg));
  EXPECT_EQ(U"Bright", term.Text(3, 5, 6));
  EXPECT_EQ(11, Index(term.CellAt(3, 5).fg));  // PC yellow is bright brown
  EXPECT_EQ(4, Index(term.CellAt(3, 5).bg));   // PC blue is terminal colour 4
  EXPECT_EQ(9, Index(term.CellAt(4, 5).fg));
  EXPECT_TRUE(term.CellAt(4, 5).attrs.blink);
  EXPECT_FALSE(term.CellAt(3, 5).attrs.blink);
  EXPECT_EQ(9, term.Cursor().row);
  EXPECT_EQ(32, term.Cursor().col);
  con.End();
}

TEST(CursesConsole, DrawsOnlyWhenTheScreenChanged) {
  Terminal term;
  LocalScreen screen;
  CursesConsole con(screen, term.in(), term.out(), "xterm-256color");
  ASSERT_TRUE(con.Ok());
  con.Present();
  term.Settle();
  con.Present();
  EXPECT_EQ("", term.Settle());
  screen.PutText(1, 1, "changed", 7);
  screen.Bell();
  con.Present();
  std::string sent = term.Settle();
  EXPECT_NE(std::string::npos, sent.find("changed"));
  EXPECT_NE(std::string::npos, sent.find('\a'));
  EXPECT_EQ(U"changed", term.Text(1, 1, 7));
}

// Only changed cells are drawn: after scrolls and overwrites the terminal
// still shows exactly the model, row for row.
TEST(CursesConsole, ChangedCellsKeepTheTerminalEqualToTheModel) {
  Terminal term;
  LocalScreen screen;
  screen.SetView(1, 23);
  for (int r = 1; r <= 23; ++r) {
    screen.Locate(r, 1);
    screen.Print("row " + std::to_string(r) + std::string(r, '*'));
  }
  screen.PutText(24, 1, "status bar", AttrFor(0, 7));
  CursesConsole con(screen, term.in(), term.out(), "xterm-256color");
  ASSERT_TRUE(con.Ok());
  con.Present();
  term.Settle();
  screen.Locate(23, 1);
  for (int i = 0; i < 5; ++i) screen.NewLine();  // five rows scroll away
  screen.Print("after the scroll");
  screen.PutCell(2, 40, 'Z', AttrFor(14, 1));
  con.Present();
  term.Settle();
  for (int r = 1; r <= 25; ++r) {
    std::u32string want;
    for (char c : screen.RowText(r)) want += static_cast<char32_t>(static_cast<unsigned char>(c));
    EXPECT_EQ(want, term.Text(r, 1, 80)) << "row " << r;
  }
  EXPECT_EQ(11, Index(term.CellAt(2, 40).fg));
  EXPECT_EQ(0, Index(term.CellAt(23, 1).bg));
}

// Every kind of terminal shows exactly the model after a first frame and
// after changed cells (a scroll, a bright blinking cell, the bottom-right
// cell): whether its own sequences draw it, with their padding left out, or
// curses does (a terminal that wraps at its last column at once).
TEST(CursesConsole, EachTerminalTypeShowsTheModel) {
  struct Case {
    const char* type;
    bool colours;
  };
  for (const Case& k : {Case{"xterm-256color", true}, Case{"xterm", true}, Case{"screen", true},
                        Case{"linux", true}, Case{"vt100", false}, Case{"ansi", true}}) {
    SCOPED_TRACE(k.type);
    Terminal term;
    LocalScreen screen;
    screen.SetView(1, 23);
    for (int r = 1; r <= 23; ++r) {
      screen.Locate(r, 1);
      screen.Print("row " + std::to_string(r) + " \xb0\xdb\xc4\x82" + std::string(r, '*'));
    }
    screen.PutText(24, 1, "status", AttrFor(0, 7));
    screen.PutText(25, 75, "edge!", AttrFor(14, 1));
    CursesConsole con(screen, term.in(), term.out(), k.type);
    ASSERT_TRUE(con.Ok());
    con.Present();
    std::string first = term.Settle();
    screen.Locate(23, 1);
    for (int i = 0; i < 3; ++i) screen.NewLine();
    screen.Print("after the scroll");
    screen.PutCell(2, 40, 'Z', AttrFor(14 + 16, 4));
    screen.PutCell(25, 80, '#', AttrFor(12, 2));
    con.Present();
    std::string changed = term.Settle();
    for (int r = 1; r <= 25; ++r) {
      std::u32string want;
      for (char c : screen.RowText(r)) want += Cp437ToUnicode(static_cast<uint8_t>(c));
      EXPECT_EQ(want, term.Text(r, 1, 80)) << "row " << r;
    }
    EXPECT_EQ(std::string::npos, (first + changed).find("$<")) << "padding is not for the terminal";
    EXPECT_TRUE(term.CellAt(2, 40).attrs.blink);
    if (k.colours) {
      EXPECT_EQ(k.type == std::string("xterm-256color") ? 11 : 3, Index(term.CellAt(2, 40).fg));
      EXPECT_EQ(1, Index(term.CellAt(2, 40).bg));  // PC red is terminal colour 1
      EXPECT_EQ(2, Index(term.CellAt(25, 80).bg));
    }
    EXPECT_EQ(22, term.Cursor().row);
    EXPECT_EQ(16, term.Cursor().col);
    // One changed cell is one short frame, not the screen again.
    screen.PutCell(10, 10, 'q', 7);
    con.Present();
    EXPECT_LT(term.Settle().size(), 60u);
    EXPECT_EQ(U'q', term.CellAt(10, 10).chars[0]);
  }
}

// The cursor is hidden and shown with the model, and the terminal gets it
// back shown whenever the console steps aside or ends (on a terminal with no
// second screen to leave, so that only the console can show it again).
TEST(CursesConsole, TheCursorFollowsTheModelAndIsGivenBackShown) {
  Terminal term;
  LocalScreen screen;
  screen.ShowCursor(false);
  CursesConsole con(screen, term.in(), term.out(), "linux");
  ASSERT_TRUE(con.Ok());
  con.Present();
  term.Settle();
  EXPECT_FALSE(term.CursorVisible());
  screen.ShowCursor(true);
  con.Present();
  term.Settle();
  EXPECT_TRUE(term.CursorVisible());
  screen.ShowCursor(false);
  con.Present();
  term.Settle();
  EXPECT_FALSE(term.CursorVisible());
  con.Suspend();
  term.Settle();
  EXPECT_TRUE(term.CursorVisible()) << "the shell gets its cursor";
  con.Resume();
  term.Settle();
  EXPECT_FALSE(term.CursorVisible());
  con.End();
  term.Settle();
  EXPECT_TRUE(term.CursorVisible());
}

// Before every wait the mirror draws at most one frame per 1/30 s; a frame
// held back is drawn by the wait itself, so the last state always shows.
TEST(CursesConsole, FramesAreLimitedAndTheLastOneAlwaysShows) {
  Terminal term;
  LocalScreen screen;
  CursesConsole con(screen, term.in(), term.out(), "xterm-256color");
  ASSERT_TRUE(con.Ok());
  LinuxClock clock;
  int frames_due = 0;
  clock.SetBeforeWait([&] {
    double due = con.PresentFrame(clock.Monotonic());
    if (!std::isinf(due)) ++frames_due;
    return due;
  });
  clock.WaitUntil(0);
  term.Settle();

  // 0.3 s of output, a wait (that finds input at once) after every line.
  const double start = clock.Monotonic();
  int lines = 0;
  for (; clock.Monotonic() - start < 0.3; ++lines) {
    screen.PutText(5, 1, std::string(80, lines % 2 ? 'A' : 'B'), 7);
    clock.WaitUntil(0);
    usleep(500);
  }
  // A frame drawn just now holds the next one back.
  screen.PutText(5, 1, std::string(80, 'C'), 7);
  while (!std::isinf(con.PresentFrame(clock.Monotonic()))) usleep(1000);
  screen.PutText(5, 1, "the last line" + std::string(67, ' '), 7);
  clock.WaitUntil(0);
  std::string burst = term.Settle();
  ASSERT_GT(lines, 100);
  EXPECT_LT(burst.size(), 20 * 90u) << "about 10 frames of one changed row, not " << lines;
  EXPECT_GT(frames_due, 0) << "frames were held back";
  EXPECT_NE(U"the last line", term.Text(5, 1, 13)) << "the last frame is still held back";

  // Output has stopped: the next wait draws the held-back frame within a
  // frame's time and still lasts its whole time.
  const double wait_from = clock.Monotonic();
  clock.WaitUntil(wait_from + 0.2);
  EXPECT_GE(clock.Monotonic() - wait_from, 0.199);
  term.Settle();
  EXPECT_EQ(U"the last line", term.Text(5, 1, 13));
  con.End();
}

TEST(CursesConsole, EightColourTerminalsShowBrightAsBold) {
  Terminal term;
  LocalScreen screen;
  screen.PutText(1, 1, "Hi", AttrFor(10, 0));
  CursesConsole con(screen, term.in(), term.out(), "xterm");
  ASSERT_TRUE(con.Ok());
  con.Present();
  term.Settle();
  EXPECT_EQ(U"Hi", term.Text(1, 1, 2));
  EXPECT_TRUE(term.CellAt(1, 1).attrs.bold);
  EXPECT_EQ(2, Index(term.CellAt(1, 1).fg));
}

TEST(CursesConsole, SuspendAndResumeRedrawEverything) {
  Terminal term;
  LocalScreen screen;
  screen.PutText(5, 1, "kept", 7);
  screen.ShowCursor(false);
  CursesConsole con(screen, term.in(), term.out(), "xterm-256color");
  ASSERT_TRUE(con.Ok());
  con.Present();
  term.Settle();
  con.Suspend();
  term.Settle();
  // The shell scribbles over the screen...
  fputs("\x1b[H\x1b[2Jshell output", term.out());
  fflush(term.out());
  term.Settle();
  con.Present();  // nothing while suspended
  EXPECT_EQ("", term.Settle());
  con.Resume();
  term.Settle();
  EXPECT_EQ(U"kept", term.Text(5, 1, 4));
  EXPECT_EQ(U"     ", term.Text(1, 1, 5));
  con.End();
  con.End();
}

TEST(CursesConsole, LeavesTheLastFrameInViewAtTheEnd) {
  Terminal term;
  LocalScreen screen;
  screen.PutText(12, 3, "Thank you \x18", AttrFor(14, 0));
  CursesConsole con(screen, term.in(), term.out(), "xterm-256color");
  ASSERT_TRUE(con.Ok());
  con.Present();
  term.Settle();
  con.End(/*leave_screen=*/true);
  std::string after = term.Settle();
  size_t normal = after.rfind("\x1b[?1049l");  // back on the normal screen...
  size_t text = after.find("\x1b[0;93;40mThank you \xe2\x86\x91");  // ...the frame is written again
  ASSERT_NE(std::string::npos, text) << after;
  EXPECT_TRUE(normal == std::string::npos || normal < text);
  EXPECT_NE(std::string::npos, after.find("\x1b[0;93;40m"));
}

// A type that is not set, unknown or cannot place the cursor is drawn with
// plain ANSI sequences, never left blank, and the console says why.
TEST(CursesConsole, ATerminalTypeThatCannotDrawFallsBackToPlainAnsi) {
  struct Case {
    const char* type;  // null: TERM not set
    std::string problem;
  } const kCases[] = {
      {"xterm", ""},
      {"no-such-terminal-type", "TERM=no-such-terminal-type is a terminal type this system has no description of"},
      {"dumb", "TERM=dumb cannot place the cursor"},
      {nullptr, "TERM is not set"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type ? c.type : "unset");
    unsetenv("TERM");
    Terminal term;
    LocalScreen screen;
    screen.PutText(3, 5, "the menu", AttrFor(11, 0));
    screen.PutText(25, 1, "status bar", AttrFor(0, 7));
    CursesConsole con(screen, term.in(), term.out(), c.type);
    ASSERT_TRUE(con.Ok());
    EXPECT_EQ(c.problem, con.Problem());
    con.Present();
    term.Settle();
    EXPECT_EQ(U"the menu", term.Text(3, 5, 8));
    EXPECT_EQ(U"status bar", term.Text(25, 1, 10));
    con.Suspend();
    con.Resume();
  }
}

TEST(CursesConsole, TerminalProblemNamesTheType) {
  EXPECT_EQ("TERM is not set", TerminalProblem("", false, false));
  EXPECT_EQ("TERM=vt52x is a terminal type this system has no description of", TerminalProblem("vt52x", false, false));
  EXPECT_EQ("TERM=dumb cannot place the cursor", TerminalProblem("dumb", true, false));
  EXPECT_EQ("", TerminalProblem("xterm", true, true));
}

}  // namespace
}  // namespace folvane
