/*
 * Pins down the exact bytes of the output rules, because a terminal acts on each one. The cases go
 * up in layers: single sequences and clamps, then FindMarkerPair, then the coloured and plain text
 * that RenderText makes from a pair, and then ModemString, which puts a position and a bell round
 * one of the two. Expected strings are built from the constants below, so a wrong digit in a table
 * shows up here. The tests share only constants and need no door, screen or port.
 */
#include "framework/ansi.h"

#include <gtest/gtest.h>

#include <climits>

#include "framework/session.h"

namespace folvane {
namespace {

// Readable names for the sequences the cases expect.
const std::string kEsc = "\x1b";
const std::string kLightCyanOnBlack = kEsc + "[1;36;40m";
// Differs from the light form only in the intensity digit: 0 for colours 0..7, 1 for 8..15. A "*"
// before a marker moves its colour from the second group to the first, 11 to 3 for "@".
const std::string kCyanOnBlack = kEsc + "[0;36;40m";
const std::string kWhiteOnBlack = kEsc + "[0;37;40m";
const std::string kBrightWhiteOnBlack = kEsc + "[1;37;40m";
const std::string kLightRedOnBlack = kEsc + "[1;31;40m";
// The 5 takes the place of the intensity digit, so blinking red and blinking light red come out as
// the same bytes.
const std::string kBlinkRedOnBlack = kEsc + "[5;31;40m";
const std::string kBlinkWhiteOnBlack = kEsc + "[5;37;40m";
const std::string kReset = kEsc + "[0m";

TEST(AnsiSequences, ForegroundTable) {
  // The index is the PC colour number, whose red and blue bits sit the other way round from the
  // ANSI digit: 1 (blue) is 34, 4 (red) is 31, while 2 (green) is 32 in both orders.
  const char* kWant[] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
                         "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  for (int fore = 0; fore < 16; ++fore) EXPECT_EQ(kWant[fore], ForeSequence(fore)) << fore;
  // A local foreground with the blink offset added also falls in this group: 20 gives bright
  // white, not the red of 20 - 16 = 4. Blinking text therefore needs its sequence built from the
  // colour without the offset.
  for (int fore : {16, 20, 31, -1, 32767}) EXPECT_EQ("[1;37;", ForeSequence(fore)) << fore;
}

TEST(AnsiSequences, BackgroundTable) {
  const char* kWant[] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  for (int back = 0; back < 8; ++back) EXPECT_EQ(kWant[back], BackSequence(back)) << back;
  // Values above 7 are not folded back by dropping a bit: 9 gives black, not the 44m of 9 - 8 = 1.
  for (int back : {8, 9, 15, -1}) EXPECT_EQ("40m", BackSequence(back)) << back;
}

TEST(AnsiSequences, ColourPositionAndBlink) {
  EXPECT_EQ(kLightCyanOnBlack, ColorSequence(11, 0));
  EXPECT_EQ(kEsc + "[0;34;47m", ColorSequence(1, 7));
  EXPECT_EQ(kBrightWhiteOnBlack, ColorSequence(20, 9)) << "out-of-range colours clamp to 15 on 0";
  EXPECT_EQ(kBlinkRedOnBlack, BlinkSequence(kLightRedOnBlack));
  // The third character is the digit after ESC and "[", so a 0 is replaced just as a 1 is:
  // [0;30;40m becomes [5;30;40m.
  EXPECT_EQ(kEsc + "[5;30;40m", BlinkSequence(ColorSequence(0, 0)));
  EXPECT_EQ(kEsc + "[5;10f", PositionSequence(5, 10));
  EXPECT_EQ(kEsc + "[23;80f", PositionSequence(23, 80));
  // The sequence is not clamped here; a caller that needs a valid position uses ClampRow and
  // ClampColumn first. INT_MIN has no positive counterpart in an int, so number writing that
  // negates first would fail on it.
  EXPECT_EQ(kEsc + "[-2147483648;2147483647f", PositionSequence(INT_MIN, INT_MAX)) << "any int is written whole";
}

TEST(AnsiSequences, ClampingAndCentring) {
  EXPECT_EQ(15, ClampFore(20));
  EXPECT_EQ(15, ClampFore(-3));
  EXPECT_EQ(7, ClampFore(7));
  EXPECT_EQ(0, ClampBack(9));
  EXPECT_EQ(7, ClampBack(7));
  EXPECT_EQ(23, ClampRow(40));
  EXPECT_EQ(1, ClampRow(-2));
  EXPECT_EQ(80, ClampColumn(200));
  // Half of the free columns with the fraction dropped: (80 - 15) / 2 = 32, and below (80 - 65) /
  // 2 = 7.
  EXPECT_EQ(32, CentreColumn(15));
  EXPECT_EQ(0, CentreColumn(80)) << "clamped to column 1 by the writer";
  EXPECT_EQ(7, CentreColumn(65));
  EXPECT_EQ(40, CentreColumn(0));
}

TEST(AnsiSequences, CaseModes) {
  EXPECT_EQ("HELLO, 1!", ApplyCase("Hello, 1!", 1));
  EXPECT_EQ("hello, 1!", ApplyCase("Hello, 1!", -1));
  EXPECT_EQ("Hello, 1!", ApplyCase("Hello, 1!", 0));
  // The mode is compared with exactly 1 and -1; other positive numbers do not count as upper case.
  EXPECT_EQ("Hello, 1!", ApplyCase("Hello, 1!", 2));
}

TEST(MarkerPairs, SelectionOrderAndDimForm) {
  struct Case {
    const char* name;
    std::string text;
    bool found;
    size_t first, second;
    bool dim;
    int colour;
  };
  // Positions count from 0 and include the "*": in "x*@y@z" the markers stand at 2 and 4. The
  // order of the marker list decides, not the order in the text, so "^a^ and @b@" yields the "@"
  // pair at 8 and 10.
  const Case kCases[] = {
      {"at sign is searched before caret", "^a^ and @b@", true, 8, 10, false, 11},
      {"star selects the dim form", "x*@y@z", true, 2, 4, true, 3},
      {"pair at the very start", "@y@", true, 0, 2, false, 11},
      {"star at the start", "*@y@", true, 1, 3, true, 3},
      {"single marker is no pair", "total: 5}", false, 0, 0, false, 0},
      {"only the first two occurrences", "}a}b}", true, 0, 2, false, 15},
      {"star before the second marker does nothing", "^a*^", true, 0, 3, false, 12},
      {"caret", "^r^", true, 0, 2, false, 12},
      {"dim caret", "*^r^", true, 1, 3, true, 4},
      {"bar", "|m|", true, 0, 2, false, 13},
      {"dim bar", "*|m|", true, 1, 3, true, 5},
      {"tilde", "~b~", true, 0, 2, false, 9},
      {"dim tilde", "*~b~", true, 1, 3, true, 1},
      {"grave accent", "`g`", true, 0, 2, false, 10},
      {"dim grave accent", "*`g`", true, 1, 3, true, 2},
      {"left brace", "{y{", true, 0, 2, false, 14},
      {"dim left brace", "*{y{", true, 1, 3, true, 6},
      {"right brace", "}w}", true, 0, 2, false, 15},
      {"dim right brace", "*}w}", true, 1, 3, true, 7},
      {"tilde before grave accent", "`a` ~b~", true, 4, 6, false, 9},
      {"empty middle", "a@@b", true, 1, 2, false, 11},
      {"no markers", "plain text", false, 0, 0, false, 0},
  };
  for (const auto& c : kCases) {
    MarkerPair p = FindMarkerPair(c.text);
    EXPECT_EQ(c.found, p.found) << c.name;
    // Positions and colour are compared only where a pair is both expected and found. The zeros in
    // the rows without a pair are not checked, and a wrong result there is reported once instead
    // of five times.
    if (!c.found || !p.found) continue;
    EXPECT_EQ(c.first, p.first) << c.name;
    EXPECT_EQ(c.second, p.second) << c.name;
    EXPECT_EQ(c.dim, p.dim) << c.name;
    EXPECT_EQ(c.colour, p.colour) << c.name;
  }
}

TEST(Renderings, WithoutPair) {
  Rendering r = RenderText("Hello", 11, 0, false, kYes16, false);
  EXPECT_FALSE(r.has_pair);
  EXPECT_EQ(kLightCyanOnBlack + "Hello", r.Coloured());
  EXPECT_EQ(11, r.outer_fore);

  r = RenderText("Hello", 12, 0, true, kYes16, false);
  EXPECT_EQ(kBlinkRedOnBlack + "Hello", r.Coloured()) << "blink replaces the intensity digit";
  EXPECT_EQ(28, r.outer_fore) << "local blink is fore + 16";

  r = RenderText("Hello", 3, 4, false, kNo16, false);
  EXPECT_EQ(kBrightWhiteOnBlack + "Hello", r.Coloured()) << "colour off: always bright white on black";
  EXPECT_EQ(15, r.outer_fore);
  EXPECT_EQ(0, r.outer_back);

  r = RenderText("@", 7, 0, false, kYes16, true);
  EXPECT_FALSE(r.has_pair) << "raw text is not searched";
  // This text does hold a pair, so it is the raw flag alone that keeps the markers in the output.
  r = RenderText("@x@", 7, 0, false, kYes16, true);
  EXPECT_FALSE(r.has_pair);
  EXPECT_EQ(kWhiteOnBlack + "@x@", r.Coloured());
}

TEST(Renderings, WithPair) {
  // A blinking pair inside a prompt: the outer part keeps its colour, only ENTER blinks.
  Rendering r = RenderText("Press <}ENTER}> to Continue", 12, 0, true, kYes16, false);
  // The lines below depend on the pair, so the test stops here without one.
  ASSERT_TRUE(r.has_pair);
  // The reset has to come before the outer colour is sent again, because an intensity digit of 1
  // does not switch blinking off.
  EXPECT_EQ(kLightRedOnBlack + "Press <" + kBlinkWhiteOnBlack + "ENTER" + kReset + kLightRedOnBlack + "> to Continue",
            r.Coloured());
  EXPECT_EQ("Press <ENTER> to Continue", r.Plain());
  EXPECT_EQ(12, r.outer_fore);
  // The "}" marker gives 15 and blinking adds 16. With a pair only the inner part gets the offset,
  // so the outer colour above stays 12.
  EXPECT_EQ(31, r.inner_fore);

  r = RenderText("@y@", 7, 0, false, kYes16, false);
  EXPECT_EQ(kLightCyanOnBlack + "y" + kReset + kWhiteOnBlack, r.Coloured())
      << "no outer sequence before an empty before-part, but always one after the reset";

  r = RenderText("x*@y@z", 7, 0, false, kYes16, false);
  EXPECT_EQ(kWhiteOnBlack + "x" + kCyanOnBlack + "y" + kReset + kWhiteOnBlack + "z", r.Coloured());
  EXPECT_EQ("xyz", r.Plain());
  // The "*" belongs to the marker and is cut from the part before it, otherwise both renderings
  // would show it.
  EXPECT_EQ("x", r.before);
  EXPECT_EQ(3, r.inner_fore);

  r = RenderText("a{b{c", 2, 1, false, kNo16, false);
  EXPECT_EQ("abc", r.Plain());
  EXPECT_EQ(15, r.inner_fore) << "colour off: the inner part is bright white too";
  // The inner sequence and the reset are written even though all the colours are the same; colour
  // off changes the colours, not the structure.
  EXPECT_EQ(kBrightWhiteOnBlack + "a" + kBrightWhiteOnBlack + "b" + kReset + kBrightWhiteOnBlack + "c", r.Coloured());
}

TEST(Renderings, ModemStrings) {
  const std::string pos = kEsc + "[5;10f";
  Rendering plain = RenderText("Hello", 11, 0, false, kYes16, false);
  // The detected flag decides whether a position is sent at all. The coloured text needs both
  // flags; with either one off the plain text goes out, as the next two lines show.
  EXPECT_EQ(pos + kLightCyanOnBlack + "Hello", ModemString(plain, kYes16, kYes16, 5, 10, false));
  EXPECT_EQ("Hello", ModemString(plain, kNo16, kYes16, 5, 10, false));
  EXPECT_EQ(pos + "Hello", ModemString(plain, kYes16, kNo16, 5, 10, false));
  // The bell comes after the text and does not depend on ANSI.
  EXPECT_EQ("Hello\a", ModemString(plain, kNo16, kYes16, 5, 10, true));

  Rendering pair = RenderText("a@b@c", 11, 0, false, kYes16, false);
  EXPECT_EQ("abc", ModemString(pair, kNo16, kYes16, 5, 10, false));
  EXPECT_EQ(pos + "abc", ModemString(pair, kYes16, kNo16, 5, 10, false));

  // A lone marker is ordinary text and has to survive in the plain form.
  Rendering single = RenderText("total: 5}", 7, 0, false, kNo16, false);
  EXPECT_EQ("total: 5}", ModemString(single, kNo16, kNo16, 1, 1, false));
}

TEST(ShowFileLines, AnsiLineTests) {
  struct Case {
    const char* name;
    std::string line;
    bool ansi, ends;
  };
  const std::string e = kEsc;
  // The edges are exact: after "abcd" the Esc is character 5 and counts, after "abcde" it is 6 and
  // does not. ESC [1;31m is seven characters long, so its Esc is just inside the last seven, and
  // one more "x" pushes it out. In a line of three characters both ranges cover the whole line.
  const Case kCases[] = {
      {"plain", "Just some words in a line", false, false},
      {"empty", "", false, false},
      {"screen clear at the start", e + "[2J" + "Welcome to the magazine of the month", true, false},
      {"esc at the fifth character", "abcd" + e + "[0m and a long tail", true, false},
      {"esc at the sixth character", "abcde" + e + "[0m and a long tail", false, false},
      {"reset at the end", "Some coloured words" + e + "[0m", true, true},
      {"esc seventh from the end", "Some words and then" + e + "[1;31m", true, true},
      {"esc eighth from the end", "Some words and then" + e + "[1;31mx", false, false},
      {"short line", "ab" + e, true, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.ansi, IsAnsiLine(c.line)) << c.name;
    EXPECT_EQ(c.ends, EndsInAnsi(c.line)) << c.name;
  }
}

}  // namespace
}  // namespace folvane
