/*
 * Runs the one-key prompts and the paged file display on a door fixture and compares the bytes
 * sent to the modem with strings built from the expected sequences. Files and keys are set up
 * before the call, because each prompt reads one key while it runs. Tests also look at the local
 * screen, the tracked cursor and InputText, since a prompt must leave all of them in a known
 * state. TerminalRow replays sent bytes through the console emulation where the layout at the
 * caller's end matters.
 */
#include "framework/prompts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/events.h"
#include "framework/output.h"
#include "framework/testing/door_fixture.h"
#include "platform/ansi_console.h"

namespace folvane {
namespace {

const std::string kEscape = "\x1b";
const std::string kCrLf = "\r\n";
const std::string kReset = kEscape + "[0m";
const std::string kLightRedOnBlack = kEscape + "[1;31;40m";
const std::string kLightGreenOnBlack = kEscape + "[1;32;40m";
const std::string kBlinkBrightWhiteOnBlack = kEscape + "[5;37;40m";
const std::string kBrightWhiteOnBlack = kEscape + "[1;37;40m";
// Holds the colour that ClearScreen sends first as well as the clear itself, so one match stands
// for one ClearScreen call on an ANSI terminal.
const std::string kClearScreen = kBrightWhiteOnBlack + kEscape + "[2J";
std::string At(int row, int column) { return kEscape + "[" + std::to_string(row) + ";" + std::to_string(column) + "f"; }
std::string Blanks(size_t n) { return std::string(n, ' '); }
// A plain file line as ShowFile sends it to an ANSI colour terminal.
std::string PlainLine(int row, std::string_view text) { return At(row, 1) + kBrightWhiteOnBlack + std::string(text) + kCrLf; }

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

std::string NumberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
  return DosLines(lines);
}

// What an ANSI terminal shows on a row after these bytes.
std::string TerminalRow(std::string_view bytes, int row) {
  LocalScreen screen;
  AnsiConsole console(screen);
  console.Feed(bytes);
  return screen.RowText(row);
}

class Prompts : public ::testing::Test {
 protected:
  DoorFixture f;
};

TEST_F(Prompts, PressEnterOnAnAnsiTerminal) {
  f.UseRemoteSession();
  // NewLines moves the cursor to row 6, column 1 before the prompt saves it, so those are the
  // values given back, not the ones set here.
  f.s.CursorRow = 5;
  f.serial.CallerSends("x");
  PressEnter(f.door);

  const std::string prompt = At(23, 1) + kLightRedOnBlack + Blanks(27) + "Press <" + kBlinkBrightWhiteOnBlack + "ENTER" +
                             kReset + kLightRedOnBlack + "> to Continue" + kReset;
  // Tracking counts the markers: 27 blanks and 27 characters take the column from 1 to 55, though
  // the visible text ends at 52. The wipe must be 55 blanks long to remove the echoed key too, so
  // a new prompt text means a new wipe length.
  const std::string echo = At(23, 55) + kLightGreenOnBlack + "x";
  const std::string wipe = At(23, 1) + kLightRedOnBlack + Blanks(55);
  EXPECT_EQ(kCrLf + prompt + echo + wipe, f.serial.Sent())
      << "the key is echoed at column 55 and the 55 blanks reach exactly that column";
  EXPECT_EQ("x", f.s.InputText);
  EXPECT_EQ(6, f.s.CursorRow) << "the cursor is given back";
  EXPECT_EQ(1, f.s.CursorColumn);
  EXPECT_EQ(Blanks(80), f.screen.RowText(23)) << "the prompt line is wiped locally";
  EXPECT_EQ(Blanks(52 - 25) + "Press <ENTER> to Continue", TerminalRow(kCrLf + prompt, 23).substr(0, 52));
  EXPECT_EQ(kOff1, f.s.NoNewlineAfterInput);
}

TEST_F(Prompts, PressEnterOnAPlainTerminal) {
  f.UseRemoteSession();
  f.s.AnsiDetected = kNo16;
  f.s.CursorRow = 5;
  f.serial.CallerSends("\r");
  PressEnter(f.door);
  EXPECT_EQ(kCrLf + Blanks(27) + "Press <ENTER> to Continue" + kCrLf, f.serial.Sent());
  EXPECT_EQ("", f.s.InputText) << "Enter answers with an empty text";
  EXPECT_EQ(Blanks(27) + "Press <ENTER> to Continue", f.screen.RowText(6).substr(0, 52)) << "the prompt stays";
  EXPECT_EQ(7, f.s.CursorRow);
}

TEST_F(Prompts, PlainPromptEchoesTheKeyOnTheNextLine) {
  f.UseRemoteSession();
  f.s.AnsiDetected = kNo16;
  f.s.CursorRow = 5;
  f.serial.CallerSends("q");
  ContinueOrExit(f.door);
  EXPECT_EQ(kCrLf + Blanks(20) + "Press <ENTER> to Continue or <E> to Exit" + kCrLf + "q", f.serial.Sent());
  EXPECT_EQ('q', f.screen.Char(7, 1));
  EXPECT_EQ("q", f.s.InputText);
}

TEST_F(Prompts, ContinueOrExitOnAnAnsiTerminal) {
  f.UseRemoteSession();
  f.s.CursorRow = 9;
  f.s.CursorColumn = 4;
  f.keyboard.Type("e");
  ContinueOrExit(f.door);

  const std::string first = At(23, 1) + kLightRedOnBlack + Blanks(20) + "Press <" + kBlinkBrightWhiteOnBlack + "ENTER" +
                            kReset + kLightRedOnBlack + "> to Continue or" + kReset;
  // The first part takes the column from 1 to 51 with 20 blanks and 30 characters. Its two markers
  // are not shown, which leaves columns 49 and 50 blank. The 13 characters here then put the echo
  // at 64.
  const std::string second = At(23, 51) + kLightRedOnBlack + "<" + kBlinkBrightWhiteOnBlack + "E" + kReset +
                             kLightRedOnBlack + "> to Exit" + kReset;
  const std::string echo = At(23, 64) + kLightGreenOnBlack + "e";
  // The wipe is centred: (80 - 65) / 2 rounds down to 7, so it covers columns 7 to 71, which takes
  // in the prompt from column 21 and the echo at 64.
  const std::string wipe = At(23, 7) + kLightRedOnBlack + Blanks(65);
  EXPECT_EQ(kCrLf + first + second + echo + wipe, f.serial.Sent());
  EXPECT_EQ(Blanks(20) + "Press <ENTER> to Continue or  <E> to Exit  e",
            TerminalRow(kCrLf + first + second + echo, 23).substr(0, 64))
      << "two blanks between or and <E>";
  EXPECT_EQ("e", f.s.InputText);
  EXPECT_EQ(10, f.s.CursorRow);
  EXPECT_EQ(1, f.s.CursorColumn);
  EXPECT_EQ(Blanks(80), f.screen.RowText(23));
}

// SetUp prepares f alone; a further DoorFixture made inside a test has to choose its session
// itself.
class ShowFileTest : public ::testing::Test {
 protected:
  void SetUp() override { f.UseRemoteSession(); }
  DoorFixture f;
};

TEST_F(ShowFileTest, PagingAround21Lines) {
  // 20 lines: no prompt.
  f.Write("TWENTY", NumberedLines(20));
  // The line count starts at 1 and the prompt needs more than 21: 20 lines bring it to 21, while
  // one more would bring it to 22.
  ShowFile(f.door, "TWENTY", 0);
  EXPECT_EQ(0u, Count(f.serial.Sent(), "to Exit"));
  EXPECT_EQ(1u, Count(f.serial.Sent(), kClearScreen));
  EXPECT_EQ("line 20", f.screen.RowText(20).substr(0, 7));
  EXPECT_EQ(21, f.s.CursorRow);

  // 21 lines, one of them longer than 80 columns: it still counts once; the
  // prompt follows line 21 and the display ends on a cleared screen.
  DoorFixture g;
  g.UseRemoteSession();
  std::string file = NumberedLines(21);
  file.insert(file.find("line 6"), std::string(120, '=') + kCrLf);
  file.erase(file.find("line 21"));
  g.Write("TWENTYONE", file);
  g.serial.CallerSends("x");
  ShowFile(g.door, "TWENTYONE", 0);
  EXPECT_EQ(1u, Count(g.serial.Sent(), "to Exit"));
  EXPECT_EQ(2u, Count(g.serial.Sent(), kClearScreen));
  EXPECT_NE(std::string::npos, g.serial.Sent().find("line 20" + kCrLf + kCrLf + At(23, 1)))
      << "the prompt comes right after the 21st line";
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(Blanks(80), g.screen.RowText(r)) << r;
  EXPECT_EQ("x", g.s.InputText);

  // 22 lines: line 22 alone on a cleared screen.
  DoorFixture h;
  h.UseRemoteSession();
  h.Write("TWENTYTWO", NumberedLines(22));
  h.serial.CallerSends("x");
  ShowFile(h.door, "TWENTYTWO", 0);
  EXPECT_EQ(1u, Count(h.serial.Sent(), "to Exit"));
  EXPECT_TRUE(h.serial.Sent().ends_with(kClearScreen + PlainLine(1, "line 22")));
  EXPECT_EQ("line 22", h.screen.RowText(1).substr(0, 7));
  EXPECT_EQ(Blanks(80), h.screen.RowText(2));
}

TEST_F(ShowFileTest, ExitAnswerStopsTheDisplay) {
  for (const char* answer : {"e", "E"}) {
    DoorFixture g;
    g.UseRemoteSession();
    g.Write("LONG", NumberedLines(60));
    g.serial.CallerSends(answer);
    ShowFile(g.door, "LONG", 0);
    EXPECT_EQ(answer, g.s.InputText);
    EXPECT_EQ(1u, Count(g.serial.Sent(), "to Exit")) << answer;
    EXPECT_EQ(std::string::npos, g.serial.Sent().find("line 22")) << answer;
    EXPECT_EQ(1u, Count(g.serial.Sent(), kClearScreen)) << "no clear after the exit answer: " << answer;
  }
}

TEST_F(ShowFileTest, TwoPagesAndAClosingPrompt) {
  f.Write("ISSUE", NumberedLines(45));
  // Pages of 21, 21 and 3 lines need two continue prompts, answered by the two blanks; the Enter
  // is for the closing PressEnter and leaves InputText empty.
  f.serial.CallerSends("  \r");
  ShowFile(f.door, "  ISSUE ", 1);  // blanks around the name are ignored
  EXPECT_EQ(2u, Count(f.serial.Sent(), "to Exit"));
  // The reset directly after Continue tells the prompts apart, because ContinueOrExit has another
  // word before its reset.
  EXPECT_EQ(1u, Count(f.serial.Sent(), "> to Continue" + kReset)) << "PressEnter at the end";
  EXPECT_EQ(3u, Count(f.serial.Sent(), kClearScreen));
  EXPECT_EQ("line 43", f.screen.RowText(1).substr(0, 7));
  EXPECT_EQ("line 45", f.screen.RowText(3).substr(0, 7));
  EXPECT_EQ("", f.s.InputText);
}

TEST_F(ShowFileTest, ColourMarkersInAPlainLine) {
  f.Write("MARKED", "Now in {Issue 3{ of the magazine\r\n");
  ShowFile(f.door, "MARKED", 0);
  EXPECT_EQ("Now in Issue 3 of the magazine", f.screen.RowText(1).substr(0, 30));
  EXPECT_EQ(AttrFor(15, 0), f.screen.Attr(1, 1));
  EXPECT_EQ(AttrFor(14, 0), f.screen.Attr(1, 8));
  EXPECT_EQ(AttrFor(14, 0), f.screen.Attr(1, 14));
  EXPECT_EQ(AttrFor(15, 0), f.screen.Attr(1, 16));
}

TEST_F(ShowFileTest, AnsiLinesGoOutRaw) {
  const std::string screenLine = kEscape + "[2J" + kEscape + "[1;33mWelcome to the magazine of the month";
  // The sequence stands at the end, yet this is an ANSI line: a line that fits in one piece is
  // judged whole, not by its first 5 characters.
  const std::string placed = "Coloured words" + kEscape + "[0m";
  f.Write("ANSI", screenLine + kCrLf + "after" + kCrLf + placed + kCrLf);
  ShowFile(f.door, "ANSI", 0);
  EXPECT_EQ(kClearScreen + screenLine + '\0' + kCrLf + PlainLine(2, "after") + placed + '\0', f.serial.Sent())
      << "a trailing NUL each; CR LF only after the line that does not end in a sequence";
  EXPECT_EQ(screenLine + placed, f.system.console_text) << "locally through the console driver";
  EXPECT_EQ(3, f.s.CursorRow);
}

TEST_F(ShowFileTest, LinesEndingInSequencesAreNotCounted) {
  std::vector<std::string> lines;
  // Thirty lines would pass the page limit of 21, but a line ending in a sequence is taken to
  // place the cursor itself, so neither the page count nor CursorRow moves.
  for (int i = 1; i <= 30; ++i) lines.push_back("art " + std::to_string(i) + kEscape + "[0m");
  f.Write("ART", DosLines(lines));
  ShowFile(f.door, "ART", 0);
  EXPECT_EQ(0u, Count(f.serial.Sent(), "to Exit"));
  EXPECT_EQ(1, f.s.CursorRow);
}

// Lines ended by LF alone, CR alone or a mix reach the caller with CR LF and
// are counted as lines: no staircase, and the page ends after 21 of them.
TEST_F(ShowFileTest, LfAndMixedLineEndsAreLines) {
  const std::string art = kEscape + "[1;33mtitle";
  f.Write("UNIX", "one\ntwo\r\nthree\rfour\n" + art + "\n");
  ShowFile(f.door, "UNIX", 0);
  EXPECT_EQ(kClearScreen + PlainLine(1, "one") + PlainLine(2, "two") + PlainLine(3, "three") + PlainLine(4, "four") +
                art + '\0' + kCrLf,
            f.serial.Sent());
  EXPECT_EQ(6, f.s.CursorRow);
  for (int row = 1; row <= 4; ++row)
    EXPECT_NE(' ', TerminalRow(f.serial.Sent(), row)[0]) << "row " << row << " starts at column 1";

  DoorFixture g;
  g.UseRemoteSession();
  std::string lf;
  for (int i = 1; i <= 25; ++i) lf += "line " + std::to_string(i) + "\n";
  g.Write("LF25", lf);
  g.serial.CallerSends("x");
  ShowFile(g.door, "LF25", 0);
  EXPECT_EQ(1u, Count(g.serial.Sent(), "to Exit"));
  EXPECT_EQ("line 22", g.screen.RowText(1).substr(0, 7)) << "line 22 opens the second page";
}

// A line longer than the reader's piece is shown piece by piece with the
// same bytes as a short line, and counts as one line.
TEST_F(ShowFileTest, LongLinesGoOutAsTheyWouldWhole) {
  const size_t piece = DosTextReader::kPieceBytes;
  // The marker pair is put at the start because a long line has its markers looked for in the
  // first piece; later pieces go out as they are.
  std::string plain = "{Long{ ";
  while (plain.size() < 3 * piece + 1000) plain += "words " + std::to_string(plain.size()) + " ";
  // The first 5 characters decide that this line is ANSI and the last 7 that it does not count,
  // and they arrive in different pieces. No CR LF follows its NUL.
  const std::string raw = kEscape + "[2J" + std::string(2 * piece, 'a') + "ends" + kEscape + "[0m";
  const std::string rawThenLine = kEscape + "[1;31m" + std::string(piece + 10, 'b');
  f.Write("LONG", plain + kCrLf + raw + kCrLf + rawThenLine + "\nlast\n");
  ShowFile(f.door, "LONG", 0);

  DoorFixture whole;  // the same text as one WriteText
  whole.UseRemoteSession();
  WriteText(whole.door, plain, 15, 0, 0, 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(kClearScreen + whole.serial.Sent() + raw + '\0' + rawThenLine + '\0' + kCrLf + PlainLine(3, "last"),
            f.serial.Sent());
  EXPECT_EQ(raw + rawThenLine, f.system.console_text);
  // From row 1 the plain line leads to 2, raw leaves it there, rawThenLine leads to 3 and the last
  // line to 4.
  EXPECT_EQ(4, f.s.CursorRow) << "the plain line and the raw line without a closing sequence count once each";
}

TEST_F(ShowFileTest, EmptyFile) {
  f.Write("EMPTY", "");
  ShowFile(f.door, "EMPTY", 0);
  EXPECT_EQ(kClearScreen, f.serial.Sent());

  f.serial.ClearSent();
  f.serial.CallerSends("x");
  ShowFile(f.door, "EMPTY", 1);
  EXPECT_TRUE(f.serial.Sent().starts_with(kClearScreen + kCrLf + At(23, 1))) << "PressEnter follows at once";
  EXPECT_EQ("x", f.s.InputText);
}

TEST_F(ShowFileTest, MissingFile) {
  f.s.CursorRow = 3;
  // The key is queued to show that it stays unread: a missing file returns before PressEnter, even
  // with closingPrompt 1.
  f.serial.CallerSends("x");
  ShowFile(f.door, "NOSUCH", 1);
  EXPECT_EQ(kCrLf + At(4, 32) + kLightRedOnBlack + "File not found!\a" + kCrLf, f.serial.Sent())
      << "centred, bell to the modem, no clear, no closing prompt";
  EXPECT_EQ("File not found!", f.screen.RowText(4).substr(31, 15));
  EXPECT_EQ(0, f.screen.Bells());
  EXPECT_EQ("pause 2", f.serial.Log().back());
  EXPECT_EQ(1, f.serial.ComCharsWaiting()) << "nothing was read";
}

// NULs are dropped wherever they are: a line that opens with more of them
// than a piece holds is still told by its first characters.
TEST_F(ShowFileTest, LineOpeningWithARunOfNuls) {
  const std::string art = kEscape + "[2J" + kEscape + "[1;33mtitle";
  // Both runs of NULs, 65539 and 70000, are longer than a piece of 65536 bytes. Show must keep
  // waiting for real characters before it settles what kind of line this is.
  f.Write("NULS", std::string(DosTextReader::kPieceBytes + 3, '\0') + art + kCrLf + std::string(70000, '\0') + "ab" +
                      kCrLf);
  ShowFile(f.door, "NULS", 0);
  EXPECT_EQ(kClearScreen + art + '\0' + kCrLf + PlainLine(2, "ab"), f.serial.Sent());
}

// A handler that runs between two pieces of a long line and moves the local
// cursor (as the status bar's redraw does) does not move the line's text.
TEST_F(ShowFileTest, LongLineGoesOnWhereItWasAfterAHandler) {
  InstallHandler(f.door, EventKind::Tick, [](Door& d) {
    d.platform.screen.Locate(5, 5);
    d.platform.screen.SetColor(7, 0);
    d.events.next_tick = 0;  // again at the next safe point
  });
  StartTicks(f.door);
  // Set after StartTicks so that the first tick is due at once; the handler renews it, and
  // ShowFile has a safe point before each piece is shown.
  f.door.events.next_tick = 0;
  const size_t piece = DosTextReader::kPieceBytes;
  // With pieces of 65536 bytes the line has 2 * 65536 + 2 = 131074 characters, which is 1638 full
  // rows and 34 more. The last two, in columns 33 and 34, come from the third piece.
  f.Write("LONG", std::string(2 * piece + 2, 'x') + "\r\n");  // 1638 rows of 80 and 34
  ShowFile(f.door, "LONG", 0);
  int last = kTextRows;
  while (last > 1 && f.screen.RowText(last)[0] != 'x') --last;
  EXPECT_EQ(std::string(34, 'x') + std::string(46, ' '), f.screen.RowText(last));
  // ShowMore restores the noted position and bright white before it prints a later piece;
  // otherwise the handler's 5,5 and colour 7 would show up in these cells.
  EXPECT_EQ(AttrFor(15, 0), f.screen.Attr(last, 34));
  EXPECT_EQ(std::string(80, 'x'), f.screen.RowText(last - 1));
  EXPECT_EQ(AttrFor(15, 0), f.screen.Attr(last - 1, 80));
}

// A pipe or a device in an issue's place is no file to show: the door says
// so and goes on, without waiting on it.
TEST_F(ShowFileTest, PipeOrDeviceIsNotFound) {
  // Opening a pipe that has no writer would block and /dev/zero never ends, so both must be
  // refused before any reading starts.
  ASSERT_EQ(0, mkfifo(f.Path("PIPE").c_str(), 0600));
  ASSERT_EQ(0, symlink("/dev/zero", f.Path("ZERO").c_str()));
  for (const char* name : {"PIPE", "ZERO"}) {
    f.serial.ClearSent();
    ShowFile(f.door, name, 1);
    EXPECT_NE(std::string::npos, f.serial.Sent().find(kLightRedOnBlack + "File not found!\a" + kCrLf)) << name;
    EXPECT_EQ(0u, Count(f.serial.Sent(), kClearScreen)) << name;
  }
}

}  // namespace
}  // namespace folvane
