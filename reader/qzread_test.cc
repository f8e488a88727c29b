/*
 * Checks the reader's text and row helpers directly, then plays whole sessions against the
 * fixture's fake keyboard, serial line, screen and clock. A session test writes its files and
 * queues the caller's input first, because RunProgram plays QzMain through to its end. The results
 * are then read back from the log, the screen or the bytes sent. Two log lines mean that the
 * caller arrived and left through the menu.
 */
#include "reader/qzread.h"

#include <gtest/gtest.h>

#include "framework/dos_text.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

// Seconds round to the nearest whole one: 45.49 is logged as 45, 45.50 as 46, and 0.2 past
// midnight stays at 00.
TEST(Reader, UsageLogLine) {
  EXPECT_EQ("* 03-14-1992 21:07:45 JANE DOE Joined",
            UsageLogLine('*', DateTime{1992, 3, 14, 21, 7, 45.49}, "JANE DOE", "Joined"));
  EXPECT_EQ("! 03-14-1992 21:07:46 JANE DOE Returned to BBS",
            UsageLogLine('!', DateTime{1992, 3, 14, 21, 7, 45.50}, "JANE DOE", "Returned to BBS"));
  EXPECT_EQ("! 01-02-2027 00:00:00 X Logged off", UsageLogLine('!', DateTime{2027, 1, 2, 0, 0, 0.2}, "X", "Logged off"));
}

TEST(Reader, MenuPromptAndBannerRows) {
  EXPECT_EQ("{ 5 min left{ [#]Number to read, [Q]uit back to BBS, [G]oodbye (Log-off) >", MenuPrompt(5));
  struct Case {
    int16_t page;
    // The pages sit on both sides of each limit: 14 is the first to reach the cap of 12, 3 the
    // last to leave a title row, and a negative length must not give a negative count.
    int rows;
  } cases[] = {{24, 12}, {14, 12}, {13, 11}, {10, 8}, {3, 1}, {2, 0}, {0, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.rows, BannerRows(c.page)) << c.page;
}

// A local session with the default base name QZ in the fixture directory.
struct ReaderSession : ::testing::Test {
  DoorFixture f;
  std::string cfg;
  void SetUp() override {
    cfg = WriteSessionFiles(f, SampleDoorSys(), {f.Path("QZ"), "0"});
    f.Write("QZ.IDX", DosLines({"The index", "1  First issue"}));
  }
  std::string Log() { return f.Read("QZ.LOG"); }
};

TEST_F(ReaderSession, QuitBackToTheBbs) {
  f.keyboard.Type("q\r");
  f.RunProgram(cfg, QzMain);
  auto log = DosTextLines(Log());
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("* 12-22-2026 10:00:00 JANE DOE Joined", log[0]);
  // Only the start is compared, and the seconds are left out, since the clock may have moved on
  // since the arrival line.
  EXPECT_EQ(0u, log[1].find("! 12-22-2026 10:00:"));
  // 24 is the length of "JANE DOE Returned to BBS", so this compares the end of the line.
  EXPECT_EQ("JANE DOE Returned to BBS", log[1].substr(log[1].size() - 24));
  EXPECT_TRUE(ScreenHas(f.screen, "Thank you for using Folvane"));
  EXPECT_TRUE(ScreenHas(f.screen, "Please wait while Test BBS reloads."));
  EXPECT_EQ(0, f.s.LogoffRequested);
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
}

TEST_F(ReaderSession, GoodbyeLogsOff) {
  f.keyboard.Type("G\r");
  f.RunProgram(cfg, QzMain);
  auto log = DosTextLines(Log());
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("Logged off", log[1].substr(log[1].size() - 10));
  // QzMain sets this for G alone; the test for Q expects 0.
  EXPECT_EQ(1, f.s.LogoffRequested);
  EXPECT_TRUE(ScreenHas(f.screen, "Thanks for calling, JANE!"));
}

TEST(ReaderRemote, MenuPromptGoesToRow20InColour) {
  DoorFixture f;
  auto lines = SampleDoorSys();
  // A COM port and a speed in the first two lines of DOOR.SYS make this a remote caller instead of
  // a local one.
  lines[0] = "COM1:";
  lines[1] = "2400";
  std::string cfg = WriteSessionFiles(f, lines, {f.Path("QZ"), "0"});
  f.Write("QZ.IDX", DosLines({"The index"}));
  f.serial.AnswerAnsiProbe(true);
  f.serial.CallerSends("q\r", 10);
  f.RunProgram(cfg, QzMain);
  EXPECT_EQ(-1, f.s.AnsiDetected);
  // The braces in MenuPrompt never reach the caller: each one shows up here as a change of colour.
  // The space before 60 comes from the number's own formatting, as in the prompt for 5 minutes.
  EXPECT_NE(std::string::npos,
            f.serial.Sent().find("\x1b[20;2f\x1b[1;33;40m 60 min left\x1b[0m\x1b[1;36;40m [#]Number to read, "
                                 "[Q]uit back to BBS, [G]oodbye (Log-off) >"));
  EXPECT_EQ(2u, DosTextLines(f.Read("QZ.LOG")).size());
}

// A telnet caller whose terminal speaks UTF-8, through the line codec on
// the fake line: the door's opening, answers, CP437 text in UTF-8 out, and
// the caller's telnet and UTF-8 bytes in.
TEST(ReaderRemote, TelnetUtf8CallerReadsAnIssue) {
  const std::string IAC = "\xff", WILL = "\xfb", DO = "\xfd", DONT = "\xfe", NAWS = "\x1f";
  // Built by count, because a plain "\0" literal would convert to an empty string and drop the
  // option byte.
  const std::string BINARY(1, '\0');
  // Four telnet commands: the door offers echo, suppress-go-ahead and binary, and asks the client
  // for binary too.
  const std::string kOpening = IAC + WILL + "\x01" + IAC + WILL + "\x03" + IAC + WILL + BINARY + IAC + DO + BINARY;
  DoorFixture f;
  auto lines = SampleDoorSys();
  lines[0] = "COM1:";
  lines[1] = "2400";
  std::string cfg = WriteSessionFiles(f, lines, {f.Path("QZ"), "0"});
  f.Write("QZ.IDX", DosLines({"The index", "1  First issue"}));
  // CP437 bytes: a box corner, a line, another corner, an e with acute accent, and 255, a no-break
  // space. The last has the same value as telnet's IAC, so it shows whether text and commands are
  // kept apart.
  f.Write("QZ1", DosLines({"\xc9\xcd\xbb Caf\x82\xff"}));
  f.serial.SetLineCodec(true, LineCharset::kUtf8);
  f.serial.AnswerAnsiProbe(true);
  // The client agrees to the opening and offers its window size; it types
  // the house glyph (127), takes it back, and answers 1 with CR NUL as its Enter.
  f.serial.CallerSends(IAC + DO + "\x01" + IAC + DO + "\x03" + IAC + DO + BINARY + IAC + WILL + BINARY + IAC + WILL +
                           NAWS + "\u2302\b1" + std::string("\r\0", 2),
                       10);
  // This Enter answers the prompt after the issue; without it the q below would be taken there and
  // not by the menu.
  f.serial.CallerSends("\r", 20);
  f.serial.CallerSends("q\r", 30);
  f.RunProgram(cfg, QzMain);

  std::string wire = f.serial.Delivered();
  EXPECT_EQ(kOpening, wire.substr(0, kOpening.size()));
  EXPECT_NE(std::string::npos, wire.find(IAC + DONT + NAWS)) << "the offer is refused";
  EXPECT_NE(std::string::npos, wire.find("\u2302\b \b")) << "the glyph echoed, then erased";
  EXPECT_NE(std::string::npos, wire.find("\u2554\u2550\u2557 Caf\u00e9\u00a0")) << "the issue in UTF-8";
  size_t iacs = 0;
  for (char c : wire) iacs += c == '\xff';
  // Four from the opening plus one from the refusal make 5. The issue's own 255 leaves as the two
  // bytes C2 A0, so it adds none.
  EXPECT_EQ(5u, iacs) << "the opening and the refusal; nothing else needs a 255 in UTF-8";
  auto log = DosTextLines(f.Read("QZ.LOG"));
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("Returned to BBS", log[1].substr(log[1].size() - 15));
  EXPECT_EQ("COM1:", DosTextLines(f.Read("DOOR.SYS"))[0]) << "written back";
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
}

// F8 ends the session from within the prompt, and control does not come back to QzMain's last
// AppendLog. The single line is the arrival.
TEST(ReaderRemote, F8AtThePromptWritesNoDepartureLine) {
  DoorFixture f;
  std::string cfg = WriteSessionFiles(f, SampleDoorSys(), {f.Path("QZ"), "0"});
  f.keyboard.Press(ExtKey(kScanF8), 10);
  f.RunProgram(cfg, QzMain);
  EXPECT_TRUE(ScreenHas(f.screen, "Thank you for using Folvane"));
  EXPECT_EQ(1u, DosTextLines(f.Read("QZ.LOG")).size());
}

TEST_F(ReaderSession, IssuePagedThenPressEnter) {
  // 25 lines are more than one page holds, so the issue stops once at a continue prompt.
  f.Write("QZ1", NumberedLines(25));
  f.keyboard.Type("1\r");  // menu
  f.keyboard.Type("\r");   // continue prompt after line 21
  f.keyboard.Type("\r");   // press enter after the issue
  f.keyboard.Type("q\r");
  f.RunProgram(cfg, QzMain);
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  EXPECT_EQ(2u, DosTextLines(Log()).size());
  // A key left over would mean that the session ended before the script did.
  EXPECT_TRUE(f.keyboard.Empty());
}

TEST_F(ReaderSession, ExitAtContinuePromptSkipsPressEnter) {
  f.Write("QZ1", NumberedLines(25));
  f.keyboard.Type("1\r");
  f.keyboard.Type("e");    // leaves the issue; no PressEnter follows
  f.keyboard.Type("q\r");  // so this answers the menu
  f.RunProgram(cfg, QzMain);
  EXPECT_EQ(2u, DosTextLines(Log()).size());
  EXPECT_EQ("Returned to BBS", DosTextLines(Log())[1].substr(DosTextLines(Log())[1].size() - 15));
}

// No QZ4 is written, so QzMain takes its branch for an issue that does not exist. No Enter is
// queued between the two answers, as that branch has no PressEnter.
TEST_F(ReaderSession, MissingIssue) {
  f.keyboard.Type("4\r");
  f.keyboard.Type("q\r");
  double before = f.clock.Monotonic();
  f.RunProgram(cfg, QzMain);
  // The banner is off, so the time must come from the handling of the missing issue.
  EXPECT_GT(f.clock.Monotonic() - before, 1.9);
  EXPECT_EQ(2u, DosTextLines(Log()).size());
}

TEST(ReaderConfig, FourLinesGiveDefaults) {
  DoorFixture f;
  std::string cfg = WriteSessionFiles(f, SampleDoorSys(), {});
  f.keyboard.Type("q\r", 100);
  double before = f.clock.Monotonic();
  f.RunProgram(cfg, QzMain);
  EXPECT_TRUE(f.Exists("QZ.LOG")) << "base name QZ in the current directory";
  // 5 * 18 / 18.2 is about 4.95, so a pause slightly under five seconds still passes.
  EXPECT_GE(f.clock.Monotonic() - before, 5 * 18 / 18.2) << "5-second banner";
}

TEST(ReaderConfig, LineFiveWithoutLineSixIsAnError) {
  DoorFixture f;
  std::string cfg = WriteSessionFiles(f, SampleDoorSys(), {"MAG"});
  f.RunProgram(cfg, QzMain);
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  62 "));
  EXPECT_FALSE(f.Exists("MAG.LOG"));
}

// Page 24 gives 12 title rows, with the notice on row 12 + 3 = 15 and the support line on 16,
// where the colour is held at 15. Page 0 has no titles, yet both lines still appear, on rows 3 and
// 4.
TEST(ReaderBanner, RowsAndColoursByPageLength) {
  struct Case {
    int16_t page;
    int titles, notice_row, notice_colour, support_row, support_colour;
  } cases[] = {{24, 12, 15, 15, 16, 15}, {10, 8, 11, 11, 12, 12}, {0, 0, 3, 3, 4, 4}};
  for (const auto& c : cases) {
    // A new fixture for each page length, so that rows drawn by an earlier case cannot satisfy a
    // later one.
    DoorFixture f;
    f.UseLocalSession();
    f.s.PageLength = c.page;
    f.Run([](Door& d) { ShowBanner(d, 0); });
    for (int r = 1; r <= c.titles; ++r) {
      // The title is 33 characters wide; 22 spaces before it make the 55 compared, and its first
      // character is in column 23.
      EXPECT_EQ(std::string(22, ' ') + kBannerTitle, f.screen.RowText(r).substr(0, 55)) << c.page << " row " << r;
      EXPECT_EQ(r, f.screen.Attr(r, 23)) << c.page << " row " << r;
    }
    EXPECT_NE(std::string::npos, f.screen.RowText(c.notice_row).find(kNoticeLine)) << c.page;
    EXPECT_NE(std::string::npos, f.screen.RowText(c.support_row).find(kSupportLine)) << c.page;
    // find counts from 0 and Attr takes columns from 1, hence the added 1.
    int notice_col = 1 + static_cast<int>(f.screen.RowText(c.notice_row).find(kNoticeLine));
    int support_col = 1 + static_cast<int>(f.screen.RowText(c.support_row).find(kSupportLine));
    EXPECT_EQ(c.notice_colour, f.screen.Attr(c.notice_row, notice_col)) << c.page;
    EXPECT_EQ(c.support_colour, f.screen.Attr(c.support_row, support_col)) << c.page;
  }
}

}  // namespace
}  // namespace folvane
