/*
 * Drives LocalScreen objects through printing, positioning, clearing and direct writes, then reads
 * the outcome back as row text, characters, attributes and cursor position. Each test builds fresh
 * screens, so it starts from blank rows in attribute 7 with the cursor at row 1, column 1. Rows
 * read back 80 characters wide, so the comparisons either trim the trailing blanks or look at a
 * whole row or its tail.
 */
#include "platform/local_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace folvane {
namespace {

std::string Trimmed(const LocalScreen& s, int row) {
  std::string t = s.RowText(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

TEST(LocalScreen, PrintsInTheCurrentColourAndEndsLines) {
  LocalScreen s;
  s.SetColor(14, 1);
  s.Print("one\r\ntwo\nthree\rfour\a");
  EXPECT_EQ("one", Trimmed(s, 1));
  EXPECT_EQ("two", Trimmed(s, 2));
  EXPECT_EQ("three", Trimmed(s, 3));
  EXPECT_EQ("four", Trimmed(s, 4));
  EXPECT_EQ(AttrFor(14, 1), s.Attr(1, 1));
  // "one" fills columns 1 to 3; column 4 was not printed on and keeps the default attribute.
  EXPECT_EQ(7, s.Attr(1, 4));
  EXPECT_EQ(1, s.Bells());
  EXPECT_EQ(4, s.Row());
  EXPECT_EQ(5, s.Column());
}

TEST(LocalScreen, WrapsOnlyWhenTheNextCharacterComes) {
  LocalScreen s;
  s.Locate(5, 79);
  s.Print("ab");
  EXPECT_EQ(5, s.Row());
  // The b fills column 80 and the wrap stays pending, so the cursor does not move to row 6 yet.
  EXPECT_EQ(80, s.Column());
  s.Print("\r\n");  // no blank line after a full row
  EXPECT_EQ(6, s.Row());
  s.Locate(7, 80);
  s.Print("xy");
  EXPECT_EQ('x', s.Char(7, 80));
  EXPECT_EQ('y', s.Char(8, 1));
}

TEST(LocalScreen, ScrollsTheViewOnly) {
  LocalScreen s;
  s.PutText(24, 1, "status", 0x70);
  s.SetView(1, 23);
  s.Print("top");
  s.Locate(23, 1);
  s.Print("bottom\r\nnew");
  EXPECT_EQ("", Trimmed(s, 1));  // "top" scrolled away
  EXPECT_EQ("bottom", Trimmed(s, 22));
  EXPECT_EQ("new", Trimmed(s, 23));
  EXPECT_EQ("status", Trimmed(s, 24));
  EXPECT_EQ(23, s.Row());
}

TEST(LocalScreen, ClearLocateAndDirectWrites) {
  LocalScreen s;
  s.PutText(24, 75, "overflowing", 0x70);
  // Columns 75 to 80 leave room for six characters; substr counts from 0, so 74 is column 75.
  EXPECT_EQ("overfl", s.RowText(24).substr(74));
  s.PutCell(25, 80, 219, 0x0C);
  s.SetView(1, 23);
  s.SetColor(7, 1);
  s.Print("text");
  s.Clear();
  EXPECT_EQ("", Trimmed(s, 1));
  // Fore 7 with back 1 is 7 + 16 = 0x17, painted down to the view's last row; row 25 lies outside
  // the view and keeps its cell.
  EXPECT_EQ(0x17, s.Attr(23, 80));
  EXPECT_EQ(219, s.Char(25, 80));
  EXPECT_EQ(1, s.Row());
  s.Locate(0, 99);
  EXPECT_EQ(1, s.Row());
  EXPECT_EQ(80, s.Column());
  // The top is clamped to 25 first, and a bottom above the top is raised to it.
  s.SetView(30, 10);
  EXPECT_EQ(25, s.ViewTop());
  EXPECT_EQ(25, s.ViewBottom());
}

TEST(LocalScreen, DirectTextIsCutToItsRow) {
  struct Case {
    int row, col;
    std::string_view text;
    std::string_view start;  // row 2 from column 1 afterwards
  } cases[] = {
      {2, 1, "abc", "abc"},      {2, -1, "abcde", "cde"}, {2, 0, "ab", "b"},
      {2, -5, "abc", ""},        {2, 81, "abc", ""},      {1, 1, "above", ""},
      {0, 1, "none", ""},        {26, 1, "none", ""},
  };
  // Characters left of column 1 are dropped, not shifted: from column -1, a and b of "abcde" fall
  // on -1 and 0, and c lands on column 1.
  for (const Case& c : cases) {
    LocalScreen s;
    s.PutText(c.row, c.col, c.text, 0x70);
    EXPECT_EQ(c.start, Trimmed(s, 2)) << c.row << "," << c.col << " " << c.text;
    EXPECT_EQ(c.start.empty() ? 7 : 0x70, s.Attr(2, 1)) << c.row << "," << c.col << " " << c.text;
  }
  LocalScreen s;
  s.PutText(3, 78, "wxyz", 0x1E);
  EXPECT_EQ("wxy", s.RowText(3).substr(77));
  EXPECT_EQ(0x1E, s.Attr(3, 80));
  EXPECT_EQ(' ', s.Char(4, 1));
}

TEST(LocalScreen, LongRunsWrapAndStopAtControls) {
  LocalScreen s;
  s.SetColor(10, 0);
  const std::string run(100, 'r');
  // The first 90 bytes fill row 1 and ten columns of row 2; the bell leaves the cursor alone, so
  // five more make 15.
  s.Print(run.substr(0, 90) + "\a" + run.substr(0, 5) + "\rcr\nlf");
  EXPECT_EQ(std::string(80, 'r'), s.RowText(1));
  EXPECT_EQ(std::string(15, 'r'), Trimmed(s, 2));
  EXPECT_EQ(AttrFor(10, 0), s.Attr(2, 15));
  EXPECT_EQ("cr", Trimmed(s, 3));
  EXPECT_EQ("lf", Trimmed(s, 4));
  EXPECT_EQ(1, s.Bells());
}

TEST(LocalScreen, VersionMovesWithEveryVisibleChange) {
  LocalScreen s;
  uint64_t v = s.Version();
  // Remembers the version at each call, so a check covers just the steps since the one before it.
  auto changed = [&] {
    bool c = s.Version() != v;
    v = s.Version();
    return c;
  };
  s.Print("x");
  EXPECT_TRUE(changed());
  s.Locate(3, 3);
  EXPECT_TRUE(changed());
  s.ShowCursor(false);
  EXPECT_TRUE(changed());
  s.Bell();
  EXPECT_TRUE(changed());
  s.PutCell(1, 1, 'q', 7);
  EXPECT_TRUE(changed());
  s.Clear();
  EXPECT_TRUE(changed());
  EXPECT_FALSE(changed());
  EXPECT_FALSE(s.CursorVisible());
}

}  // namespace
}  // namespace folvane
