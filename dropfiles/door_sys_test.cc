#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

// The fixture a remote host wrote for a caller on COM2: at 28800.
std::string FixtureBytes() { return ReadHostFile(std::string(FOLVANE_SOURCE_DIR) + "/dropfiles/testdata/DOOR.SYS"); }

// The fixture with line n (1-based) replaced.
std::string FixtureWith(int n, const std::string& text) {
  // The fixture is split and joined again with DOS line ends, so the other lines keep their text.
  // n must lie between 1 and the number of fixture lines, since the index n - 1 is not checked.
  auto lines = DosTextLines(FixtureBytes());
  lines[n - 1] = text;
  return DosLines(lines);
}

// Holds one door with its own files. Call Read before Written: Read stores the path in the
// session, and WriteDoorSys writes to that path.
struct DoorSysFiles {
  DoorFixture f;
  // Puts the bytes in DOOR.SYS and runs the reader under the readers' trap;
  // true when the program ended.
  bool Read(const std::string& bytes) {
    f.Write("DOOR.SYS", bytes);
    f.s.DropFilePath = f.Path("DOOR.SYS");
    return f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropDoorSys); });
  }
  std::vector<std::string> Written() {
    f.Run([](Door& d) { WriteDoorSys(d); });
    return DosTextLines(f.Read("DOOR.SYS"));
  }
  // An absent log reads as an empty string, so a test can compare with "" to show that nothing was
  // logged.
  std::string ErrorLog() { return f.Exists("TESSLY.ERR") ? f.Read("TESSLY.ERR") : ""; }
};

TEST(DoorSys, ReadsEveryField) {
  DoorSysFiles t;
  auto& f = t.f;
  ASSERT_FALSE(t.Read(FixtureBytes()));
  const Session& s = f.s;
  EXPECT_EQ(DropFileType::DropDoorSys, s.DropFileType);
  EXPECT_EQ("COM2:", s.ComPortText);
  EXPECT_EQ(2, s.ComPort);
  EXPECT_EQ("28800", s.BaudText);
  EXPECT_EQ(2, s.NodeNumber);
  EXPECT_EQ("38400", s.LockedRate);
  EXPECT_EQ((std::vector<int16_t>{kYes16, kNo16, kYes16, kNo16}),
            (std::vector<int16_t>{s.LocalDisplay, s.PrinterFlag, s.PageBellFlag, s.CallerAlarmFlag}));
  EXPECT_EQ("MARTHA KELLERMAN", s.UserName);
  EXPECT_EQ("MARTHA", s.UserFirstName);
  EXPECT_EQ("ASHFORD, KY", s.UserCity);
  EXPECT_EQ("606-555-0143", s.HomePhone);
  EXPECT_EQ("606-555-0187", s.DataPhone);
  EXPECT_EQ("TULIP88", s.UserPassword);
  EXPECT_EQ(30, s.SecurityLevel);
  EXPECT_EQ(117, s.TimesOn);
  // The date is held in the dashed form with a two-digit year that DoorSysDate produces, not in
  // the form the fixture uses.
  EXPECT_EQ("11-04-26", s.LastCallDate);
  EXPECT_EQ(45, s.TimeAllowed);
  EXPECT_EQ("GR", s.GraphicsText);
  EXPECT_EQ(kYes16, s.AnsiGraphics);
  EXPECT_EQ(25, s.PageLength);
  EXPECT_EQ(214, s.UserRecord);
  EXPECT_EQ(23, s.Uploads);
  EXPECT_EQ(311, s.Downloads);
  EXPECT_EQ(0, s.DailyDownloadKB);
  EXPECT_EQ(2048, s.DailyDownloadLimitKB);
  EXPECT_EQ("MARTY", s.AliasName);
  EXPECT_EQ(1, s.ErrorCorrecting);
  EXPECT_EQ("N", s.AnsiNgText);
  EXPECT_EQ("21:14", s.LogonTime);
  EXPECT_EQ(21 * 60 + 14, s.LogonMinute);
  EXPECT_EQ(2240, s.UploadKB);
  EXPECT_EQ(18567, s.DownloadKB);
  EXPECT_EQ(0, s.MinutesUsed);
  EXPECT_EQ(0, s.LogonSeconds);
}

TEST(DoorSys, RoundTripChangesOnlyTheDateFormAndTheMinutesLeft) {
  DoorSysFiles t;
  auto& f = t.f;
  ASSERT_FALSE(t.Read(FixtureBytes()));
  f.s.MinutesLeft = 38;
  auto want = DosTextLines(FixtureBytes());
  want[17 - 1] = "11-04-26";
  want[19 - 1] = "38";
  EXPECT_EQ(want, t.Written());
  // Comparing the joined bytes as well as the split lines also covers the line ends and the end of
  // the file.
  EXPECT_EQ(DosLines(want), f.Read("DOOR.SYS"));
}

TEST(DoorSys, FileNameInAnyCase) {
  DoorSysFiles t;
  auto& f = t.f;
  f.Write("door.sys", FixtureBytes());
  // The file on disk is in lower case and the path asked for is in upper case. The writer has to
  // update the existing file; a second one named DOOR.SYS would fail the check below.
  f.s.DropFilePath = Upper(f.Path("DOOR.SYS"));
  ASSERT_FALSE(f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropDoorSys); }));
  EXPECT_EQ("MARTHA KELLERMAN", f.s.UserName);
  f.s.MinutesLeft = 45;
  f.Run([](Door& d) { WriteDoorSys(d); });
  EXPECT_FALSE(f.Exists("DOOR.SYS"));
  EXPECT_EQ(FixtureWith(17, "11-04-26"), f.Read("door.sys"));
}

TEST(DoorSys, PortLine) {
  struct Case {
    const char* line1;
    int16_t port;
    const char* baud;
  } cases[] = {{"COM2:", 2, "28800"}, {"COM1:", 1, "28800"}, {"COM4:", 4, "28800"}, {" COM3:  ", 3, "28800"},
               {"COM2", 2, "28800"},  {"COM0:", 0, "LOCAL"}, {"com1:", 0, "LOCAL"}, {"COM5:", 0, "LOCAL"},
               {"COM5", 0, "LOCAL"},  {"COM1::", 0, "LOCAL"},
               {"", 0, "LOCAL"}};
  for (const auto& c : cases) {
    DoorSysFiles t;
    ASSERT_FALSE(t.Read(FixtureWith(1, c.line1))) << c.line1;
    EXPECT_EQ(c.port, t.f.s.ComPort) << c.line1;
    EXPECT_EQ(c.baud, t.f.s.BaudText) << c.line1;
    auto out = t.Written();
    // The port line goes back trimmed but otherwise as read, even when it named no known port:
    // "COM5:" gives port 0 and is still written as "COM5:".
    EXPECT_EQ(Trim(c.line1), out[0]) << c.line1;
    EXPECT_EQ("28800", out[1]) << c.line1;  // the speed goes back as read, not LOCAL
  }
}

TEST(DoorSys, LineConversions) {
  using Get = std::function<long(const Session&)>;
  // Each getter widens its field to long, so int16 and int32 fields share one table. The rows
  // cover exact matching ("YES" is not "Y"), clamping at the int16 limit (40000 becomes 32767) and
  // text without a number, which gives 0.
  struct Case {
    int line;
    const char* text;
    Get get;
    long want;
  } cases[] = {
      {20, " GR ", [](const Session& s) { return s.AnsiGraphics; }, kYes16},
      {20, "gr", [](const Session& s) { return s.AnsiGraphics; }, kNo16},
      {20, "COLOR", [](const Session& s) { return s.AnsiGraphics; }, kNo16},
      {38, "Y", [](const Session& s) { return s.ErrorCorrecting; }, 1},
      {38, "y", [](const Session& s) { return s.ErrorCorrecting; }, 0},
      {38, "YES", [](const Session& s) { return s.ErrorCorrecting; }, 0},
      {6, "N", [](const Session& s) { return s.LocalDisplay; }, kNo16},
      {6, "?", [](const Session& s) { return s.LocalDisplay; }, kNo16},
      {9, " Y", [](const Session& s) { return s.CallerAlarmFlag; }, kYes16},
      {44, "09:05", [](const Session& s) { return s.LogonMinute; }, 545},
      {44, "9:05", [](const Session& s) { return s.LogonMinute; }, 545},
      {16, "0042", [](const Session& s) { return s.TimesOn; }, 42},
      {21, "abc", [](const Session& s) { return s.PageLength; }, 0},
      {4, "", [](const Session& s) { return s.NodeNumber; }, 0},
      {19, "99999", [](const Session& s) { return s.TimeAllowed; }, 32767},  // unlimited time, clamped
      {19, "-5", [](const Session& s) { return s.TimeAllowed; }, -5},
      {26, "40000", [](const Session& s) { return s.UserRecord; }, 32767},
      {15, "99999", [](const Session& s) { return s.SecurityLevel; }, 99999},
      {15, "20.5", [](const Session& s) { return s.SecurityLevel; }, 20},
  };
  for (const auto& c : cases) {
    DoorSysFiles t;
    ASSERT_FALSE(t.Read(FixtureWith(c.line, c.text))) << c.line << " " << c.text;
    EXPECT_EQ(c.want, c.get(t.f.s)) << "line " << c.line << " \"" << c.text << '"';
  }
}

TEST(DoorSys, TextLines) {
  struct Case {
    int line;
    const char* text;
    std::string Session::*field;
    const char* want;
  } cases[] = {
      {17, "01/31/92", &Session::LastCallDate, "01-31-92"},
      {17, "03/14/1988", &Session::LastCallDate, "03-14-88"},
      {17, "1/5/92", &Session::LastCallDate, "1/5/92"},  // not in the date form: as read
      {17, "Never.", &Session::LastCallDate, "Never."},
      {10, "CHER", &Session::UserFirstName, "CHER"},
      {10, "  JOHN SMITH ", &Session::UserFirstName, "JOHN"},
      {20, " GR ", &Session::GraphicsText, "GR"},
      {44, " 09:05 ", &Session::LogonTime, "09:05"},
  };
  for (const auto& c : cases) {
    DoorSysFiles t;
    ASSERT_FALSE(t.Read(FixtureWith(c.line, c.text))) << c.line << " " << c.text;
    EXPECT_EQ(c.want, t.f.s.*c.field) << "line " << c.line << " \"" << c.text << '"';
  }
}

TEST(DoorSys, WriterCarriesTheSessionChanges) {
  DoorSysFiles t;
  auto& f = t.f;
  ASSERT_FALSE(t.Read(FixtureWith(15, "20")));
  Session& s = f.s;
  // The level was read as 20, so two steps down must be written as "18".
  s.SecurityLevel -= 2;  // Left arrow twice
  s.PrinterFlag = kYes16;
  s.PageBellFlag = kNo16;
  s.CallerAlarmFlag = kYes16;  // F7 once
  s.LocalDisplay = kNo16;      // F9
  s.MinutesLeft = 0;
  s.DailyDownloadKB = 12.5;
  // As a double this sum is not exactly 0.3, and the writer has to give enough digits to show it:
  // 0.30000000000000004.
  s.DownloadKB = 0.1 + 0.2;
  auto out = t.Written();
  ASSERT_EQ(52u, out.size());
  EXPECT_EQ("18", out[15 - 1]);
  EXPECT_EQ((std::vector<std::string>{"N", "Y", "N", "Y"}), std::vector<std::string>(out.begin() + 5, out.begin() + 9));
  EXPECT_EQ("0", out[19 - 1]);
  EXPECT_EQ("2700", out[18 - 1]);  // seconds as the BBS wrote them
  EXPECT_EQ("12.5", out[30 - 1]);
  EXPECT_EQ("0.30000000000000004", out[49 - 1]);
}

TEST(DoorSys, KeptNumbersComeBackInNumberForm) {
  DoorSysFiles t;
  auto& f = t.f;
  auto lines = DosTextLines(FixtureBytes());
  lines[3 - 1] = "08";
  lines[16 - 1] = "0042";
  lines[41 - 1] = "+7";
  // 99999 does not fit an int16, so it is clamped and comes back as 32767, while "+7" loses its
  // sign and "08" its zero.
  lines[51 - 1] = "99999";
  lines[52 - 1] = "none";
  ASSERT_FALSE(t.Read(DosLines(lines)));
  f.s.MinutesLeft = 45;
  auto out = t.Written();
  EXPECT_EQ("8", out[3 - 1]);
  EXPECT_EQ("42", out[16 - 1]);
  EXPECT_EQ("7", out[41 - 1]);
  EXPECT_EQ("32767", out[51 - 1]);
  EXPECT_EQ("none", out[52 - 1]) << "not in number form: as read";
}

TEST(DoorSys, BlanksAroundLinesAreNotWrittenBack) {
  DoorSysFiles t;
  auto& f = t.f;
  auto lines = DosTextLines(FixtureBytes());
  for (auto& l : lines) l = "  " + l + "   ";
  ASSERT_FALSE(t.Read(DosLines(lines)));
  f.s.MinutesLeft = 45;
  t.Written();
  EXPECT_EQ(FixtureWith(17, "11-04-26"), f.Read("DOOR.SYS"));
}

TEST(DoorSys, ToleratedDamage) {
  std::string bytes = FixtureBytes();
  std::string no_last_cr = bytes.substr(0, bytes.size() - 2);
  // The length 17 is needed because the text holds a NUL: 6 letters, the NUL and 10 more
  // characters. Without it the string would stop after "MARTHA".
  std::string with_nuls = FixtureWith(10, std::string("MARTHA\0 KELLERMAN", 17));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"Ctrl-Z after the last line", bytes + "\x1a" + "junk\r\n"},
               {"last line without CR", no_last_cr},
               {"NUL bytes dropped", with_nuls},
               {"extra lines after 52", bytes + "53\r\n54\r\n"}};
  for (const auto& c : cases) {
    DoorSysFiles t;
    ASSERT_FALSE(t.Read(c.bytes)) << c.name;
    EXPECT_EQ("MARTHA KELLERMAN", t.f.s.UserName) << c.name;
    EXPECT_EQ(4, t.f.s.Kept.At(DropFileType::DropDoorSys, 52).number) << c.name;
    EXPECT_FALSE(t.f.Exists("TESSLY.ERR")) << c.name;
  }
}

TEST(DoorSys, RefusedFiles) {
  std::string bytes = FixtureBytes();
  struct Case {
    const char* name;
    // These files are large enough for the size check and then run out of lines, so they end in
    // error 62 instead of the size message.
    std::string bytes;
  } cases[] = {{"a line short", FirstLines(bytes, DosTextLines(bytes).size() - 1)},
               {"LF-only, a line short", LfOnly(FirstLines(bytes, DosTextLines(bytes).size() - 1))},
               {"Ctrl-Z after line 31", CtrlZAfterLine(bytes, 31)},
               {"12 bytes pass the size check", "COM1:\r\n240\r\n"}};
  for (const auto& c : cases) {
    DoorSysFiles t;
    ASSERT_TRUE(t.Read(c.bytes)) << c.name;
    EXPECT_NE(std::string::npos, t.ErrorLog().find("ERROR #  62  in Line")) << c.name;
    EXPECT_NE(std::string::npos, t.f.screen.RowText(2).find("Input Past End")) << c.name;
    // ReadDoorSys sets the type as its last step, so a read that breaks off leaves it at None.
    EXPECT_EQ(DropFileType::None, t.f.s.DropFileType) << c.name;
  }
}

TEST(DoorSys, MissingFile) {
  DoorSysFiles t;
  auto& f = t.f;
  // The path is set by hand because Read would create the file first.
  f.s.DropFilePath = f.Path("DOOR.SYS");
  ASSERT_TRUE(f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropDoorSys); }));
  EXPECT_NE(std::string::npos, t.ErrorLog().find("ERROR #  53  in Line"));
}

TEST(DoorSys, ElevenBytesFailTheSizeCheck) {
  DoorSysFiles t;
  auto& f = t.f;
  double start = f.clock.Monotonic();
  // 5 + 2 + 2 + 2 = 11 bytes, one below the minimum. This ends the program with a message, a bell
  // and a pause but writes no error log.
  ASSERT_TRUE(t.Read("COM1:\r\n24\r\n"));
  EXPECT_EQ("Error reading " + f.Path("DOOR.SYS"), Trim(f.screen.RowText(1)));
  EXPECT_EQ(1, f.screen.Bells());
  // The pause of 3 comes to 54 / 18.2, about 2.97 seconds on the fixture's clock.
  EXPECT_NEAR(3 * 18 / 18.2, f.clock.Monotonic() - start, 0.01);
  EXPECT_EQ("", t.ErrorLog());
  EXPECT_EQ("COM1:\r\n24\r\n", f.Read("DOOR.SYS"));
}

}  // namespace
}  // namespace folvane
