/*
 * Checks the exact bytes AppendFrame writes to bring a terminal from what a ShownScreen records to
 * what a TextGrid holds. A table case adjusts a colour terminal's description and a blank grid,
 * then draws two frames with one ShownScreen, so the second proves that the first recorded what it
 * drew. The other test scrolls the grid between frames and looks at that record as well as at the
 * bytes.
 */
#include "platform/console/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace folvane {
namespace {

// An xterm-like description with eight colours.
TerminalSequences Xterm() {
  TerminalSequences t;
  // %i makes both parameters count from one, so row 2, column 3 goes out as ESC [2;3H.
  t.cup = "\x1b[%i%p1%d;%p2%dH";
  t.ansi_address = true;
  t.clear = "\x1b[H\x1b[2J";
  t.sgr0 = "\x1b[m";
  t.bold = "\x1b[1m";
  t.blink = "\x1b[5m";
  t.rev = "\x1b[7m";
  t.setaf = "\x1b[3%p1%dm";
  t.setab = "\x1b[4%p1%dm";
  t.civis = "\x1b[?25l";
  t.cnorm = "\x1b[?25h";
  t.bel = "\a";
  t.colors = true;
  // A narrow glyph moves the cursor one column, which lets a run go out after a single address.
  t.narrow.fill(true);
  return t;
}

// Colours follow sgr0, foreground first: attribute 7 has foreground 7 and background 0, hence 37
// and 40.
const std::string kNormal = "\x1b[m\x1b[37m\x1b[40m";  // attribute 7

// PC colours hold red in bit 2 and blue in bit 0, ANSI colours the other way round. So attribute
// 0x1E, background 1 and foreground 14, gives bold for the bright bit, 33 for the remaining 6 and
// 44 for the background.
TEST(Frame, ChangedCellsInTheTerminalsOwnSequences) {
  struct Case {
    const char* name;
    std::function<void(TerminalSequences&)> describe;  // changes to Xterm()
    std::function<void(TextGrid&)> change;             // the screen against a blank terminal
    FrameTarget target;
    // 1 for shown, -1 for not known. It seeds the ShownScreen, which the first frame then updates.
    int cursor_shown;
    std::string want;
    std::string tail;  // a second frame of the same screen: what is left
  };
  FrameTarget home;  // cursor at 1,1, shown
  FrameTarget at_3_5 = home;
  at_3_5.cursor_row = 3;
  at_3_5.cursor_column = 5;
  FrameTarget small = home;
  small.rows = 24;
  small.columns = 79;
  // Outside 24 by 79 on purpose: the expected address is 24;79.
  small.cursor_row = 25;
  small.cursor_column = 80;
  FrameTarget tiny_redraw = home;
  tiny_redraw.rows = 2;
  tiny_redraw.columns = 3;
  // The request sits in the target, not in the ShownScreen, so the second frame clears and draws
  // everything again.
  tiny_redraw.redraw = true;
  FrameTarget bells_hidden = home;
  // Bells ring in both frames, as the target still asks for them, while the hide sequence goes out
  // only in the first.
  bells_hidden.bells = 2;
  bells_hidden.cursor_visible = false;
  auto same = [](TerminalSequences&) {};
  auto none = [](TextGrid&) {};
  const Case kCases[] = {
      {"nothing changed: only the cursor's place", same, none, at_3_5, 1, "\x1b[3;5H", "\x1b[3;5H"},
      {"one cell: address, attribute, glyph, normal again", same,
       [](TextGrid& g) { g.Set(2, 3, {'A', 0x1E}); }, home, 1,
       "\x1b[2;3H\x1b[m\x1b[1m\x1b[33m\x1b[44mA\x1b[m\x1b[1;1H", "\x1b[1;1H"},
      {"a run takes one address; a new attribute only its sequence", same,
       [](TextGrid& g) {
         g.Set(5, 10, {'a', 7});
         g.Set(5, 11, {'b', 7});
         g.Set(5, 12, {'c', 0x0C});
       },
       home, 1, "\x1b[5;10H" + kNormal + "ab\x1b[m\x1b[1m\x1b[31m\x1b[40mc\x1b[m\x1b[1;1H", "\x1b[1;1H"},
      {"a gap in the row: a second address, the same attribute", same,
       [](TextGrid& g) {
         g.Set(1, 1, {'x', 7});
         // After x the cursor stands at column 2, so column 3 needs an address; the attribute
         // still holds and isn't sent again.
         g.Set(1, 3, {'y', 7});
       },
       home, 1, "\x1b[1;1H" + kNormal + "x\x1b[1;3Hy\x1b[m\x1b[1;1H", "\x1b[1;1H"},
      {"after a glyph of two columns the next cell is addressed",
       [](TerminalSequences& t) { t.narrow[0xDB] = false; },
       [](TextGrid& g) {
         g.Set(1, 1, {0xDB, 7});
         g.Set(1, 2, {'z', 7});
       },
       home, 1, "\x1b[1;1H" + kNormal + "\xe2\x96\x88\x1b[1;2Hz\x1b[m\x1b[1;1H", "\x1b[1;1H"},
      {"CP437 goes out as UTF-8", same, [](TextGrid& g) { g.Set(1, 1, {0x01, 7}); }, home, 1,
       "\x1b[1;1H" + kNormal + "\xe2\x98\xba\x1b[m\x1b[1;1H", "\x1b[1;1H"},
      {"cells past a smaller terminal are left out; the cursor stays inside", same,
       [](TextGrid& g) {
         g.Set(25, 1, {'r', 7});
         g.Set(1, 80, {'c', 7});
         g.Set(24, 79, {'k', 7});
       },
       small, 1, "\x1b[24;79H" + kNormal + "k\x1b[m\x1b[24;79H", "\x1b[24;79H"},
      {"a redraw clears and draws every cell within the size", same, none, tiny_redraw, 1,
       "\x1b[H\x1b[2J\x1b[1;1H" + kNormal + "   \x1b[2;1H   \x1b[m\x1b[1;1H",
       "\x1b[H\x1b[2J\x1b[1;1H" + kNormal + "   \x1b[2;1H   \x1b[m\x1b[1;1H"},
      {"bells, and the cursor hidden once", same, none, bells_hidden, 1, "\a\a\x1b[?25l\x1b[1;1H",
       "\a\a\x1b[1;1H"},
      {"a cursor not known to be shown is shown", same, none, home, -1, "\x1b[?25h\x1b[1;1H", "\x1b[1;1H"},
      {"no sequence to hide the cursor: it is left", [](TerminalSequences& t) { t.civis.clear(); }, none,
       bells_hidden, 1, "\a\a\x1b[1;1H", "\a\a\x1b[1;1H"},
      {"without colours a background is reverse, blink and bright are modes",
       [](TerminalSequences& t) { t.colors = false; },
       [](TextGrid& g) {
         g.Set(1, 1, {'r', 0x70});
         // 0x8F is blink (0x80), bright (0x08) and foreground 7. The sgr0 before its modes also
         // ends the reverse of the cell to the left.
         g.Set(1, 2, {'b', 0x8F});
       },
       home, 1, "\x1b[1;1H\x1b[m\x1b[7mr\x1b[m\x1b[1m\x1b[5mb\x1b[m\x1b[1;1H", "\x1b[1;1H"},
      {"sixteen colours: bright is a colour of its own, not bold",
       [](TerminalSequences& t) {
         t.sixteen = true;
         // Attribute 0x0E is bright plus PC colour 6, which is ANSI 3, so the parameter is 11 and
         // the middle branch gives 11 - 8 = 3, hence 93.
         t.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
       },
       [](TextGrid& g) { g.Set(1, 1, {'y', 0x0E}); }, home, 1, "\x1b[1;1H\x1b[m\x1b[93m\x1b[40my\x1b[m\x1b[1;1H",
       "\x1b[1;1H"},
      {"an address the description spells its own way",
       [](TerminalSequences& t) {
         // Without %i the parameters count from zero: row 2, column 3 becomes 1y2C and the
         // cursor's 3,5 becomes 2y4C.
         t.cup = "\x1b&a%p1%dy%p2%dC";
         t.ansi_address = false;
       },
       [](TextGrid& g) { g.Set(2, 3, {'h', 7}); }, at_3_5, 1,
       "\x1b&a1y2C" + kNormal + "h\x1b[m\x1b&a2y4C", "\x1b&a2y4C"},
  };
  for (const Case& c : kCases) {
    TerminalSequences seq = Xterm();
    c.describe(seq);
    TextGrid screen;
    c.change(screen);
    ShownScreen shown;
    shown.cursor_shown = c.cursor_shown;
    std::string out;
    AppendFrame(screen, c.target, seq, shown, out);
    EXPECT_EQ(c.want, out) << c.name;
    // AppendFrame adds to the string, so the first frame must go before the second is compared.
    out.clear();
    AppendFrame(screen, c.target, seq, shown, out);
    EXPECT_EQ(c.tail, out) << c.name << " (the next frame)";
  }
}

// The frame keeps what the terminal shows: a frame after a scroll of the
// screen draws the rows that moved, and only those.
TEST(Frame, ShownCellsFollowTheScreen) {
  TerminalSequences seq = Xterm();
  TextGrid screen;
  screen.Set(1, 1, {'1', 7});
  screen.Set(2, 1, {'2', 7});
  ShownScreen shown;
  shown.cursor_shown = 1;
  std::string out;
  AppendFrame(screen, FrameTarget{}, seq, shown, out);
  // The 2 moves up to row 1 and row 2 turns blank. Row 3 was blank already, so it must not appear
  // in the output.
  screen.ScrollUp(1, 3, Cell{});
  out.clear();
  AppendFrame(screen, FrameTarget{}, seq, shown, out);
  EXPECT_EQ("\x1b[1;1H" + kNormal + "2\x1b[2;1H \x1b[m\x1b[1;1H", out);
  for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(screen.Row(r), shown.cells.Row(r)) << r;
}

}  // namespace
}  // namespace folvane
