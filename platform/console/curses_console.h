// The sysop's screen on Linux: an ncurses mirror of the LocalScreen, 80x25 at
// the top-left of the terminal, CP437 shown as Unicode, 16 colours on 8
// backgrounds, blink, the cursor and the bell. It only draws; the keys are
// read from the descriptor by LinuxKeyboard, never through ncurses.
//
// ncurses sets the terminal up and gives it back. The cells that changed are
// written with the terminal's own sequences as its description gives them
// (cursor address, attributes, colours; terminal_sequences.h), by the pure
// frame of frame.h, in one write a frame; a terminal
// whose last column wraps at once (auto margins without the newline glitch),
// or whose description lacks those sequences, is drawn through curses' own
// update instead. Whatever curses writes is caught in memory and goes out
// with the frames through one ConsoleOutput, so nothing waits on a terminal
// that stops reading: a frame is held back while one is still pending.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>

#include "platform/console/console_output.h"
#include "platform/console/frame.h"
#include "platform/console/terminal_sequences.h"
#include "platform/local_screen.h"

struct screen;  // ncurses' SCREEN

namespace folvane {

// The terminal type drawn with when the console's own cannot be: plain ANSI
// sequences (cursor address, 8 colours), as every terminal emulator takes them.
inline constexpr char kFallbackTerminal[] = "ansi";

// Why a terminal type cannot draw the console, or empty when it can: name is
// $TERM or the attaching terminal's (empty: not set), known whether this
// system has its description, addressable whether that can place the cursor
// and clear the screen.
std::string TerminalProblem(const std::string& name, bool known, bool addressable);

class CursesConsole {
 public:
  // Starts ncurses on the terminal behind in/out (term: a terminal type, or
  // null for $TERM). A type that is not set, unknown or cannot place the
  // cursor is replaced by kFallbackTerminal, and Problem() says why. Ok()
  // tells whether either could draw.
  CursesConsole(const LocalScreen& screen, FILE* in, FILE* out, const char* term = nullptr);
  ~CursesConsole();
  bool Ok() const { return screen_ != nullptr; }
  // Why the terminal's own type did not draw (empty when it did).
  const std::string& Problem() const { return problem_; }

  // Draws the cells that changed since the last call (nothing when Version()
  // is the same), now, unless a frame is still pending.
  void Present();
  // The terminal took nothing for the stall time, or is gone: let it go.
  bool Stalled() const { return output_ && output_->Stalled(); }
  // A frame waits for the terminal to take it.
  bool Pending() const { return output_ && output_->Pending(); }
  // The same at most kFrameSeconds apart: draws when a frame is due and
  // returns +inf, or returns the time the held-back frame is due (or when to
  // try again to write a pending one). `now` is on the monotonic clock.
  double PresentFrame(double now);
  static constexpr double kFrameSeconds = 1.0 / 30;
  // The earliest time the next frame may be drawn (slack for early timers included).
  double NextFrameTime() const { return last_frame_ + kFrameSeconds - kFrameSlack; }
  // Leaves the terminal to a shell, and takes it back (redrawing everything).
  void Suspend();
  void Resume();
  // Gives the terminal back for good (idempotent). With leave_screen, the last
  // frame is written out again on the terminal's normal screen, so it stays
  // in view after the program, as the PC screen did. A terminal that takes
  // output gets a moment for it; a stalled one gets its modes back only.
  void End(bool leave_screen = false);

 private:
  static constexpr double kFrameSlack = 0.001;       // a timer's wake-up may come this early
  static constexpr double kSizeCheckSeconds = 0.5;  // without a SIGWINCH
  bool Changed() const;
  void Update();
  void Draw();
  void DrawDirect();
  // What curses last left on the terminal: the cursor home, the cursor shown.
  void HandBackToCurses();
  void FollowSize();
  void WriteFrameAsText();
  int PairFor(uint8_t attr) const;
  void MakeCurrent();
  // Moves what curses wrote since the last call to the output.
  void TakeCursesOutput();
  // The terminal's modes as they were before curses (shell) or as curses set them (program).
  void SetModes(const termios& modes);

  const LocalScreen& local_;
  ::screen* screen_ = nullptr;
  bool suspended_ = false;
  bool colors_ = false;
  bool sixteen_ = false;  // 16 foreground colours of their own, else bright = bold
  uint64_t drawn_version_ = ~uint64_t{0};
  ShownScreen shown_;  // what the terminal shows
  bool redraw_all_ = true;
  double last_frame_ = -1e300;
  double last_size_check_ = -1e300;
  int drawn_bells_ = 0;
  int rows_ = 0, cols_ = 0;
  int out_fd_ = -1;  // the terminal: modes and size
  std::unique_ptr<ConsoleOutput> output_;
  FILE* curses_out_ = nullptr;  // curses' output, a file in memory once it is set up
  int curses_buf_ = -1;         // the same file, read back
  termios shell_modes_{}, prog_modes_{};
  bool have_modes_ = false;

  // Frames in the terminal's own sequences (none: curses draws).
  std::optional<TerminalSequences> direct_;
  std::string frame_;
  std::string problem_;
};

}  // namespace folvane
