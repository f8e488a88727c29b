/*
 * Runs the CALLINFO.BBS reader and writer inside a DoorFixture and checks the session between
 * them. Most tests take the sample's lines, change a few, read the result through ReadAs, check
 * fields of f.s, then let the writer work on that same session and compare what it wrote. The
 * session is the only link between the two halves, so a read has to come before a write on the
 * same fixture. The last tests cover files that break off, a missing file, a full disk and one
 * whole run from start-up to exit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "framework/dos_text.h"
#include "framework/exit.h"
#include "framework/startup.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
#include "platform/fakes/faulty_file_system.h"

namespace folvane {
namespace {

const std::string kTestdata = std::string(FOLVANE_SOURCE_DIR) + "/dropfiles/testdata/";

// The split follows DosTextReader's rules for line ends and Ctrl-Z, so a test that needs the exact
// bytes compares f.Read directly instead.
std::vector<std::string> LinesOf(const std::string& bytes) {
  DosTextReader in(bytes);
  std::vector<std::string> lines;
  for (std::string line; in.Next(line);) lines.push_back(line);
  return lines;
}

// The fixture's 36 lines, index 0 being line 1.
std::vector<std::string> SampleLines() { return LinesOf(ReadHostFile(kTestdata + "callinfo.bbs")); }
// Its 30 fixed lines only.
std::vector<std::string> FixedLines() {
  std::vector<std::string> lines = SampleLines();
  lines.resize(30);
  return lines;
}

// Reads bytes as CALLINFO.BBS under the readers' trap, then applies start-up's
// local-mode rule; true when the program ended.
bool ReadAs(DoorFixture& f, std::string_view bytes) {
  f.Write("CALLINFO.BBS", bytes);
  f.s.DropFilePath = f.Path("CALLINFO.BBS");
  // The reader works on a Door, and what it sets is seen in f.s once Run is back.
  bool ended = f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropCallinfo); });
  // The rule is applied even when the reader ended the program, from whatever BaudText then holds,
  // so callers check the result before they look at LocalMode.
  f.s.LocalMode = f.s.BaudText == "LOCAL" ? kOn1 : kOff1;
  return ended;
}

// Needs an earlier ReadAs on the same fixture, which sets the path and fills the session. The
// outcome of Run is not passed on: a write that ended early shows up as a difference in the lines.
std::vector<std::string> WrittenLines(DoorFixture& f) {
  f.Run([](Door& d) { WriteCallinfo(d); });
  return LinesOf(f.Read("CALLINFO.BBS"));
}

TEST(Callinfo, ReadsTheHostsFile) {
  DoorFixture f;
  // ASSERT rather than EXPECT: once the reader has ended the program, the field checks below would
  // only add noise.
  ASSERT_FALSE(ReadAs(f, ReadHostFile(kTestdata + "callinfo.bbs")));
  const Session& s = f.s;
  EXPECT_EQ(DropFileType::DropCallinfo, s.DropFileType);
  EXPECT_EQ("JANE DOE", s.UserName);
  EXPECT_EQ("JANE", s.UserFirstName);
  EXPECT_EQ("9600", s.BaudText);
  EXPECT_EQ("SPRINGFIELD, OR", s.UserCity);
  EXPECT_EQ(30, s.SecurityLevel);
  EXPECT_EQ(45, s.TimeAllowed);
  EXPECT_EQ("COLOR", s.GraphicsText);
  EXPECT_EQ(kYes16, s.AnsiGraphics);
  EXPECT_EQ("MAGAZINE", s.UserPassword);
  EXPECT_EQ(17, s.UserRecord);
  EXPECT_EQ(12, s.MinutesUsed);
  EXPECT_EQ("09:48", s.LogonTime);
  // 588 minutes after midnight, worked out from the text 09:48.
  EXPECT_EQ(9 * 60 + 48, s.LogonMinute);
  EXPECT_EQ(1024, s.DailyDownloadLimitKB);
  EXPECT_EQ(200, s.DailyDownloadKB);
  EXPECT_EQ("541-555-0100", s.HomePhone);
  EXPECT_EQ("12-20-26", s.LastCallDate);
  EXPECT_EQ(42, s.TimesOn);
  EXPECT_EQ(24, s.PageLength);
  EXPECT_EQ(3, s.Uploads);
  EXPECT_EQ(7, s.Downloads);
  EXPECT_EQ("COM2", s.ComPortText);
  EXPECT_EQ(2, s.ComPort);
  EXPECT_EQ("19200", s.LockedRate);
  EXPECT_EQ(kYes16, s.ErrorCorrecting);  // "V.42BIS/MNP"
  EXPECT_EQ(1, s.NodeNumber);
  EXPECT_EQ(kYes16, s.LocalDisplay);
  EXPECT_EQ(kOff1, s.LocalMode);
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
}

TEST(Callinfo, WritesBackByteForByte) {
  DoorFixture f;
  const std::string original = ReadHostFile(kTestdata + "callinfo.bbs");
  ASSERT_FALSE(ReadAs(f, original));
  f.s.MinutesLeft = 45;
  f.s.MinutesUsed = 12;
  ASSERT_FALSE(f.Run([](Door& d) { WriteCallinfo(d); }));
  EXPECT_EQ(original, f.Read("CALLINFO.BBS"));

  // Level, minutes left and minutes used are the session's at exit.
  f.s.SecurityLevel = 31;
  // TimeAllowed still holds 45 here, so a 25 in the file shows that the line follows MinutesLeft.
  f.s.MinutesLeft = 25;
  f.s.MinutesUsed = 32;
  std::vector<std::string> want = SampleLines();
  want[3] = "31";
  want[4] = "25";
  want[8] = "32";
  EXPECT_EQ(want, WrittenLines(f));
}

// The codes 0 to 5 stand for the speeds in the table and 5 marks a local call. Other text passes
// through as the speed itself: " 3" with its blank is not code 3, and "38400" stays "38400".
TEST(Callinfo, SpeedCodesBothWays) {
  struct Case {
    const char* code;
    const char* baud;
  } cases[] = {
      {"0", "2400"}, {"1", "300"},   {"2", "1200"}, {"3", "9600"}, {"4", "19200"},
      {"5", "LOCAL"}, {"7", "7"},     {"", ""},       {" 3", " 3"},  {"38400", "38400"},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, so no field or kept text of the case before can make this one
    // pass.
    DoorFixture f;
    std::vector<std::string> lines = SampleLines();
    lines[1] = c.code;
    ASSERT_FALSE(ReadAs(f, DosLines(lines))) << c.code;
    EXPECT_EQ(c.baud, f.s.BaudText) << c.code;
    EXPECT_EQ(std::string(c.baud) == "LOCAL" ? kOn1 : kOff1, f.s.LocalMode) << c.code;
    EXPECT_EQ(c.code, WrittenLines(f)[1]) << c.code;  // the code read comes back
  }
}

TEST(Callinfo, LocalMarkerAndPortLines) {
  struct Case {
    const char* local;  // line 28
    const char* port;   // line 29
    const char* baud;
    int16_t com;
  } cases[] = {
      {"REMOTE", "COM1", "9600", 1},
      {"REMOTE", "COM3", "9600", 3},
      {"REMOTE", "COM3:", "9600", 3},
      {"REMOTE", "COM4:", "9600", 4},
      {"local", "COM2", "LOCAL", 2},
      {"  Local ", "COM2", "LOCAL", 2},
      {"LOCALE", "COM2", "9600", 2},
      {"REMOTE", "COM0", "LOCAL", 0},
      {"REMOTE", "", "LOCAL", 0},
      {"REMOTE", "com3", "LOCAL", 0},
      {"REMOTE", "COM3 ", "LOCAL", 0},
      {"REMOTE", "COM5:", "LOCAL", 0},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    std::vector<std::string> lines = SampleLines();
    lines[27] = c.local;
    lines[28] = c.port;
    const std::string name = std::string(c.local) + "/" + c.port;
    ASSERT_FALSE(ReadAs(f, DosLines(lines))) << name;
    EXPECT_EQ(c.baud, f.s.BaudText) << name;
    EXPECT_EQ(c.com, f.s.ComPort) << name;
    std::vector<std::string> written = WrittenLines(f);
    EXPECT_EQ(std::string(c.baud) == "LOCAL" ? "5" : "3", written[1]) << name;
    EXPECT_EQ(c.local, written[27]) << name;
    EXPECT_EQ(c.port, written[28]) << name;
  }
}

// Only COLOR in capitals turns graphics on. Blanks around it do not matter for the flag, yet they
// have to be in the line that is written back.
TEST(Callinfo, GraphicsLine) {
  struct Case {
    const char* text;
    int16_t ansi;
  } cases[] = {
      {"COLOR", kYes16}, {"COLOR  ", kYes16}, {" COLOR", kYes16}, {"color", kNo16}, {"MONO", kNo16}, {"", kNo16},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    std::vector<std::string> lines = SampleLines();
    lines[5] = c.text;
    ASSERT_FALSE(ReadAs(f, DosLines(lines))) << '"' << c.text << '"';
    EXPECT_EQ(c.ansi, f.s.AnsiGraphics) << '"' << c.text << '"';
    EXPECT_EQ(c.text, WrittenLines(f)[5]) << '"' << c.text << '"';
  }
}

// The time is cut to hours and minutes and the day's minute comes from that: " 7:15 PM" gives 7 *
// 60 + 15 = 435, the PM having no effect. The date loses what follows it and gets dashes for
// slashes. Empty lines give empty texts and minute 0.
TEST(Callinfo, LogonTimeAndLastCallDate) {
  struct Case {
    const char* logon;
    const char* date;
    const char* logonTime;
    int16_t logonMinute;
    const char* lastCall;
  } cases[] = {
      {"9:05", "12/24/91 extra", "9:05", 545, "12-24-91"},
      {"14:30:15", "01/02/27", "14:30", 870, "01-02-27"},
      {" 7:15 PM", "1/2/27", "7:15", 435, "1-2-27"},
      {"", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    std::vector<std::string> lines = SampleLines();
    lines[10] = c.logon;
    lines[17] = c.date;
    ASSERT_FALSE(ReadAs(f, DosLines(lines))) << c.logon;
    EXPECT_EQ(c.logonTime, f.s.LogonTime) << c.logon;
    EXPECT_EQ(c.logonMinute, f.s.LogonMinute) << c.logon;
    EXPECT_EQ(c.lastCall, f.s.LastCallDate) << c.date;
    // The sample's own minutes again, so that the two lines under test are the only ones that
    // could differ.
    f.s.MinutesLeft = 45;
    f.s.MinutesUsed = 12;
    EXPECT_EQ(lines, WrittenLines(f)) << c.logon;  // both lines go back whole
  }
}

TEST(Callinfo, OptionalLines) {
  struct Case {
    const char* name;
    size_t count;  // lines of the sample kept
    std::string tail;
    const char* lockedRate;
    int16_t errorCorrecting;
    int16_t node;
  } cases[] = {
      {"30 lines", 30, "", "", 0, 1},
      {"31 lines", 31, "", "19200", 0, 1},
      {"33 lines with MNP", 33, "", "19200", kYes16, 1},
      {"35 lines", 35, "", "19200", kYes16, 1},
      {"Ctrl-Z after 30", 30, "\x1a" "19200\r\n", "", 0, 1},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    std::vector<std::string> lines = SampleLines();
    lines.resize(c.count);
    ASSERT_FALSE(ReadAs(f, DosLines(lines) + c.tail)) << c.name;
    EXPECT_EQ(c.lockedRate, f.s.LockedRate) << c.name;
    EXPECT_EQ(c.errorCorrecting, f.s.ErrorCorrecting) << c.name;
    EXPECT_EQ(c.node, f.s.NodeNumber) << c.name;

    // Always 36 lines back: the missing ones empty, line 35 the node.
    f.s.MinutesLeft = 45;
    f.s.MinutesUsed = 12;
    std::vector<std::string> want = lines;
    want.resize(36);
    want[34] = "1";
    EXPECT_EQ(want, WrittenLines(f)) << c.name;
  }

  // Line 33 without "MNP", and a node on line 35.
  DoorFixture f;
  std::vector<std::string> lines = SampleLines();
  // The search for MNP minds letter case, so these small letters leave ErrorCorrecting at 0.
  lines[32] = "V.32BIS mnp";
  lines[34] = "4";
  ASSERT_FALSE(ReadAs(f, DosLines(lines)));
  EXPECT_EQ(0, f.s.ErrorCorrecting);
  EXPECT_EQ(4, f.s.NodeNumber);
  EXPECT_EQ("4", WrittenLines(f)[34]);
}

// Figures beyond a field's range stop at its limit instead of wrapping: 99999999999 becomes
// 2147483647, and 99999 becomes 32767. Text with no number in it reads as 0.
TEST(Callinfo, NumberLines) {
  DoorFixture f;
  std::vector<std::string> lines = SampleLines();
  lines[3] = "99999999999";  // level, 32-bit
  lines[4] = "99999";        // minutes, clamped
  lines[7] = "abc";
  lines[12] = "2.5";         // kept as int16: 2
  lines[13] = "1024.5";
  lines[14] = "0.1";
  lines[15] = "3.25 KB";     // kept as a double
  lines[21] = " 0042";
  ASSERT_FALSE(ReadAs(f, DosLines(lines)));
  EXPECT_EQ(2147483647, f.s.SecurityLevel);
  EXPECT_EQ(32767, f.s.TimeAllowed);
  EXPECT_EQ(0, f.s.UserRecord);
  EXPECT_EQ(1024.5, f.s.DailyDownloadLimitKB);
  EXPECT_EQ(0.1, f.s.DailyDownloadKB);
  EXPECT_EQ(42, f.s.TimesOn);

  f.s.MinutesLeft = 45;
  f.s.MinutesUsed = 12;
  std::vector<std::string> want = lines;
  want[3] = "2147483647";
  // The session's MinutesLeft, not the 32767 that the read put in TimeAllowed.
  want[4] = "45";
  // "abc" and "3.25 KB" are not in number form: they go back as read.
  want[12] = "2";
  // Written from the number, so the blank and the leading zeros of " 0042" are gone.
  want[21] = "42";
  EXPECT_EQ(want, WrittenLines(f));
}

TEST(Callinfo, DamagedFilesAreRefused) {
  // The 30 fixed lines make a complete file by themselves, so each case fails through its own
  // damage and not for want of the optional lines.
  std::string sample = DosLines(FixedLines());
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"29 lines", FirstLines(sample, 29)},
      {"LF-only, 29 lines", LfOnly(FirstLines(sample, 29))},
      {"Ctrl-Z in line 20", CtrlZBefore(sample, "\r\nN\r\n0\r\n42")},
      {"12 bytes", "JANE DOE\r\n3\r"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    EXPECT_TRUE(ReadAs(f, c.bytes)) << c.name;
    EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  62 ")) << c.name;
    EXPECT_TRUE(ScreenHas(f.screen, "Input Past End")) << c.name;
    // A refused file has to stay as the host left it.
    EXPECT_EQ(c.bytes, f.Read("CALLINFO.BBS")) << c.name;
  }
}

TEST(Callinfo, MissingFile) {
  DoorFixture f;
  // The path is set by hand because ReadAs would create the file first.
  f.s.DropFilePath = f.Path("CALLINFO.BBS");
  EXPECT_TRUE(f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropCallinfo); }));
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  53 "));
}

TEST(Callinfo, ShortFileFailsTheSizeCheck) {
  DoorFixture f;
  // One byte fewer than the "12 bytes" case above, which gets past the size check and fails only
  // when the lines run out.
  const std::string bytes = "JANE DOE\r\n3";  // 11 bytes
  EXPECT_TRUE(ReadAs(f, bytes));
  const std::string message = "Error reading " + f.Path("CALLINFO.BBS");
  ScreenSpot at = FindOnScreen(f.screen, message);
  // Row 0 means the text was not found; the checks of column and colour below need a real row.
  ASSERT_NE(0, at.row) << "no size-check message";
  EXPECT_EQ(1, at.column);
  EXPECT_EQ(12, f.screen.Attr(at.row, 1));
  EXPECT_EQ(1, f.screen.Bells());
  // The pause after the message: 54 timer ticks at 18.2 a second, about 2.967 seconds on the
  // fixture's clock.
  EXPECT_NEAR(3 * 18 / 18.2, f.clock.Monotonic(), 1e-6);
  // This refusal is a message on the screen only. The trap's log stays unwritten, unlike for a
  // file that breaks off while it is read.
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
}

TEST(Callinfo, FailedWriteKeepsTheOldFile) {
  DoorFixture f;
  const std::string original = ReadHostFile(kTestdata + "callinfo.bbs");
  ASSERT_FALSE(ReadAs(f, original));
  FaultyFileSystem faulty(f.files);
  // The same devices as the fixture's, with only the file system wrapped, so the fault hits a door
  // that is otherwise unchanged.
  Platform platform{f.clock, f.screen, f.keyboard, f.serial, faulty, f.system};
  Door door{platform};
  door.session = f.s;
  // Differs from the sample's 45, so a write that did go through would change the file and fail
  // the last check.
  door.session.MinutesLeft = 3;
  faulty.Inject(FaultyFileSystem::Fault::kDiskFull);
  try {
    // Called directly and not through f.Run, so that the RunTimeError reaches the catch below.
    WriteCallinfo(door);
    ADD_FAILURE() << "the write did not fail";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(kErrDiskFull, e.code);
  }
  EXPECT_EQ(original, f.Read("CALLINFO.BBS"));
}

// A whole remote session from a mixed-case file name: 20 minutes in the door
// come back as minutes left and used.
TEST(Callinfo, WholeSession) {
  // The door starts at 10:00, 12 minutes after the logon in the file. After 20 more, 32 are used.
  DoorFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  f.Write("Callinfo.Bbs", ReadHostFile(kTestdata + "callinfo.bbs"));
  // The configuration names the file in small letters while it is stored as Callinfo.Bbs, so it
  // must be found without regard to letter case and written back under the host's spelling.
  f.Write("door.cfg", DosLines({"callinfo.bbs", "Test BBS", "Sam", "Sysop", "MAG", "0"}));
  f.RunProgram("door.cfg", [](Door& d) {
    StartDoor(d);
    d.platform.clock.Sleep(20 * 60);
    ExitDoor(d, "Y");
  });
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  EXPECT_EQ(kOff1, f.s.LocalMode);
  std::vector<std::string> want = SampleLines();
  want[4] = "25";  // 45 - 20
  want[8] = "32";  // since the logon at 09:48
  EXPECT_EQ(want, LinesOf(f.Read("Callinfo.Bbs")));
}

}  // namespace
}  // namespace folvane
