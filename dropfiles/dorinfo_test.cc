#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"
#include "framework/exit.h"
#include "framework/startup.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

const std::string kTestdata = std::string(FOLVANE_SOURCE_DIR) + "/dropfiles/testdata/";

// The fixture's lines, index 0 being line 1.
std::vector<std::string> SampleLines() {
  // Indexes run one below the line numbers in the tests: [3] is the port, [4] the speed, [9]
  // graphics, [10] the level and [11] the minutes.
  DosTextReader in(ReadHostFile(kTestdata + "dorinfo1.def"));
  std::vector<std::string> lines;
  for (std::string line; in.Next(line);) lines.push_back(line);
  return lines;
}

// Writes bytes as `name` and reads them as DORINFOx.DEF, the way start-up does;
// the local-mode rule of start-up is applied after the reader.
bool ReadAs(DoorFixture& f, std::string_view bytes, std::string_view name = "DORINFO1.DEF") {
  f.Write(name, bytes);
  f.s.DropFilePath = f.Path(name);
  bool ended = f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropDorinfo); });
  // WriteDorinfo looks at LocalMode, not at BaudText, when it chooses between "COM0" and the port
  // line as read. Without this step a local session would be written as a remote one.
  f.s.LocalMode = f.s.BaudText == "LOCAL" ? kOn1 : kOff1;
  return ended;
}

// The writer follows the path that ReadAs left in the session, so name must be the same one given
// to ReadAs.
std::vector<std::string> WrittenLines(DoorFixture& f, std::string_view name = "DORINFO1.DEF") {
  f.Run([](Door& d) { WriteDorinfo(d); });
  DosTextReader in(f.Read(name));
  std::vector<std::string> lines;
  for (std::string line; in.Next(line);) lines.push_back(line);
  return lines;
}

TEST(Dorinfo, ReadsTheHostsFile) {
  DoorFixture f(DateTime{2026, 12, 22, 9, 48, 30});
  ASSERT_FALSE(ReadAs(f, ReadHostFile(kTestdata + "dorinfo1.def")));
  const Session& s = f.s;
  EXPECT_EQ(DropFileType::DropDorinfo, s.DropFileType);
  EXPECT_EQ("COM2", s.ComPortText);
  EXPECT_EQ(2, s.ComPort);
  EXPECT_EQ("9600", s.BaudText);
  // The file has no locked rate, so the reader copies the speed into it.
  EXPECT_EQ("9600", s.LockedRate);
  EXPECT_EQ("JANE", s.UserFirstName);
  EXPECT_EQ("JANE DOE", s.UserName);
  EXPECT_EQ("SPRINGFIELD, OR", s.UserCity);
  EXPECT_EQ("1", s.GraphicsText);
  EXPECT_EQ(kYes16, s.AnsiGraphics);
  EXPECT_EQ(30, s.SecurityLevel);
  EXPECT_EQ(45, s.TimeAllowed);
  EXPECT_EQ(1, s.NodeNumber);
  EXPECT_EQ(kYes16, s.LocalDisplay);
  // The logon time comes from the fixture's clock, set to 9:48:30 above, and drops the seconds.
  EXPECT_EQ("09:48", s.LogonTime);
  EXPECT_EQ(9 * 60 + 48, s.LogonMinute);
  EXPECT_EQ(1, s.TimesOn);
  EXPECT_EQ("01-01-80", s.LastCallDate);
  // Not in this file: left as they were.
  EXPECT_EQ(0, s.UserRecord);
  EXPECT_EQ(0, s.PageLength);
  EXPECT_EQ(0, s.ErrorCorrecting);
  EXPECT_EQ(0, s.MinutesUsed);
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
}

TEST(Dorinfo, WritesBackByteForByte) {
  DoorFixture f;
  const std::string original = ReadHostFile(kTestdata + "dorinfo1.def");
  ASSERT_FALSE(ReadAs(f, original));
  // The sample gives 45 minutes, so with the same value left the file must come back unchanged,
  // byte for byte.
  f.s.MinutesLeft = 45;
  ASSERT_FALSE(f.Run([](Door& d) { WriteDorinfo(d); }));
  EXPECT_EQ(original, f.Read("DORINFO1.DEF"));

  // The level and the minutes left are the session's at exit, padded.
  f.s.SecurityLevel = 31;
  f.s.MinutesLeft = 7;
  std::vector<std::string> want = SampleLines();
  // A number that is not negative is written with one leading blank, so 31 becomes " 31" and 7
  // becomes " 7".
  want[10] = " 31";
  want[11] = " 7";
  EXPECT_EQ(want, WrittenLines(f));
}

TEST(Dorinfo, NodeNumberFromTheName) {
  // The digit is the 8th of the path's last 12 characters. "DORINFO.DEF" has 11, so the window
  // starts one character before the name and lands on the final "O", which is no number; 0 becomes
  // node 1.
  struct Case {
    const char* name;
    int16_t node;
  } cases[] = {
      {"DORINFO3.DEF", 3}, {"DORINFO1.DEF", 1}, {"DORINFO.DEF", 1}, {"DORINFO0.DEF", 1}, {"DORINFOA.DEF", 1},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    ASSERT_FALSE(ReadAs(f, ReadHostFile(kTestdata + "dorinfo1.def"), c.name)) << c.name;
    EXPECT_EQ(c.node, f.s.NodeNumber) << c.name;
  }
}

TEST(Dorinfo, PortAndSpeedLines) {
  // The speed is the text before the first blank, so "2400" alone gives an empty speed, while
  // "COM0" forces "LOCAL" whatever the speed line says. A port outside the exact "COM1" to "COM4"
  // gives 1 and does not make the session local.
  struct Case {
    const char* port;
    const char* speed;
    const char* baud;
    int16_t com;
  } cases[] = {
      {"COM0", "0 BAUD,N,8,1", "LOCAL", 1},
      {"COM0", "2400", "LOCAL", 1},
      {"COM1", "2400 BAUD,N,8,1", "2400", 1},
      {"COM2", "9600 BAUD,N,8,1", "9600", 2},
      {"COM3", "14400 BAUD,N,8,1", "14400", 3},
      {"COM4", "38400 BAUD,N,8,1", "38400", 4},
      {"COM2", "2400", "", 2},           // no blank: no speed, and the session stays remote
      {"COM2:", "9600 BAUD,N,8,1", "9600", 1},  // not a port of this kind's table
      {"com3", "9600 BAUD,N,8,1", "9600", 1},
      {"COM5", "9600 BAUD,N,8,1", "9600", 1},
      {"COM1", "LOCAL BAUD,N,8,1", "LOCAL", 1},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    std::vector<std::string> lines = SampleLines();
    lines[3] = c.port;
    lines[4] = c.speed;
    ASSERT_FALSE(ReadAs(f, DosLines(lines))) << c.port << " " << c.speed;
    EXPECT_EQ(c.baud, f.s.BaudText) << c.port << " " << c.speed;
    // LockedRate is copied after the "COM0" rule has been applied, so it is "LOCAL" too in a local
    // session.
    EXPECT_EQ(c.baud, f.s.LockedRate) << c.port << " " << c.speed;
    EXPECT_EQ(c.com, f.s.ComPort) << c.port << " " << c.speed;
    EXPECT_EQ(c.port, f.s.ComPortText) << c.port << " " << c.speed;

    // Line 4 goes back as read, or "COM0" for any local session; line 5 as read.
    f.s.MinutesLeft = 45;
    std::vector<std::string> written = WrittenLines(f);
    ASSERT_EQ(12u, written.size());
    // The choice depends on the speed, not on the port read: "COM1" with "LOCAL BAUD,N,8,1" is a
    // local session and is written as "COM0".
    EXPECT_EQ(std::string(c.baud) == "LOCAL" ? "COM0" : c.port, written[3]) << c.port << " " << c.speed;
    EXPECT_EQ(c.speed, written[4]);
  }
}

TEST(Dorinfo, GraphicsLine) {
  // Leading blanks are skipped, but the rest must be exactly "0". A trailing blank or a leading
  // tab therefore leaves graphics on, as does an empty line.
  struct Case {
    const char* text;
    int16_t ansi;
  } cases[] = {
      {"0", kNo16}, {"  0", kNo16}, {"1", kYes16}, {"2", kYes16}, {"", kYes16}, {"0 ", kYes16}, {"\t0", kYes16},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    std::vector<std::string> lines = SampleLines();
    lines[9] = c.text;
    ASSERT_FALSE(ReadAs(f, DosLines(lines))) << '"' << c.text << '"';
    EXPECT_EQ(c.ansi, f.s.AnsiGraphics) << '"' << c.text << '"';
    EXPECT_EQ(c.text, WrittenLines(f)[9]) << '"' << c.text << '"';
  }
}

TEST(Dorinfo, ThirteenthLine) {
  struct Case {
    const char* name;
    std::string tail;  // after line 12
    size_t written;
    const char* line13;
  } cases[] = {
      {"12 lines", "", 12, ""},
      {"13 lines", "-1\r\n", 13, "-1"},
      {"13 without CR", "FOSSIL", 13, "FOSSIL"},
      {"empty 13", "\r\n", 13, ""},  // read, so written back as read
      {"Ctrl-Z after 12", "\x1a", 12, ""},
      {"Ctrl-Z ends 13", "1\r\n\x1aGARBAGE\r\n", 13, "1"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    ASSERT_FALSE(ReadAs(f, DosLines(SampleLines()) + c.tail)) << c.name;
    EXPECT_EQ(c.line13, f.s.Kept.At(DropFileType::DropDorinfo, 13).text) << c.name;
    f.s.MinutesLeft = 45;
    std::vector<std::string> written = WrittenLines(f);
    ASSERT_EQ(c.written, written.size()) << c.name;
    // Index 12 exists only when a 13th line was written.
    if (c.written == 13) {
      EXPECT_EQ(c.line13, written[12]) << c.name;
    }
  }
}

TEST(Dorinfo, WriterForms) {
  DoorFixture f;
  std::vector<std::string> lines = SampleLines();
  lines[0] = "  FOLVANE TEST BBS  ";
  lines[1] = " SAM ";
  lines[2] = "SYSOP ";
  lines[10] = "30";  // unpadded in the file read
  lines[11] = "45";
  ASSERT_FALSE(ReadAs(f, DosLines(lines)));
  f.s.MinutesLeft = 0;
  f.s.SecurityLevel = -2;
  std::vector<std::string> want = lines;
  want[0] = "FOLVANE TEST BBS";
  want[10] = "-2";
  want[11] = " 0";
  EXPECT_EQ(want, WrittenLines(f));
}

TEST(Dorinfo, NumbersClampAndDefault) {
  // Reading takes the number at the start of the text and ignores what follows, so "12:30" gives
  // 12. Values beyond the type's range are clamped, and halves go to the even neighbour: 2.5 gives
  // 2 and 3.5 gives 4.
  struct Case {
    const char* level;
    const char* minutes;
    int32_t wantLevel;
    int16_t wantMinutes;
  } cases[] = {
      {"abc", "", 0, 0},
      {" 100 extra", "12:30", 100, 12},
      {"99999999999", "99999", 2147483647, 32767},
      {"-5", "-40000", -5, -32768},
      {"2.5", "3.5", 2, 4},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    std::vector<std::string> lines = SampleLines();
    lines[10] = c.level;
    lines[11] = c.minutes;
    ASSERT_FALSE(ReadAs(f, DosLines(lines))) << c.level;
    EXPECT_EQ(c.wantLevel, f.s.SecurityLevel) << c.level;
    EXPECT_EQ(c.wantMinutes, f.s.TimeAllowed) << c.minutes;
  }
}

TEST(Dorinfo, DamagedFilesAreRefused) {
  std::string sample = DosLines(SampleLines());
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a line short", FirstLines(sample, SampleLines().size() - 1)},
      {"LF-only, a line short", LfOnly(FirstLines(sample, SampleLines().size() - 1))},
      {"Ctrl-Z in line 8", CtrlZBefore(sample, "DOE")},
      {"12 bytes", "COM1\r\nABCDEF"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    EXPECT_TRUE(ReadAs(f, c.bytes)) << c.name;
    EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  62 ")) << c.name;
    EXPECT_EQ(c.bytes, f.Read("DORINFO1.DEF")) << c.name;
  }
}

TEST(Dorinfo, MissingFile) {
  DoorFixture f;
  // No file is written first, so opening it fails with error 53 before there is a size to check.
  f.s.DropFilePath = f.Path("DORINFO2.DEF");
  EXPECT_TRUE(f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropDorinfo); }));
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  53 "));
  EXPECT_TRUE(ScreenHas(f.screen, "File not found"));
}

TEST(Dorinfo, ShortFileFailsTheSizeCheck) {
  DoorFixture f;
  const std::string bytes = "COM1\r\nABCDE";  // 11 bytes
  EXPECT_TRUE(ReadAs(f, bytes));
  const std::string message = "Error reading " + f.Path("DORINFO1.DEF");
  ScreenSpot at = FindOnScreen(f.screen, message);
  // Stops the test here when the message is not found, because the row is used below to look up
  // its colour.
  ASSERT_NE(0, at.row) << "no size-check message";
  EXPECT_EQ(1, at.column);
  EXPECT_EQ(12, f.screen.Attr(at.row, 1));  // light red on black
  EXPECT_EQ(1, f.screen.Bells());
  EXPECT_NEAR(3 * 18 / 18.2, f.clock.Monotonic(), 1e-6);
  // The size check reports on the screen alone; it leaves no log and does not touch the file.
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  EXPECT_EQ(bytes, f.Read("DORINFO1.DEF"));
}

// A whole program: the host named the file in mixed case; the door finds it
// through the configured upper-case path and writes it back at exit.
TEST(Dorinfo, WholeSessionFromAMixedCaseName) {
  DoorFixture f(DateTime{2026, 12, 22, 21, 0, 0});
  std::vector<std::string> lines = SampleLines();
  lines[3] = "COM0";
  lines[4] = "0 BAUD,N,8,1";
  f.Write("Dorinfo1.Def", DosLines(lines));
  f.Write("door.cfg", DosLines({"dorinfo1.def", "Test BBS", "Sam", "Sysop", "MAG", "0"}));
  f.RunProgram("door.cfg", [](Door& d) {
    StartDoor(d);
    // Five minutes pass on the fixture's clock between start and exit, which leaves 45 - 5 = 40 to
    // be written.
    d.platform.clock.Sleep(5 * 60);
    ExitDoor(d, "Y");
  });
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  // The file must be rewritten under the host's own spelling; an upper-case copy beside it would
  // mean that the host never sees the new minutes.
  EXPECT_FALSE(f.Exists("DORINFO1.DEF"));
  EXPECT_EQ(kOn1, f.s.LocalMode);
  std::vector<std::string> want = lines;
  want[11] = " 40";  // 45 minutes, 5 spent in the door
  DosTextReader in(f.Read("Dorinfo1.Def"));
  std::vector<std::string> got;
  for (std::string line; in.Next(line);) got.push_back(line);
  EXPECT_EQ(want, got);
}

}  // namespace
}  // namespace folvane
