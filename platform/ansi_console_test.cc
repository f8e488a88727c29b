/*
 * Feeds byte strings to the console driver and reads the outcome back from the screen's cells,
 * attributes and cursor. Short builders compose the escape sequences, and Console pairs a fresh
 * screen with a driver that writes to it, so no case inherits state from another. Text and cursor
 * control come first, then colours, erasing and views, and last the sequences that are split,
 * unknown or cut short.
 */
#include "platform/ansi_console.h"

#include <gtest/gtest.h>

#include <string>

namespace folvane {
namespace {

// Readable names for the sequences.
const std::string kEsc = "\x1b";
std::string Csi(const std::string& s) { return kEsc + "[" + s; }
std::string Cup(int r, int c) { return Csi(std::to_string(r) + ";" + std::to_string(c) + "H"); }
std::string Sgr(const std::string& s) { return Csi(s + "m"); }

// For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
// string.
std::string Trimmed(const LocalScreen& s, int row) {
  std::string t = s.RowText(row);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// screen must stay declared above ansi: members are built in that order, and ansi binds a
// reference to screen. Each << is one Feed call of its own.
struct Console {
  LocalScreen screen;
  AnsiConsole ansi{screen};
  Console& operator<<(const std::string& bytes) {
    ansi.Feed(bytes);
    return *this;
  }
};

TEST(AnsiConsole, PrintsTextWithControlCharacters) {
  Console c;
  // The lone LF leaves the cursor at column 2 of row 3, so x lands there. TAB goes from column 3
  // to 9, T prints, BS steps back to 9 and t overwrites it.
  c << "Hello\r\nWorld" << "\rw" << "\n" << "x\tT\bt";
  EXPECT_EQ("Hello", Trimmed(c.screen, 1));
  EXPECT_EQ("world", Trimmed(c.screen, 2));
  // LF keeps the column; TAB moves to the next stop; BS moves back without erasing.
  EXPECT_EQ(" x      t", Trimmed(c.screen, 3));
  c << "\a";
  EXPECT_EQ(1, c.screen.Bells());
  // Everything else is a CP437 glyph, arrows included.
  c << Cup(5, 1) + "\x18\x19\x1a\x1b" + "X\x01\xdb";
  EXPECT_EQ(std::string("\x18\x19\x1a") + "\x01\xdb", Trimmed(c.screen, 5));  // ESC X is a sequence
}

TEST(AnsiConsole, CursorPositionAndMovesClamp) {
  struct Case {
    const char* name;
    std::string in;
    int row, col;
  };
  // For H, a parameter that is missing or 0 counts as 1, and positions stop at the screen edge:
  // 99;200 ends at 25;80.
  const Case kCases[] = {
      {"CUP", Cup(10, 20), 10, 20},
      {"f form", Csi("3;4f"), 3, 4},
      {"defaults home", Csi("H"), 1, 1},
      {"row only", Csi("7H"), 7, 1},
      {"column only", Csi(";9H"), 1, 9},
      {"zero is one", Csi("0;0H"), 1, 1},
      {"clamped", Cup(99, 200), 25, 80},
      {"up", Cup(10, 10) + Csi("3A"), 7, 10},
      {"down default 1", Cup(10, 10) + Csi("B"), 11, 10},
      {"forward", Cup(10, 10) + Csi("5C"), 10, 15},
      {"back", Cup(10, 10) + Csi("4D"), 10, 6},
      {"up stops at the top", Cup(2, 2) + Csi("9A"), 1, 2},
      {"forward stops at 80", Cup(2, 70) + Csi("30C"), 2, 80},
      {"back stops at 1", Cup(2, 3) + Csi("0D") + Csi("9D"), 2, 1},
      {"save restore", Cup(4, 5) + Csi("s") + Cup(20, 20) + Csi("u"), 4, 5},
      {"ESC 7 / ESC 8", Cup(6, 7) + kEsc + "7" + Cup(1, 1) + kEsc + "8", 6, 7},
      {"6n ignored", Cup(3, 3) + Csi("6n"), 3, 3},
  };
  for (const auto& k : kCases) {
    Console c;
    c << k.in;
    EXPECT_EQ(k.row, c.screen.Row()) << k.name;
    EXPECT_EQ(k.col, c.screen.Column()) << k.name;
  }
}

TEST(AnsiConsole, SgrColours) {
  struct Case {
    const char* name;
    std::string sgr;
    int attr;
  };
  // Blink is bit 7, the background bits 4-6 and the foreground bits 0-3, with bold adding 8. ANSI
  // and PC numbering swap red and blue: 31;44 is ANSI 1 on 4 and becomes PC 4 on 1, 0x14. Likewise
  // 5;37;41 gives 0x80 + 0x40 + 7 = 0xC7, and conceal repeats the background as foreground, 0x22.
  const Case kCases[] = {
      {"default", "", 0x07},
      {"red on blue", Sgr("31;44"), 0x14},
      {"bold is bright", Sgr("1;33"), 0x0E},
      {"bold then plain colour keeps bright", Sgr("1") + Sgr("32"), 0x0A},
      {"22 ends bold", Sgr("1;36") + Sgr("22"), 0x03},
      {"blink is the blink bit", Sgr("5;37;41"), 0xC7},
      {"25 ends blink", Sgr("5") + Sgr("25"), 0x07},
      {"reverse", Sgr("7"), 0x70},
      {"27 ends reverse", Sgr("32;7") + Sgr("27"), 0x02},
      {"conceal", Sgr("34;42;8"), 0x22},
      {"39 and 49 defaults", Sgr("35;46") + Sgr("39;49"), 0x07},
      {"0 resets all", Sgr("1;5;31;47") + Sgr("0"), 0x07},
      {"empty m resets", Sgr("1;31") + Csi("m"), 0x07},
      {"bright fore 9x", Sgr("94"), 0x09},
      {"unknown ignored", Sgr("31;4;53"), 0x04},
  };
  for (const auto& k : kCases) {
    Console c;
    c << k.sgr + "A";
    EXPECT_EQ(k.attr, c.screen.Attr(1, 1)) << k.name;
    EXPECT_EQ(k.attr, c.ansi.Attr()) << k.name;
  }
}

TEST(AnsiConsole, KeepsItsOwnColourAcrossFeedsAndGivesTheScreensBack) {
  Console c;
  c.screen.SetColor(14, 1);
  c << Sgr("1;31") + "a";
  EXPECT_EQ(AttrFor(14, 1), c.screen.CurrentAttr());
  c << "b";
  // The second Feed carries no SGR, so bright red (4 + 8 = 0x0C) has to come from the driver's
  // kept state, not from the screen's 14 on 1.
  EXPECT_EQ(0x0C, c.screen.Attr(1, 2));
}

TEST(AnsiConsole, EraseDisplayAndLine) {
  auto filled = [] {
    // Held by pointer because ansi refers to the screen beside it; a copied or moved Console would
    // still refer to the old screen.
    auto c = std::make_unique<Console>();
    for (int r = 1; r <= 25; ++r) *c << Cup(r, 1) + std::string(80, 'x');
    *c << Sgr("44") + Cup(10, 40);
    return c;
  };
  {
    auto c = filled();
    *c << Csi("K");
    // K includes the cursor's own cell, so with the cursor at column 40 only 39 characters
    // survive. The blanks take the driver's colour, 7 on blue 1, hence 0x17.
    EXPECT_EQ(std::string(39, 'x'), Trimmed(c->screen, 10));
    EXPECT_EQ(0x17, c->screen.Attr(10, 40));
    EXPECT_EQ(10, c->screen.Row());
    EXPECT_EQ(40, c->screen.Column());
  }
  {
    auto c = filled();
    *c << Csi("1K");
    // 1K includes the cursor's cell too: columns 1 to 40 go, 41 to 80 stay.
    EXPECT_EQ(std::string(40, ' ') + std::string(40, 'x'), c->screen.RowText(10));
  }
  {
    auto c = filled();
    *c << Csi("2K");
    EXPECT_EQ("", Trimmed(c->screen, 10));
  }
  {
    auto c = filled();
    *c << Csi("J");
    EXPECT_EQ(std::string(39, 'x'), Trimmed(c->screen, 10));
    EXPECT_EQ("", Trimmed(c->screen, 25));
    EXPECT_EQ(std::string(80, 'x'), c->screen.RowText(9));
  }
  {
    auto c = filled();
    *c << Csi("1J");
    EXPECT_EQ("", Trimmed(c->screen, 1));
    EXPECT_EQ(std::string(40, ' ') + std::string(40, 'x'), c->screen.RowText(10));
    EXPECT_EQ(std::string(80, 'x'), c->screen.RowText(11));
  }
  {
    auto c = filled();
    *c << Csi("2J");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ("", Trimmed(c->screen, r)) << r;
    // 2J fills with the current colour right to the last cell and then homes the cursor, which K
    // leaves in place.
    EXPECT_EQ(0x17, c->screen.Attr(25, 80));
    EXPECT_EQ(1, c->screen.Row());
    EXPECT_EQ(1, c->screen.Column());
  }
  {
    auto c = filled();
    *c << "\f";
    EXPECT_EQ("", Trimmed(c->screen, 12));
    EXPECT_EQ(1, c->screen.Row());
  }
}

TEST(AnsiConsole, ClearKeepsRowsOutsideTheView) {
  Console c;
  c.screen.PutText(24, 1, "status", 0x70);
  c.screen.SetView(1, 23);
  c << "text" + Csi("2J") + "new";
  EXPECT_EQ("new", Trimmed(c.screen, 1));
  EXPECT_EQ("status", Trimmed(c.screen, 24));
}

TEST(AnsiConsole, LineFeedScrollsTheView) {
  Console c;
  c.screen.SetView(1, 23);
  // The LF on row 23, the last of the view, moves the view up by one: row 1 is lost, "last" goes
  // to row 22 and "after" prints on the freed row 23.
  c << "first" + Cup(23, 1) + "last\r\n" + "after";
  EXPECT_EQ("", Trimmed(c.screen, 1));  // "first" scrolled off
  EXPECT_EQ("last", Trimmed(c.screen, 22));
  EXPECT_EQ("after", Trimmed(c.screen, 23));
}

TEST(AnsiConsole, SequencesSplitAcrossFeeds) {
  // "ok" fills columns 5 and 6, 2D returns to 5 and O overwrites o. The cursor is saved at column
  // 6 and restored after the jump home, so K replaces k. Bright green 10 on blue 1 is 0x1A.
  const std::string kAll = Sgr("1;32;44") + Cup(3, 5) + "ok" + Csi("2D") + "O" + Csi("s") + Cup(1, 1) + Csi("u") + "K";
  Console whole;
  whole << kAll;
  for (size_t cut = 1; cut < kAll.size(); ++cut) {
    Console c;
    c << kAll.substr(0, cut) << kAll.substr(cut);
    EXPECT_EQ(whole.screen.RowText(3), c.screen.RowText(3)) << cut;
    EXPECT_EQ(whole.screen.Attr(3, 5), c.screen.Attr(3, 5)) << cut;
  }
  EXPECT_EQ("    OK", Trimmed(whole.screen, 3));
  EXPECT_EQ(0x1A, whole.screen.Attr(3, 5));
}

TEST(AnsiConsole, UnknownAndHostileSequencesAreSwallowed) {
  Console c;
  // ESC ( ends at the parenthesis, so the B after it prints as text and the row reads aBb.
  c << "a" + Csi("?7h") + Csi("=3h") + Csi("1 q") + Csi("5Z") + kEsc + "(B" + "b";
  EXPECT_EQ("aB" "b", Trimmed(c.screen, 1).substr(0, 3));
  // A sequence of endless parameters stays bounded and prints nothing.
  Console h;
  h << Csi("");
  // Had the final H been obeyed, 123;123 would clamp to 25;80. Finding z on row 1 shows that the
  // overlong sequence was dropped whole.
  for (int i = 0; i < 100000; ++i) h << "123;";
  h << "H" + std::string("z");
  EXPECT_EQ("z", Trimmed(h.screen, 1));
  // A control byte breaks a sequence off and still acts.
  Console k;
  // CR drops the open sequence and returns to column 1, so X is printed over a and not taken as a
  // final byte.
  k << "ab" + Csi("3") + "\r" + "X";
  EXPECT_EQ("Xb", Trimmed(k.screen, 1));
}

}  // namespace
}  // namespace folvane
