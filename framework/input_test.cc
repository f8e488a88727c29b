/*
 * Drives ReadInput with a scripted caller, keyboard and clock, and compares the text, the cursor
 * and the exact bytes sent. WrapTail and InputDeadline are tested first on their own. An echoed
 * character is expected as a cursor move, a colour and the character, so the wanted output is
 * joined from Echo pieces. Several tests read more than one input from the same door, where the
 * cursor and the unread bytes carry over to the next call.
 */
#include "framework/input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/events.h"
#include "framework/testing/door_fixture.h"

namespace folvane {
namespace {

const std::string kEscape = "\x1b";
const std::string kCrLf = "\r\n";
const std::string kErase = "\b \b";
const std::string kLightGreenOnBlack = kEscape + "[1;32;40m";
const std::string kCyanOnBlack = kEscape + "[0;36;40m";
// Rows and columns count from 1, as in the session's cursor.
std::string At(int row, int column) { return kEscape + "[" + std::to_string(row) + ";" + std::to_string(column) + "f"; }
// What the modem gets for one echoed character in light green.
std::string Echo(int row, int column, std::string_view text) {
  return At(row, column) + kLightGreenOnBlack + std::string(text);
}

// Colour 10 is 8 + 2: the 8 becomes the bold "1" and the 2 becomes "32" in kLightGreenOnBlack.
constexpr int16_t kGreen = 10;

TEST(InputRules, WrapTail) {
  EXPECT_EQ(std::nullopt, WrapTail("nospaceshere"));
  EXPECT_EQ(5u, WrapTail("see you later").value());
  EXPECT_EQ(0u, WrapTail("ends in a blank ").value());
  // A blank at index 0 counts too: 4 - 0 - 1 = 3.
  EXPECT_EQ(3u, WrapTail(" abc").value());
}

TEST(InputRules, DeadlineOnTheTimeOfDay) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(inf, InputDeadline(100, 36000, 36000, 0)) << "no limit";
  EXPECT_NEAR(400.01, InputDeadline(100, 36000, 36000, 300), 1e-9);
  EXPECT_NEAR(400.01, InputDeadline(100, 36000, 36000, -300), 1e-9) << "the sign does not matter";
  // 100 of the 300 seconds are gone, so 200 remain: 200 + 200 and the small margin.
  EXPECT_NEAR(400.01, InputDeadline(200, 36100, 36000, 300), 1e-9) << "measured from the start";
  // The time of day, 100, lies before the start, 86300, which is how a passed midnight is
  // recognised.
  EXPECT_EQ(inf, InputDeadline(500, 100, 86300, 300)) << "past midnight the limit is never reached";
}

// gtest builds a new object for each test, so f starts fresh every time; tests that loop over
// cases build their own g.
class Input : public ::testing::Test {
 protected:
  DoorFixture f;
};

TEST_F(Input, MaxLengthAndEnter) {
  f.UseRemoteSession();
  // One character is below the limit of 2, so here it is the Enter that ends the input.
  f.serial.CallerSends("1\r");
  ReadInput(f.door, 2, 300, kGreen, 0);
  EXPECT_EQ("1", f.s.InputText);
  EXPECT_EQ(Echo(1, 1, "1") + kCrLf, f.serial.Sent());
  EXPECT_EQ(2, f.s.CursorRow);

  f.serial.ClearSent();
  f.serial.CallerSends("10\r");
  ReadInput(f.door, 2, 300, kGreen, 0);
  EXPECT_EQ("10", f.s.InputText) << "the length limit ends the input without Enter";
  // The second input starts on row 2 because the first one ended with a line break.
  EXPECT_EQ(Echo(2, 1, "1") + Echo(2, 2, "0") + kCrLf, f.serial.Sent());
  EXPECT_EQ('\r', f.serial.ComReadChar()) << "the Enter after it is left for the next input";
}

TEST_F(Input, NoNewlineAfterInputIsOneShot) {
  f.UseRemoteSession();
  f.s.NoNewlineAfterInput = kOn1;
  // No Enter is needed: one character reaches the limit of 1, and that end uses up the flag too.
  f.serial.CallerSends("x");
  ReadInput(f.door, 1, 0, kGreen, 0);
  EXPECT_EQ("x", f.s.InputText);
  EXPECT_EQ(Echo(1, 1, "x"), f.serial.Sent()) << "no line break";
  EXPECT_EQ(kOff1, f.s.NoNewlineAfterInput);

  f.s.NoNewlineAfterInput = kOn1;
  f.keyboard.Type("\r");
  ReadInput(f.door, 1, 0, kGreen, 0);
  EXPECT_EQ("", f.s.InputText) << "Enter answers with an empty text";
  EXPECT_EQ(kOff1, f.s.NoNewlineAfterInput);
  // Still the first row, since both inputs ended without a line break.
  EXPECT_EQ(1, f.s.CursorRow);
}

TEST_F(Input, BackspaceFromTheModem) {
  f.UseRemoteSession();
  // The first backspace finds no text and sends nothing. The second removes the b, so c is echoed
  // on column 2 again.
  f.serial.CallerSends("\bab\bc\r");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("ac", f.s.InputText);
  EXPECT_EQ(Echo(1, 1, "a") + Echo(1, 2, "b") + kErase + Echo(1, 2, "c") + kCrLf, f.serial.Sent())
      << "a backspace on an empty input is ignored; the next echo goes where the erased one was";
  EXPECT_EQ("ac", f.screen.RowText(1).substr(0, 2));
}

TEST_F(Input, BackspaceFromTheLocalKeyboard) {
  f.UseLocalSession();
  f.keyboard.Type("ab\b\r");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("a", f.s.InputText);
  EXPECT_EQ('a', f.screen.Char(1, 1));
  EXPECT_EQ(' ', f.screen.Char(1, 2)) << "the erased character is blanked locally";
}

// The accepted range runs from 31 to 127 with both ends included, so the cases stand on each side
// of its edges.
TEST_F(Input, ReceivedCharacterRanges) {
  struct Case {
    const char* name;
    char ch;
    bool accepted;
  };
  const Case kCases[] = {
      {"control 1", '\x01', false}, {"tab", '\t', false},          {"Esc", '\x1b', false},
      {"31", '\x1f', true},         {"blank", ' ', true},          {"tilde", '~', true},
      {"127", '\x7f', true},        {"128", '\x80', false},        {"255", '\xff', false},
  };
  for (const auto& c : kCases) {
    DoorFixture g;
    g.UseRemoteSession();
    // The Enter ends the input even when the character before it is refused; the text is then
    // empty and only the line break is sent.
    g.serial.CallerSends(std::string(1, c.ch) + "\r");
    ReadInput(g.door, 0, 0, kGreen, 0);
    EXPECT_EQ(c.accepted ? std::string(1, c.ch) : "", g.s.InputText) << c.name;
    EXPECT_EQ((c.accepted ? Echo(1, 1, std::string(1, c.ch)) : "") + kCrLf, g.serial.Sent()) << c.name;
  }
}

// Accept marks each echo as raw, so characters that would set off a coloured part in ordinary text
// are shown as typed.
TEST_F(Input, MarkersTypedByTheCallerAreEchoedLiterally) {
  f.UseRemoteSession();
  f.serial.CallerSends("@x@\r");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("@x@", f.s.InputText);
  EXPECT_EQ(Echo(1, 1, "@") + Echo(1, 2, "x") + Echo(1, 3, "@") + kCrLf, f.serial.Sent());
  EXPECT_EQ("@x@", f.screen.RowText(1).substr(0, 3));
}

TEST_F(Input, EscEndsTheInputOnlyInAChat) {
  f.UseLocalSession();
  f.keyboard.Press(CharKey(folvane::kEsc));
  f.keyboard.Type("a\r");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("a", f.s.InputText) << "ignored outside a chat";

  f.s.ChatActive = kOn1;
  const int row = f.s.CursorRow;
  f.keyboard.Type("b");
  f.keyboard.Press(CharKey(folvane::kEsc));
  f.keyboard.Type("c");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("\x1b", f.s.InputText) << "the text typed before is replaced";
  EXPECT_EQ(row, f.s.CursorRow) << "no line break";
  // Only the b was echoed, on column 1; the Esc itself moves nothing, and the c after it is not
  // part of this input.
  EXPECT_EQ(2, f.s.CursorColumn);
}

TEST_F(Input, TimeLimitGivesMinusOne) {
  for (int16_t limit : {300, -300}) {
    DoorFixture g;
    g.UseLocalSession();
    // Longer than the 300 seconds of the input, so the idle watchdog does not end the session
    // first.
    g.s.IdleLimit = 600;
    g.s.CursorRow = 7;
    g.s.CursorColumn = 12;
    const double start = g.clock.Monotonic();
    ReadInput(g.door, 2, limit, 3, 0);
    EXPECT_EQ("-1", g.s.InputText) << limit;
    // The limit is passed only when more than 300 seconds have gone by, hence strictly greater.
    EXPECT_GT(g.clock.Monotonic() - start, 300.0) << limit;
    EXPECT_LT(g.clock.Monotonic() - start, 301.0) << limit;
    EXPECT_EQ(7, g.s.CursorRow) << "no line break";
    EXPECT_EQ(12, g.s.CursorColumn);
    EXPECT_LT(g.clock.Waits(), 10) << "the wait does not spin";
  }
}

TEST_F(Input, TimeLimitIsNotReachedAcrossMidnight) {
  // The input starts at second 86280 of the day and the key comes at 280, so the elapsed time is
  // negative and stays below the limit.
  DoorFixture g(DateTime{2026, 12, 22, 23, 58, 0});
  g.UseLocalSession();
  // High enough that 400 seconds without a key do not end the session.
  g.s.IdleLimit = 30000;
  g.keyboard.Type("x\r", 400);  // 00:04:40, well past the 300 seconds
  ReadInput(g.door, 2, 300, 3, 0);
  EXPECT_EQ("x", g.s.InputText);
  EXPECT_LT(g.clock.Waits(), 10);
}

TEST_F(Input, WaitingDoesNotSpin) {
  f.UseRemoteSession();
  StartTicks(f.door);
  // One second before the limit, so the wait runs almost its full length, with ticks at 30, 60 and
  // so on up to 270 waking it.
  f.serial.CallerSends("7\r", 299);
  ReadInput(f.door, 2, 300, kGreen, 0);
  EXPECT_EQ("7", f.s.InputText);
  // One wake-up per tick and a few around the two port refreshes, nothing more.
  EXPECT_LT(f.clock.Waits(), 40);
}

TEST_F(Input, WordWrapCarriesTheLastWordToTheNextLine) {
  f.UseRemoteSession();
  // The 13 characters of "see you later" fill columns 67 to 79 and leave the cursor on 80, where
  // the wrap is tried.
  f.s.CursorColumn = 67;
  f.serial.CallerSends("see you later!");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("see you later", f.s.InputText) << "the whole line, wrapped word included";

  std::string want;
  const std::string typed = "see you later";
  for (size_t i = 0; i < typed.size(); ++i) want += Echo(1, 67 + static_cast<int>(i), typed.substr(i, 1));
  // Five blanks from column 75 wipe "later", which is then written again at the start of row 2.
  want += Echo(1, 75, "     ") + kCrLf + Echo(2, 1, "later");
  EXPECT_EQ(want, f.serial.Sent());
  EXPECT_EQ(2, f.s.CursorRow);
  EXPECT_EQ(6, f.s.CursorColumn);
  EXPECT_EQ("see you      ", f.screen.RowText(1).substr(66, 13));
  EXPECT_EQ("later", f.screen.RowText(2).substr(0, 5));
  EXPECT_EQ(AttrFor(kGreen, 0), f.screen.Attr(1, 75)) << "a caller's wrap wipes in the echo colour";
  EXPECT_EQ('!', f.serial.ComReadChar()) << "the input returned at the wrap";
}

TEST_F(Input, WordWrapFromTheLocalKeyboardWipesInLightCyan) {
  f.UseLocalSession();
  f.s.CursorColumn = 67;
  // No Enter here either: the wrap itself ends the input.
  f.keyboard.Type("see you later");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("see you later", f.s.InputText);
  EXPECT_EQ(AttrFor(11, 0), f.screen.Attr(1, 75));
  EXPECT_EQ(' ', f.screen.Char(1, 79));
  EXPECT_EQ(AttrFor(kGreen, 0), f.screen.Attr(2, 1));
}

TEST_F(Input, BlankAsTheWrappingCharacter) {
  f.UseRemoteSession();
  // The letters fill columns 71 to 78 and the blank falls on 79, so the cursor reaches 80 with a
  // tail of 0.
  f.s.CursorColumn = 71;
  f.serial.CallerSends("abcdefgh x");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("abcdefgh ", f.s.InputText) << "the last blank stays in the line";
  EXPECT_EQ(2, f.s.CursorRow);
  EXPECT_EQ(1, f.s.CursorColumn);
  // Both writes of the wrap still happen with an empty text: the caller gets the cursor move and
  // the colour, but no characters.
  const std::string tail = Echo(1, 80, "") + kCrLf + Echo(2, 1, "");
  EXPECT_TRUE(f.serial.Sent().ends_with(Echo(1, 79, " ") + tail)) << "nothing is wiped";
  EXPECT_EQ("abcdefgh", f.screen.RowText(1).substr(70, 8));
}

TEST_F(Input, NoBlankMeansNoWrapAtColumn80) {
  f.UseRemoteSession();
  f.s.CursorColumn = 70;
  f.serial.CallerSends("abcdefghijklm\r");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("abcdefghijklm", f.s.InputText);
  std::string want;
  // The cursor stops at 80, so k, l and m are all echoed on that column.
  for (int i = 0; i < 13; ++i) want += Echo(1, std::min(70 + i, 80), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(want + kCrLf, f.serial.Sent()) << "j on column 79, then every letter on column 80";
  EXPECT_EQ('j', f.screen.Char(1, 79));
  EXPECT_EQ('m', f.screen.Char(1, 80));
  EXPECT_EQ(std::string(80, ' '), f.screen.RowText(3)) << "no wrap on the local screen either";
}

TEST_F(Input, ArrowKeysAdjustTimeAndLevel) {
  f.UseLocalSession();
  f.s.TimeAllowed = 60;
  f.s.SecurityLevel = 20;
  f.keyboard.Press(ExtKey(kScanUp));
  f.keyboard.Type("\r");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ(-5, f.s.TimeAdjust);
  // 60 allowed minus an adjustment of -5 makes 65.
  EXPECT_EQ(65, f.s.MinutesLeft) << "the bar was redrawn with five more minutes";
  EXPECT_EQ(" 65", f.screen.RowText(25).substr(70, 3));

  f.keyboard.Type("a");
  // Two Downs take the adjustment from -5 to 5; one Left and two Rights take the level from 20 to
  // 21.
  for (uint8_t scan : {kScanDown, kScanDown, kScanLeft, kScanRight, kScanRight, kScanF1, kScanEnd})
    f.keyboard.Press(ExtKey(scan));
  f.keyboard.Type("b\r");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ("ab", f.s.InputText) << "the input goes on; other extended keys are ignored";
  EXPECT_EQ(5, f.s.TimeAdjust);
  EXPECT_EQ(21, f.s.SecurityLevel);
  EXPECT_EQ(55, f.s.MinutesLeft);

  f.keyboard.Press(ExtKey(kScanHome));
  f.keyboard.Type("\r");
  ReadInput(f.door, 0, 0, kGreen, 0);
  EXPECT_EQ(kOn1, f.s.HelpShown) << "Home shows the key help";
}

TEST_F(Input, CarrierLossEndsTheSession) {
  f.UseRemoteSession();
  f.s.DropFilePath = f.Path("DOOR.SYS");  // so the write-back at the exit succeeds
  f.serial.DropCarrierAt(10);
  bool ended = f.Run([](Door& d) { ReadInput(d, 2, 300, kGreen, 0); });
  EXPECT_TRUE(ended);
  EXPECT_NE(std::string::npos, f.screen.RowText(10).find("Carrier lost")) << f.screen.RowText(10);
  // The loss at 10 seconds must cut the wait short, long before the limit of 300.
  EXPECT_LT(f.clock.Monotonic(), 11.0);
}

TEST_F(Input, KeyboardTimeoutEndsTheSession) {
  f.UseLocalSession();
  // Shorter than the input's own 300 seconds, so the idle watchdog is what ends the session.
  f.s.IdleLimit = 60;
  bool ended = f.Run([](Door& d) { ReadInput(d, 2, 300, kGreen, 0); });
  EXPECT_TRUE(ended);
  EXPECT_GT(f.clock.Monotonic(), 60.0);
  EXPECT_LT(f.clock.Monotonic(), 70.0);
  EXPECT_LT(f.clock.Waits(), 10);
}

}  // namespace
}  // namespace folvane
