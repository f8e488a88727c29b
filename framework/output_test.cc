/*
 * Drives the output functions through a DoorFixture, whose serial port, local screen and clock can
 * be scripted and read back. A test picks a remote or local session, makes its writes, then
 * compares the bytes sent to the modem, the cells of the local screen and the tracked cursor in
 * the session, since these three may rightly differ for one write. Sent bytes pile up over calls,
 * so a test with several steps clears them in between or expects the whole sum. The DetectAnsi
 * cases also run ReadInput afterwards, because a late cursor report shows its effect only there.
 */
#include "framework/output.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/input.h"
#include "framework/testing/door_fixture.h"

namespace folvane {
namespace {

// Readable names for what goes down the line.
const std::string kEsc = "\x1b";
const std::string kCrLf = "\r\n";
const std::string kReset = kEsc + "[0m";
const std::string kLightRedOnBlack = kEsc + "[1;31;40m";
// Blinking colours lead with 5 alone, where the steady bright ones lead with 1, so blinking and
// steady 12 differ only in that first number.
const std::string kBlinkBrightWhiteOnBlack = kEsc + "[5;37;40m";
const std::string kLightCyanOnBlack = kEsc + "[1;36;40m";
const std::string kBrightWhiteOnBlack = kEsc + "[1;37;40m";
const std::string kBlinkRedOnBlack = kEsc + "[5;31;40m";
const std::string kClearScreen = kEsc + "[2J";
const std::string kPositionQuery = kEsc + "[6n";
// The length varies with the digits: At(4, 1) has 6 characters and At(3, 32) has 7, which is why
// the prefix checks below cut at different lengths.
std::string At(int row, int column) { return kEsc + "[" + std::to_string(row) + ";" + std::to_string(column) + "f"; }

// GoogleTest builds this anew for each test, so no cursor, colour or sent byte carries over from
// one test to the next.
class Output : public ::testing::Test {
 protected:
  // Hello with Fore 11 at row 5, column 10, no line break.
  void WriteHello() { WriteText(f.door, "Hello", 11, 0, 0, 0, 5, 10, 0, 0, 0); }

  DoorFixture f;
};

TEST_F(Output, BlinkingPairOnBothScreens) {
  f.UseRemoteSession();
  WriteText(f.door, "Press <}ENTER}> to Continue", 12, 0, 1, 0, 23, 1, 0, 0, 0);

  // With a marker pair only the inner word blinks. The reset after ENTER is needed because a
  // colour sequence alone would leave blink on for the rest; the last reset is the one WriteText
  // sends after any blinking write.
  EXPECT_EQ(At(23, 1) + kLightRedOnBlack + "Press <" + kBlinkBrightWhiteOnBlack + "ENTER" + kReset + kLightRedOnBlack +
                "> to Continue" + kReset,
            f.serial.Sent());
  EXPECT_EQ("Press <ENTER> to Continue", f.screen.RowText(23).substr(0, 25));
  EXPECT_EQ(AttrFor(12, 0), f.screen.Attr(23, 1));
  EXPECT_EQ(AttrFor(12, 0), f.screen.Attr(23, 7)) << "<";
  // "Press <" fills columns 1 to 7, so ENTER stands in 8 to 12. Adding 16 to a foreground colour
  // means blink.
  for (int c = 8; c <= 12; ++c) EXPECT_EQ(AttrFor(15 + 16, 0), f.screen.Attr(23, c)) << "ENTER blinks, column " << c;
  EXPECT_EQ(AttrFor(12, 0), f.screen.Attr(23, 13)) << ">";
  EXPECT_EQ(AttrFor(12, 0), f.screen.Attr(23, 25));
  // The text has 27 characters with its two markers, so the column goes from 1 to 28 although only
  // 25 cells were filled.
  EXPECT_EQ(28, f.s.CursorColumn);
  EXPECT_EQ(23, f.s.CursorRow);
  EXPECT_EQ(AttrFor(15, 0), f.screen.CurrentAttr()) << "the console colour ends as 15 on 0";
}

TEST_F(Output, HelloOnTheThreeKindsOfTerminal) {
  f.UseRemoteSession();
  WriteHello();
  EXPECT_EQ(At(5, 10) + kLightCyanOnBlack + "Hello", f.serial.Sent()) << "ANSI colour terminal";
  EXPECT_EQ(15, f.s.CursorColumn);
  EXPECT_EQ("Hello", f.screen.RowText(5).substr(9, 5));
  EXPECT_EQ(AttrFor(11, 0), f.screen.Attr(5, 10));

  DoorFixture plain;
  plain.UseRemoteSession();
  plain.s.AnsiDetected = kNo16;
  WriteText(plain.door, "Hello", 11, 0, 0, 0, 5, 10, 0, 0, 0);
  EXPECT_EQ("Hello", plain.serial.Sent()) << "no ANSI: no position, no colour";
  EXPECT_EQ("Hello", plain.screen.RowText(5).substr(9, 5)) << "the local screen still places it";
  EXPECT_EQ(AttrFor(11, 0), plain.screen.Attr(5, 10));

  DoorFixture mono;
  mono.UseRemoteSession();
  mono.s.AnsiGraphics = kNo16;
  WriteText(mono.door, "Hello", 11, 0, 0, 0, 5, 10, 0, 0, 0);
  EXPECT_EQ(At(5, 10) + "Hello", mono.serial.Sent()) << "ANSI without colour: position only";
  EXPECT_EQ(AttrFor(15, 0), mono.screen.Attr(5, 10)) << "bright white locally";
}

TEST_F(Output, MarkerPairsLocally) {
  f.UseLocalSession();
  WriteText(f.door, "^a^ and @b@", 7, 0, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ("^a^ and b", f.screen.RowText(1).substr(0, 9)) << "the caret pair is shown literally";
  EXPECT_EQ(AttrFor(7, 0), f.screen.Attr(1, 1));
  EXPECT_EQ(AttrFor(11, 0), f.screen.Attr(1, 9));
  // "^a^ and @b@" has 11 characters, hence 1 + 11 = 12, while b itself is shown in column 9.
  EXPECT_EQ(12, f.s.CursorColumn) << "the full length, markers included, advances the column";

  // A star right before the opening marker is dropped as well and lowers the inner colour by 8:
  // the same marker gave 11 above and gives 3 here.
  WriteText(f.door, "x*@y@z", 7, 0, 0, 0, 2, 1, 0, 0, 0);
  EXPECT_EQ("xyz ", f.screen.RowText(2).substr(0, 4));
  EXPECT_EQ(AttrFor(7, 0), f.screen.Attr(2, 1));
  EXPECT_EQ(AttrFor(3, 0), f.screen.Attr(2, 2));
  EXPECT_EQ(AttrFor(7, 0), f.screen.Attr(2, 3));

  // A 30-character text with one pair: 28 shown, the column advances by 30.
  WriteText(f.door, "abcdefghij{klmnopqrst}uvwxyz12", 7, 0, 0, 0, 3, 1, 0, 0, 0);
  EXPECT_EQ(31, f.s.CursorColumn);
}

TEST_F(Output, SingleMarkerAndRawWritesGoOutUnchanged) {
  f.UseRemoteSession();
  f.s.AnsiDetected = kNo16;
  // A marker without a partner is ordinary text. Row and column 0 leave the cursor where it is.
  WriteText(f.door, "total: 5}", 7, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ("total: 5}", f.serial.Sent());

  f.serial.ClearSent();
  f.s.RawNextWrite = kOn1;
  WriteText(f.door, "@x@", 7, 0, 0, 0, 4, 1, 0, 0, 0);
  EXPECT_EQ("@x@", f.serial.Sent());
  EXPECT_EQ("@x@", f.screen.RowText(4).substr(0, 3));
  EXPECT_EQ(kOff1, f.s.RawNextWrite) << "one-shot";
  f.serial.ClearSent();
  WriteText(f.door, "@x@", 7, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ("x", f.serial.Sent()) << "the next write interprets markers again";
}

TEST_F(Output, BlinkWithoutMarkers) {
  f.UseRemoteSession();
  WriteText(f.door, "Alert", 12, 0, 1, 0, 2, 1, 0, 0, 0);
  EXPECT_EQ(At(2, 1) + kBlinkRedOnBlack + "Alert" + kReset, f.serial.Sent());
  // 28 is 12 + 16: without a pair the blink covers the whole text, and the check below shows the
  // same cell value as the blink bit on colour 12.
  EXPECT_EQ(AttrFor(28, 0), f.screen.Attr(2, 1));
  EXPECT_EQ(AttrFor(12, 0) | 0x80, f.screen.Attr(2, 5)) << "blink bit set on the local cell";
}

TEST_F(Output, BeepGoesToTheModemOnly) {
  f.UseRemoteSession();
  WriteText(f.door, "Hi", 7, 0, 0, 1, 1, 1, 0, 0, 0);
  ASSERT_FALSE(f.serial.Sent().empty());
  EXPECT_EQ('\a', f.serial.Sent().back());
  EXPECT_EQ(0, f.screen.Bells());
  EXPECT_EQ(3, f.s.CursorColumn) << "the bell takes no column";
}

TEST_F(Output, ClampingOfColoursRowsAndColumns) {
  f.UseRemoteSession();
  f.s.CursorColumn = 7;
  // Foreground 20 is held to 15, background 9 becomes 0 and row 40 becomes 23.
  WriteText(f.door, "x", 20, 9, 0, 0, 40, 0, 0, 0, 0);
  EXPECT_EQ(At(23, 7) + kBrightWhiteOnBlack + "x", f.serial.Sent()) << "column 0 keeps the current column";
  EXPECT_EQ(AttrFor(15, 0), f.screen.Attr(23, 7));
  f.serial.ClearSent();
  WriteText(f.door, "y", 7, 0, 0, 0, -4, 300, 0, 0, 0);
  EXPECT_EQ(At(1, 80), f.serial.Sent().substr(0, 7));
}

TEST_F(Output, Centring) {
  f.UseRemoteSession();
  // 15 characters leave 65 of the 80 columns free, half of that rounds down to 32, and the text
  // starts there. The full line below leaves nothing, and column 1 is the lowest allowed.
  WriteText(f.door, "fifteen chars!!", 7, 0, 0, 0, 3, 0, 0, 1, 0);
  EXPECT_EQ(At(3, 32), f.serial.Sent().substr(0, 7));
  EXPECT_EQ("fifteen chars!!", f.screen.RowText(3).substr(31, 15));
  f.serial.ClearSent();
  WriteText(f.door, std::string(80, '='), 7, 0, 0, 0, 4, 0, 0, 1, 0);
  EXPECT_EQ(At(4, 1), f.serial.Sent().substr(0, 6));
}

TEST_F(Output, CaseModes) {
  f.UseLocalSession();
  WriteText(f.door, "MiXed", 7, 0, 0, 0, 1, 1, 0, 0, 1);
  WriteText(f.door, "MiXed", 7, 0, 0, 0, 2, 1, 0, 0, -1);
  EXPECT_EQ("MIXED", f.screen.RowText(1).substr(0, 5));
  EXPECT_EQ("mixed", f.screen.RowText(2).substr(0, 5));
}

TEST_F(Output, LongTextWrapsButTheTrackedRowStays) {
  f.UseLocalSession();
  // From column 20 there is room for 61 characters, so 9 go on to row 6. The tracked column is 20
  // + 70 held to 80, and only line breaks move the tracked row.
  WriteText(f.door, std::string(70, 'a'), 7, 0, 0, 0, 5, 20, 0, 0, 0);
  EXPECT_EQ(5, f.s.CursorRow);
  EXPECT_EQ(80, f.s.CursorColumn);
  EXPECT_EQ(std::string(9, 'a'), f.screen.RowText(6).substr(0, 9)) << "the local screen wraps";
  EXPECT_EQ(std::string(61, 'a'), f.screen.RowText(5).substr(19));
}

TEST_F(Output, LocalModeSendsNothingAndDisplayOffDrawsNothing) {
  f.UseRemoteSession();
  f.s.LocalMode = kOn1;  // port open, but a local session never uses it
  WriteText(f.door, "quiet", 7, 0, 1, 1, 1, 1, 1, 0, 0);
  NewLines(f.door, 2);
  ClearScreen(f.door);
  EXPECT_EQ("", f.serial.Sent());

  DoorFixture dark;
  dark.UseRemoteSession();
  dark.s.LocalDisplay = kNo16;
  // With the display off the modem still gets everything and the cursor is still tracked, line
  // break included.
  WriteText(dark.door, "unseen", 7, 0, 0, 0, 1, 1, 1, 0, 0);
  EXPECT_EQ(std::string(80, ' '), dark.screen.RowText(1));
  EXPECT_EQ(At(1, 1) + kEsc + "[0;37;40m" + "unseen" + kCrLf, dark.serial.Sent());
  EXPECT_EQ(2, dark.s.CursorRow);
  EXPECT_EQ(1, dark.s.CursorColumn);
}

TEST_F(Output, NewLinesKeepTheRowAt23) {
  f.UseRemoteSession();
  f.s.CursorRow = 22;
  f.s.CursorColumn = 40;
  NewLines(f.door, 1);
  EXPECT_EQ(23, f.s.CursorRow);
  EXPECT_EQ(1, f.s.CursorColumn);
  EXPECT_EQ(kCrLf, f.serial.Sent());
  NewLines(f.door, 1);
  EXPECT_EQ(23, f.s.CursorRow);
  NewLines(f.door, 1);
  EXPECT_EQ(23, f.s.CursorRow);
  // The first call goes from 22 to 23 with one CR LF. The other two would each reach 24, so they
  // send a second one and return to 23: 1 + 2 + 2 = 5.
  EXPECT_EQ(kCrLf + kCrLf + kCrLf + kCrLf + kCrLf, f.serial.Sent()) << "one extra CR LF past row 23";

  f.serial.ClearSent();
  NewLines(f.door, 0);
  // Zero and negative counts never enter the loop, so they send nothing.
  NewLines(f.door, -3);
  EXPECT_EQ("", f.serial.Sent());
}

TEST_F(Output, NewLinesScrollTheLocalTextAreaOnly) {
  f.UseLocalSession();
  // Sets the view to rows 1 to 23 and draws the status rows that the last check reads.
  ClearScreen(f.door);
  WriteText(f.door, "second", 7, 0, 0, 0, 2, 1, 0, 0, 0);
  WriteText(f.door, "bottom", 7, 0, 0, 0, 23, 1, 1, 0, 0);
  EXPECT_EQ("second", f.screen.RowText(1).substr(0, 6));
  EXPECT_EQ("bottom", f.screen.RowText(22).substr(0, 6)) << "the text area scrolled by one";
  EXPECT_EQ(std::string(80, ' '), f.screen.RowText(23));
  EXPECT_EQ(AttrFor(0, 7), f.screen.Attr(24, 80)) << "the status rows do not scroll";
}

TEST_F(Output, ClearScreenOnBothSides) {
  f.UseRemoteSession();
  WriteText(f.door, "old text", 7, 0, 0, 0, 10, 30, 0, 0, 0);
  f.serial.ClearSent();
  ClearScreen(f.door);
  EXPECT_EQ(kBrightWhiteOnBlack + kClearScreen, f.serial.Sent());
  EXPECT_EQ(1, f.s.CursorRow);
  EXPECT_EQ(1, f.s.CursorColumn);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(std::string(80, ' '), f.screen.RowText(r)) << r;
  EXPECT_EQ(AttrFor(7, 0), f.screen.Attr(10, 30));
  for (int r : {24, 25}) {
    EXPECT_EQ(AttrFor(0, 7), f.screen.Attr(r, 80)) << "status row " << r;
    EXPECT_EQ(' ', f.screen.Char(r, 80));
  }
  EXPECT_EQ(1, f.screen.ViewTop());
  EXPECT_EQ(23, f.screen.ViewBottom());
  EXPECT_EQ(1, f.screen.Row());
  EXPECT_EQ(1, f.screen.Column());
  EXPECT_TRUE(f.screen.CursorVisible());

  DoorFixture plain;
  plain.UseRemoteSession();
  plain.s.AnsiDetected = kNo16;
  ClearScreen(plain.door);
  EXPECT_EQ(kBrightWhiteOnBlack + "\x0c", plain.serial.Sent()) << "a form feed without ANSI";
}

TEST_F(Output, ClearScreenKeepsTheTimeCurrentWithTheDisplayOff) {
  f.UseLocalSession();
  f.s.LocalDisplay = kNo16;
  f.s.TimeAllowed = 60;
  // Starts at a wrong value on purpose, so that 55 (60 allowed less 5 used) can only come from the
  // update inside ClearScreen.
  f.s.MinutesLeft = 0;
  f.clock.Advance(5 * 60);
  ClearScreen(f.door);
  EXPECT_EQ(55, f.s.MinutesLeft);
  EXPECT_EQ(std::string(80, ' '), f.screen.RowText(24)) << "nothing drawn";
  EXPECT_EQ(AttrFor(7, 0), f.screen.Attr(24, 1));
}

// The check, then the menu's input: what the terminal said, and when, against
// the outcome, how long the check took and what the caller's typing became.
TEST(DetectAnsi, EndsWhenTheReportIsWholeAndNeverTypesALateOne) {
  // About 1.978 seconds, the length of two pause units. A flat 2 would miss it by more than the
  // 0.02 allowed below.
  constexpr double kPause = 2 * 18 / 18.2;
  // Bytes that reach the port a number of seconds after the check starts.
  struct Arrival {
    std::string bytes;
    double at;
  };
  struct Case {
    const char* name;
    bool answers;  // the fake terminal answers the query at once
    std::vector<Arrival> caller;
    int16_t detected;
    double seconds;
    std::string typed;  // InputText of the next ReadInput ("5\r" follows)
  };
  // A report that is whole ends the check at once, and what waits behind it is flushed. Otherwise
  // the full pause runs, and a "[" seen by then decides. Bytes after the pause meet the filter in
  // ReadInput: a report, or the rest of one begun earlier, vanishes, while an arrow key's "[A"
  // turns out not to be a report and is handed on as typing.
  const std::vector<Case> cases = {
      {"answered at once", true, {}, kYes16, 0, "5"},
      {"answered in two pieces", false, {{kEsc + "[2", 0.01}, {"4;80R", 0.5}}, kYes16, 0.5, "5"},
      {"keys behind the report are discarded", false, {{kEsc + "[2;1R" + "xy", 0.2}}, kYes16, 0.2, "5"},
      {"silent terminal", false, {}, kNo16, kPause, "5"},
      {"no bracket", false, {{"xyz", 1.0}}, kNo16, kPause, "5"},
      {"late report", false, {{kEsc + "[1;1R", 3.0}}, kNo16, kPause, "5"},
      {"half a report by the end counts, its rest comes later", false, {{kEsc + "[24", 1.0}, {";80R", 2.5}},
       kYes16, kPause, "5"},
      {"an arrow key later is still typing", false, {{kEsc + "[A", 3.0}}, kNo16, kPause, "[A5"},
      {"the rest of a report right at the end", false, {{kEsc + "[24", 1.0}, {";80R", kPause}}, kYes16, kPause, "5"},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.UseRemoteSession();
    // DetectAnsi sets yes but never no, so the negative cases depend on this starting value.
    f.s.AnsiDetected = kNo16;
    f.serial.CallerSends("junk");  // stale bytes are flushed first
    f.serial.AnswerAnsiProbe(c.answers);
    const double start = f.clock.Monotonic();
    for (const Arrival& a : c.caller) f.serial.CallerSends(a.bytes, start + a.at);
    DetectAnsi(f.door);
    EXPECT_EQ(c.detected, f.s.AnsiDetected) << c.name;
    EXPECT_NEAR(c.seconds, f.clock.Monotonic() - start, 0.02) << c.name;
    // Second 4 lies after the latest arrival, at 3.0, so the 5 is typed behind whatever came late,
    // and the carriage return ends the input.
    f.serial.CallerSends("5\r", start + 4);
    // It must be the same door, since door.cursor_reports keeps a half-read report from the check
    // until its rest comes.
    ReadInput(f.door, 5, 300, 7, 0);
    EXPECT_EQ(c.typed, f.s.InputText) << c.name;
  }
}

TEST(DetectAnsi, LocalSessionIsAnsiWithoutAsking) {
  DoorFixture local;
  local.UseLocalSession();
  local.s.AnsiDetected = kNo16;
  DetectAnsi(local.door);
  EXPECT_EQ(kYes16, local.s.AnsiDetected);
  // The local branch returns before the flush and the query, so the port is not touched at all.
  EXPECT_TRUE(local.serial.Log().empty());
}

}  // namespace
}  // namespace folvane
