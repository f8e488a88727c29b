/*
 * Checks the bar and the key help at three levels: the text forms alone, the two rows drawn on the
 * fixture's screen, and the built program in a tmux terminal. The screen tests start from
 * BarFixture, change a few session fields or advance its clock, call UpdateStatusBar or
 * ToggleKeyHelp, and read cells back by row and column. The terminal test sends real keys and
 * polls the rows, since the program runs as a process of its own.
 */
#include "status/status_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "framework/testing/door_fixture.h"
#include "tests/e2e/e2e_util.h"

namespace folvane {
namespace {

// Columns from..to (inclusive) of a screen row.
std::string Cols(const LocalScreen& screen, int row, int from, int to) {
  // Columns count from 1 and string positions from 0: columns 60 to 68 are substr(59, 9).
  return screen.RowText(row).substr(from - 1, to - from + 1);
}

// A local DOOR.SYS-style session at 10:00 with the display on and known bar fields.
struct BarFixture : DoorFixture {
  // The clock stands at 10:00, so before any advance the session has 15 minutes used since 09:45
  // and 65 left. Tests that advance the clock count from these figures.
  BarFixture() {
    UseLocalSession();
    s.NodeNumber = 3;
    s.LogonTime = "09:45";
    // The minutes used are worked out from this number, while LogonTime is just the text shown. A
    // test that needs both to agree has to set both.
    s.LogonMinute = 9 * 60 + 45;
    s.LastCallDate = "12-20-26";
    s.SecurityLevel = 21;
    // Differs from SecurityLevel so that "Sec(20)=21" shows which number stands in which place.
    door.security_at_start = 20;
    s.TimesOn = 42;
    s.Uploads = 3;
    s.Downloads = 4;
    s.TimeAllowed = 65;
    s.PrinterFlag = kNo16;
    // The one Y between two Ns, so that a mark taken from the wrong flag shows up in the key help.
    s.PageBellFlag = kYes16;
    s.CallerAlarmFlag = kNo16;
    // A place away from the corner, so that a cursor that is not put back is noticed.
    s.CursorRow = 5;
    s.CursorColumn = 7;
  }
};

TEST(StatusBarForms, NodeThreeWideTimesOn) {
  struct { int16_t in; const char* want; } nodes[] = {{3, "3 "}, {9, "9 "}, {12, "12"}, {0, "0 "}, {100, "100"}};
  for (const auto& c : nodes) EXPECT_EQ(c.want, NodeText(c.in)) << c.in;

  // 999 and 1000 lie on either side of the three-column limit, as do -5 and -100, where the sign
  // takes a column.
  struct { int in; const char* want; } wide[] = {{0, "  0"}, {5, "  5"}, {42, " 42"}, {999, "999"},
                                                  {1000, "%1000"}, {2879, "%2879"}, {-5, " -5"}, {-100, "%-100"}};
  for (const auto& c : wide) EXPECT_EQ(c.want, ThreeWide(c.in)) << c.in;

  // Covers each change of form: the blanks around values below 10, the comma from 1000 on, and the
  // largest int16_t. -123 takes the path of the small values and gets a blank behind it but no
  // comma.
  struct { int16_t in; const char* want; } times[] = {
      {7, " 7 "}, {0, " 0 "}, {-3, "-3 "}, {-123, "-123 "}, {10, "10"}, {42, "42"}, {999, "999"},
      {1000, "1,000"}, {1234, "1,234"}, {9999, "9,999"}, {10000, "10,000"}, {32767, "32,767"}};
  for (const auto& c : times) EXPECT_EQ(c.want, TimesOnText(c.in)) << c.in;
}

TEST(StatusBarForms, TitleColumn) {
  struct { int length, cursor, want; } cases[] = {
      {11, 19, 34},  // short name: the centred column
      {11, 34, 34},  // cursor exactly there: starts there
      {11, 35, 37},  // past it: two blanks after the name
      {11, 40, 42},
      {12, 10, 33},  // (79 - 12) / 2 rounded down
      {85, 10, 12},  // a title wider than the row starts after the name
  };
  // A length of 85 gives (79 - 85) / 2 = -3, which lies left of cursor 10, so the title goes to
  // column 12.
  for (const auto& c : cases) EXPECT_EQ(c.want, TitleColumn(c.length, c.cursor)) << c.length << "/" << c.cursor;
}

TEST(StatusBar, LocalBarCellByCell) {
  BarFixture f;
  // The seven minutes count in both figures below: 15 + 7 = 22 used and 65 - 7 = 58 left.
  f.clock.Advance(7 * 60);  // 10:07, 7 minutes in the door
  UpdateStatusBar(f.door);

  EXPECT_EQ("3 (LOCAL) JANE DOE", Cols(f.screen, 24, 1, 18));
  EXPECT_EQ(kNodeAttr, f.screen.Attr(24, 1));
  EXPECT_EQ(kNodeAttr, f.screen.Attr(24, 2));
  EXPECT_EQ(kBarAttr, f.screen.Attr(24, 3));
  EXPECT_EQ(kBarAttr, f.screen.Attr(24, 18));
  // The name ends in column 18, so the centred place (79 - 11) / 2 = 34 is free.
  EXPECT_EQ("Folvane1.01", Cols(f.screen, 24, 34, 44));
  EXPECT_EQ(kBarAttr, f.screen.Attr(24, 34));
  EXPECT_EQ(" 22", Cols(f.screen, 24, 71, 73));  // logon 09:45, now 10:07
  EXPECT_EQ(" ", Cols(f.screen, 24, 74, 74));     // no sysop-next for DOOR.SYS: a blank of the bar
  EXPECT_EQ(kBarAttr, f.screen.Attr(24, 74));
  EXPECT_EQ("09:45", Cols(f.screen, 24, 75, 79));

  // Fields of 2, 12 and 12 columns come first, which puts "Times On=" in column 27. Its text of 22
  // ends in column 48.
  EXPECT_EQ("G (12-20-26)  Sec(20)=21  Times On=42  Up:Dn=3:4 ", Cols(f.screen, 25, 1, 49));
  EXPECT_EQ("HOME=Help", Cols(f.screen, 25, 60, 68));
  EXPECT_EQ(" 58", Cols(f.screen, 25, 71, 73));
  EXPECT_EQ("10:07", Cols(f.screen, 25, 75, 79));
  for (int col : {1, 3, 15, 27, 60, 71, 75}) EXPECT_EQ(kBarAttr, f.screen.Attr(25, col)) << col;

  // Cursor, view and colour are given back to the session text.
  EXPECT_EQ(5, f.screen.Row());
  EXPECT_EQ(7, f.screen.Column());
  // Drawing needs the whole screen as view, so this fails if UpdateStatusBar does not narrow it
  // again.
  EXPECT_EQ(23, f.screen.ViewBottom());
  EXPECT_EQ(AttrFor(7, 0), f.screen.CurrentAttr());
}

// Each case has its own fixture, so no text is left from the one before. The second shows the
// blanks of " 7 " next to the two that stand before "Up:Dn".
TEST(StatusBar, SpeedNodeAndTimesOnVariants) {
  struct Case {
    const char* name;
    int16_t node;
    const char* baud;
    int16_t localMode, errorCorrecting, timesOn, minutesLeft;
    const char* row24Start;
    const char* timesOnText;
  } cases[] = {
      {"node 12 remote EC", 12, "2400", 0, 1, 1234, 5, "12(2400E) JANE DOE", "Times On=1,234  Up:Dn=3:4"},
      {"CALLINFO-style -1 EC", 3, "2400", 0, -1, 7, 5, "3 (2400E) JANE DOE", "Times On= 7   Up:Dn=3:4"},
      {"remote without EC", 3, "2400", 0, 0, 42, 5, "3 (2400) JANE DOE", "Times On=42  Up:Dn=3:4"},
      {"local never shows E", 3, "LOCAL", 1, 1, 42, 5, "3 (LOCAL) JANE DOE", "Times On=42  Up:Dn=3:4"},
  };
  for (const Case& c : cases) {
    BarFixture f;
    f.s.NodeNumber = c.node;
    f.s.BaudText = c.baud;
    f.s.LocalMode = c.localMode;
    f.s.ErrorCorrecting = c.errorCorrecting;
    f.s.TimesOn = c.timesOn;
    // The clock is not advanced, so the time allowed comes out unchanged as the minutes left.
    f.s.TimeAllowed = c.minutesLeft;
    UpdateStatusBar(f.door);
    std::string start = c.row24Start;
    EXPECT_EQ(start, Cols(f.screen, 24, 1, static_cast<int>(start.size()))) << c.name;
    EXPECT_EQ(kNodeAttr, f.screen.Attr(24, 2)) << c.name;
    // The text starts in column 27, so its last column is 26 plus its length.
    EXPECT_EQ(c.timesOnText, Cols(f.screen, 25, 27, 26 + static_cast<int>(std::string(c.timesOnText).size())))
        << c.name;
    EXPECT_EQ("  5", Cols(f.screen, 25, 71, 73)) << c.name;
  }
}

TEST(StatusBar, TitleAfterALongNameAndTheNameCutInItsField) {
  BarFixture f;
  // "(LOCAL) " fills columns 3 to 10, so 29 letters end in column 39. The centred column 34 is
  // then taken and the title moves to 42, after two blanks.
  f.s.UserName = std::string(29, 'N');  // the name ends in column 39, cursor at 40
  UpdateStatusBar(f.door);
  EXPECT_EQ("  Folvane1.01", Cols(f.screen, 24, 40, 52));

  BarFixture g;
  g.s.UserName = std::string(100, 'N');
  // Dots in another attribute fill row 25 beforehand, so a cell the bar does not write would be
  // found by the loop below.
  g.screen.PutText(25, 1, std::string(80, '.'), 7);
  UpdateStatusBar(g.door);
  // The name stops a blank short of the minutes used; nothing spills over the
  // fixed fields or into row 25, and every cell of both rows is the bar's.
  EXPECT_EQ(std::string(59, 'N') + " ", Cols(g.screen, 24, 11, 70));
  EXPECT_EQ(" 15", Cols(g.screen, 24, 71, 73));
  EXPECT_EQ(" 09:45 ", Cols(g.screen, 24, 74, 80));
  EXPECT_EQ("G (12-20-26)  Sec", Cols(g.screen, 25, 1, 17));
  // Starts at column 3 because the node number in row 24 has an attribute of its own.
  for (int row : {24, 25})
    for (int col = 3; col <= 80; ++col) ASSERT_EQ(kBarAttr, g.screen.Attr(row, col)) << row << "," << col;
}

// Examples of the wanted figures: from 16:27 (minute 987) to 10:07 (607) the next day is 607 - 987
// + 1440 = 1060, and "%1060" is cut to "%106" in its four columns. 5000 minutes allowed less 7
// give 4993, cut to "%499". The call and file counts have 32 columns before the blank in column
// 59, which leaves just the minus sign of the downloads.
TEST(StatusBar, EachFieldKeepsItsWidth) {
  struct Case {
    const char* name;
    void (*set)(Session&);
    int row, from, to;
    const char* want;
  } cases[] = {
      {"a shorter level leaves no old digit", [](Session& s) { s.SecurityLevel = 99; }, 25, 15, 27,
       "Sec(100)=99 T"},
      {"two 3-digit levels fill the field", [](Session& s) { s.SecurityLevel = 101; }, 25, 15, 27,
       "Sec(100)=101T"},
      {"a level past the field: the level alone, cut inside it", [](Session& s) { s.SecurityLevel = 2147483647; },
       25, 15, 27, "Sec=2147483 T"},
      {"one past the field: the level alone, a blank before Times On", [](Session& s) { s.SecurityLevel = 1000; },
       25, 15, 27, "Sec=1000    T"},
      {"a logon far back (16:27 yesterday): minutes used run on up to the logon time",
       [](Session& s) { s.LogonMinute = 16 * 60 + 27; s.LogonTime = "16:27"; }, 24, 70, 80, " %10616:27 "},
      {"minutes left of four digits run on up to the clock", [](Session& s) { s.TimeAllowed = 5000; }, 25, 70, 80,
       " %49910:07 "},
      {"a 10-character last-call date keeps its bracket", [](Session& s) { s.LastCallDate = "12-20-2026"; }, 25, 1,
       15, "G (12-20-2026)S"},
      {"a longer one is cut before it", [](Session& s) { s.LastCallDate = "12-20-2026 extra"; }, 25, 1, 15,
       "G (12-20-2026)S"},
      {"a long logon time stops at column 80", [](Session& s) { s.LogonTime = "09:45:00 PM"; }, 24, 74, 80,
       " 09:45:"},
      {"huge call and file counts stop before HOME",
       [](Session& s) { s.TimesOn = -32768; s.Uploads = -32768; s.Downloads = -32768; }, 25, 27, 60,
       "Times On=-32768   Up:Dn=-32768:- H"},
  };
  for (const Case& c : cases) {
    BarFixture f;
    // Starts with both levels at 100, so the first draw fills all 12 columns of the security field
    // and a digit not overwritten by the second draw would show.
    f.door.security_at_start = 100;
    f.s.SecurityLevel = 100;
    f.clock.Advance(7 * 60);  // 10:07
    UpdateStatusBar(f.door);  // the first draw, then the change and the redraw over it
    c.set(f.s);
    UpdateStatusBar(f.door);
    EXPECT_EQ(c.want, Cols(f.screen, c.row, c.from, c.to)) << c.name;
  }
}

TEST(StatusBar, BlinkingSysopNextOnlyForPcboardKinds) {
  BarFixture f;
  f.s.DropFileType = DropFileType::DropPcboardSys;
  f.s.SysopNextFlag = "N";
  UpdateStatusBar(f.door);
  EXPECT_EQ('N', f.screen.Char(24, 74));
  EXPECT_EQ(AttrFor(16, 7), f.screen.Attr(24, 74));
  // Foreground 16 is colour 0 with the blink bit 0x80, and background 7 adds 0x70.
  EXPECT_EQ(0xF0, f.screen.Attr(24, 74));
}

// 1189 minutes used: the "%" form takes the sysop-next column unless a mark stands there.
TEST(StatusBar, MinutesUsedRunOnOverAnEmptySysopNextColumn) {
  // The wanted text ends in the first digit of the logon time "09:11" in column 75. A flag of one
  // blank counts as no mark, because it is trimmed before the test.
  struct Case {
    DropFileType kind;
    const char* next;
    const char* want;  // columns 71-75
  } const kCases[] = {
      {DropFileType::DropDoorSys, "", "%1180"},
      {DropFileType::DropPcboardSys, " ", "%1180"},
      {DropFileType::DropPcboardSys, "X", "%11X0"},
  };
  for (const Case& c : kCases) {
    BarFixture f;
    f.s.DropFileType = c.kind;
    f.s.SysopNextFlag = c.next;
    f.s.LogonTime = "09:11";
    f.s.LogonMinute = 9 * 60 + 11;
    // 19 hours after 10:00, on top of the 49 minutes since 09:11: 1140 + 49 = 1189.
    f.clock.Advance(1140 * 60);  // 05:00 the next day: 1189 minutes since 09:11
    UpdateStatusBar(f.door);
    EXPECT_EQ(c.want, Cols(f.screen, 24, 71, 75)) << c.next;
  }
}

TEST(StatusBar, DisplayOffDrawsNothingButCountsTime) {
  BarFixture f;
  f.s.LocalDisplay = kNo16;
  f.clock.Advance(10 * 60);
  UpdateStatusBar(f.door);
  EXPECT_EQ(std::string(80, ' '), f.screen.RowText(24));
  EXPECT_EQ(std::string(80, ' '), f.screen.RowText(25));
  // The figures move although nothing is drawn: 65 - 10 = 55 left and 15 + 10 = 25 used.
  EXPECT_EQ(10, f.s.DoorMinutes);
  EXPECT_EQ(55, f.s.MinutesLeft);
  EXPECT_EQ(25, f.s.MinutesUsed);
  EXPECT_EQ(23, f.screen.ViewBottom());

  ToggleKeyHelp(f.door);  // flips the flag, draws nothing
  EXPECT_EQ(kOn1, f.s.HelpShown);
  EXPECT_EQ(std::string(80, ' '), f.screen.RowText(25));
}

// 79 characters long, so the tests add a blank for column 80. The letters are the fixture's
// printer, page bell and alarm flags.
const char kKeyLine[] = "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat";

TEST(StatusBar, KeyHelpAndBack) {
  BarFixture f;
  UpdateStatusBar(f.door);
  ToggleKeyHelp(f.door);
  EXPECT_EQ(kOn1, f.s.HelpShown);
  EXPECT_EQ(std::string(kKeyLine) + " ", f.screen.RowText(25));
  // The escapes are codes 24 to 27 for up, down, right and left; the last blank is column 80,
  // which the key text does not reach.
  EXPECT_EQ("3  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract Level  ",
            f.screen.RowText(24));
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(kBarAttr, f.screen.Attr(25, col)) << col;
  EXPECT_EQ(kNodeAttr, f.screen.Attr(24, 1));
  EXPECT_EQ(5, f.screen.Row());
  EXPECT_EQ(7, f.screen.Column());
  EXPECT_EQ(23, f.screen.ViewBottom());

  ToggleKeyHelp(f.door);
  EXPECT_EQ(kOff1, f.s.HelpShown);
  EXPECT_EQ("3 (LOCAL) JANE DOE", Cols(f.screen, 24, 1, 18));
  EXPECT_EQ("G (12-20-26)", Cols(f.screen, 25, 1, 12));
  // This text stood in columns 72 to 79, where the bar has its minutes left and the clock.
  EXPECT_EQ(std::string::npos, f.screen.RowText(25).find("F10=Chat"));  // the key line is gone
}

// One-digit and two-digit nodes both take two columns, so the keys start in column 3 and have to
// be 77 characters long to end in 79.
TEST(StatusBar, KeyHelpRow24EndsInColumn79) {
  for (DropFileType kind : {DropFileType::DropDoorSys, DropFileType::DropUsersSys}) {
    for (int16_t node : {int16_t{1}, int16_t{12}}) {
      Session s;
      s.DropFileType = kind;
      s.NodeNumber = node;
      std::vector<StatusText> help = KeyHelpTexts(s);
      ASSERT_GE(help.size(), 2u);
      // The list order matters here: entry 0 is the node number, entry 1 the keys of row 24.
      EXPECT_EQ(24, help[1].row);
      EXPECT_EQ(79, help[1].column + static_cast<int>(help[1].text.size()) - 1)
          << static_cast<int>(kind) << " node " << node;
    }
  }
  BarFixture p;
  p.s.DropFileType = DropFileType::DropPcboardSys;
  ToggleKeyHelp(p.door);
  EXPECT_EQ("3 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   \x1b = Level- ",
            p.screen.RowText(24));
}

// Unlike a second ToggleKeyHelp, this refresh finds HelpShown still on, so UpdateStatusBar itself
// has to clear the flag and blank the rows.
TEST(StatusBar, BarRefreshClearsTheHelp) {
  BarFixture f;
  ToggleKeyHelp(f.door);
  UpdateStatusBar(f.door);
  EXPECT_EQ(kOff1, f.s.HelpShown);
  EXPECT_EQ("3 (LOCAL) JANE DOE", Cols(f.screen, 24, 1, 18));
  EXPECT_EQ(std::string(9, ' '), Cols(f.screen, 24, 19, 27));  // help text blanked, not left behind
  EXPECT_EQ(kBarAttr, f.screen.Attr(24, 20));
  EXPECT_EQ(std::string::npos, f.screen.RowText(25).find("F10=Chat"));
}

TEST(StatusBar, HomeWithTheCursorOnRow25ComesBackOnRow23) {
  BarFixture f;
  f.screen.Locate(25, 10);
  ToggleKeyHelp(f.door);
  EXPECT_EQ(23, f.screen.Row());
  EXPECT_EQ(10, f.screen.Column());
  // The session's own cursor has to follow the screen's, since the next UpdateStatusBar places the
  // cursor from these fields.
  EXPECT_EQ(23, f.s.CursorRow);
  EXPECT_EQ(10, f.s.CursorColumn);
  EXPECT_TRUE(f.screen.CursorVisible());
}

// The built program in a real terminal (tmux on a pty): the keys arrive as the
// terminal sends them and rows 24 and 25 are read back from what it shows.
class StatusBarOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion in SetUp keeps the test body from running, so the body can
    // count on tmux being set.
    if (e2e::Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    e2e::CopyDemo(dir.path());
    tmux = std::make_unique<e2e::Tmux>(
        "TESSALY_DRIVE_C=" + dir.path() + " " + e2e::Binary() + " 'C:\\FOLVANE.CFG'", dir.path());
    ASSERT_TRUE(tmux->ok());
  }
  std::string Row(int row) {
    auto screen = tmux->Screen();
    // Rows count from 1; a row past the captured lines reads as empty, which lets RowHas go on
    // waiting.
    return row <= static_cast<int>(screen.size()) ? screen[row - 1] : "";
  }
  // Waits until the row holds text.
  bool RowHas(int row, const std::string& text, double timeout_s = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (std::chrono::steady_clock::now() < until) {
      // Each look takes a fresh copy of the screen, 50 ms apart, until the time is up.
      if (Row(row).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Declared before tmux because members are destroyed in reverse order: the terminal goes first,
  // then the directory it runs in.
  TempDir dir;
  std::unique_ptr<e2e::Tmux> tmux;
};

TEST_F(StatusBarOnTerminal, KeysChangeRows24And25) {
  ASSERT_TRUE(tmux->WaitFor("min left", 15));
  ASSERT_TRUE(RowHas(24, "(LOCAL) JANE DOE")) << Row(24);
  EXPECT_EQ("Folvane1.01", Row(24).substr(33, 11));
  // The row has to be complete before it is cut up below, because substr throws when its start
  // lies past the end.
  ASSERT_TRUE(RowHas(25, "HOME=Help"));
  // The wall clock's minute may turn during the test: 60 minutes left, or 59.
  int left = std::atoi(Row(25).substr(70, 3).c_str());
  EXPECT_TRUE(left == 60 || left == 59) << Row(25);
  EXPECT_EQ("Sec(100)=100", Row(25).substr(14, 12)) << Row(25);  // both 3-digit levels fill the field

  tmux->Keys({"Up"});  // 5 minutes more
  // The first RowHas uses up its whole timeout before the second is tried, so a minute that turned
  // meanwhile costs ten seconds but no failure.
  EXPECT_TRUE(RowHas(25, " " + std::to_string(left + 5) + " ") || RowHas(25, " " + std::to_string(left + 4) + " "))
      << Row(25);
  tmux->Keys({"Right"});  // one level up
  // "Sec(100)=101" fills its 12 columns, so no blank stands before "Times On=".
  EXPECT_TRUE(RowHas(25, "Sec(100)=101Times On=")) << Row(25);

  tmux->Keys({"F3"});  // printer on, with the help
  // The Y comes from the flag as it is after the key, so the help has to be drawn after the
  // switch.
  ASSERT_TRUE(RowHas(25, "F3=Print[Y]")) << Row(25);
  EXPECT_TRUE(RowHas(24, "\u2191 = Add Time")) << Row(24);  // CP437 24 drawn as an arrow
  EXPECT_TRUE(RowHas(24, "\u2190 = Subtract Level")) << Row(24);
  tmux->Keys({"Home"});
  EXPECT_TRUE(RowHas(25, "HOME=Help")) << Row(25);
  EXPECT_TRUE(RowHas(24, "(LOCAL) JANE DOE")) << Row(24);

  tmux->Keys({"F8"});
  // The drop file is read only after the program has ended, so that it is complete.
  EXPECT_TRUE(tmux->WaitExit(15));
  std::string doorSys = ReadHostFile(dir / "DOOR.SYS");
  std::vector<std::string> lines;
  // Splits at each CR LF pair and steps over both characters; text after the last pair would be
  // left out.
  for (size_t from = 0, at; (at = doorSys.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(doorSys.substr(from, at - from));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ("Y", lines[6]) << "printer switch on line 7";
}

}  // namespace
}  // namespace folvane
