/*
 * Checks how SFDOORS.DAT is turned into session values and back into text. Most tests take the
 * 32-line sample, change one or more lines, read it through ReadAs and compare the session;
 * WrittenLines then writes the same session back over the same file for a second comparison.
 * Reading has to come first, because the writer draws on text and numbers the reader kept. The
 * last tests cover files that end too early, a missing file, and a full run from start-up to exit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "framework/dos_text.h"
#include "framework/exit.h"
#include "framework/text_forms.h"
#include "framework/startup.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

const std::string kTestdata = std::string(FOLVANE_SOURCE_DIR) + "/dropfiles/testdata/";

std::vector<std::string> LinesOf(const std::string& bytes) {
  DosTextReader in(bytes);
  std::vector<std::string> lines;
  for (std::string line; in.Next(line);) lines.push_back(line);
  return lines;
}

// The fixture's 32 lines, index 0 being line 1.
std::vector<std::string> SampleLines() { return LinesOf(ReadHostFile(kTestdata + "sfdoors.dat")); }

// Reads bytes as SFDOORS.DAT under the readers' trap, then applies start-up's
// local-mode rule; true when the program ended.
bool ReadAs(DoorFixture& f, std::string_view bytes) {
  // The file has to be in place before the reader runs, and the reader finds it through
  // DropFilePath, which the writer uses later as well.
  f.Write("SFDOORS.DAT", bytes);
  f.s.DropFilePath = f.Path("SFDOORS.DAT");
  bool ended = f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropSfdoors); });
  // The reader only sets BaudText. LocalMode is derived here, by an exact match, so the tests can
  // check it without running StartDoor.
  f.s.LocalMode = f.s.BaudText == "LOCAL" ? kOn1 : kOff1;
  return ended;
}

// Overwrites the fixture's SFDOORS.DAT from the session and splits the result, so line n is at
// index n - 1. The result of the run is not checked here; a test sees a failed write only through
// the lines it gets.
std::vector<std::string> WrittenLines(DoorFixture& f) {
  f.Run([](Door& d) { WriteSfdoors(d); });
  return LinesOf(f.Read("SFDOORS.DAT"));
}

// Reads the sample with one line replaced (1-based).
bool ReadWithLine(DoorFixture& f, int line, const std::string& text) {
  std::vector<std::string> lines = SampleLines();
  // The line number must be from 1 to 32, as the index is not checked.
  lines[line - 1] = text;
  return ReadAs(f, DosLines(lines));
}

TEST(Sfdoors, ReadsTheHostsFile) {
  DoorFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  ASSERT_FALSE(ReadAs(f, ReadHostFile(kTestdata + "sfdoors.dat")));
  const Session& s = f.s;
  EXPECT_EQ(DropFileType::DropSfdoors, s.DropFileType);
  EXPECT_EQ(17, s.UserRecord);
  EXPECT_EQ("JANE DOE", s.UserName);
  EXPECT_EQ("MAGAZINE", s.UserPassword);
  EXPECT_EQ("JANE", s.UserFirstName);
  EXPECT_EQ("9600", s.BaudText);
  EXPECT_EQ(kOff1, s.LocalMode);
  EXPECT_EQ("2", s.ComPortText);
  EXPECT_EQ(2, s.ComPort);
  EXPECT_EQ(45, s.TimeAllowed);
  EXPECT_EQ(kYes16, s.AnsiDetected);
  EXPECT_EQ(kYes16, s.AnsiGraphics);
  EXPECT_EQ(30, s.SecurityLevel);
  EXPECT_EQ(3, s.Uploads);
  EXPECT_EQ(7, s.Downloads);
  EXPECT_EQ(60, s.DailyTimeLimit);
  EXPECT_EQ(35280, s.LogonSeconds);
  EXPECT_EQ("9:48", s.LogonTime);
  EXPECT_EQ(600, s.LogonMinute);  // the clock's, not the file's
  EXPECT_EQ(kOn1, s.ErrorCorrecting);
  EXPECT_EQ(1, s.NodeNumber);
  EXPECT_EQ(200, s.DailyDownloadKB);
  EXPECT_EQ(512.5, s.UploadKB);
  EXPECT_EQ(2048, s.DownloadKB);
  EXPECT_EQ("541-555-0100", s.HomePhone);
  EXPECT_EQ("SPRINGFIELD, OR", s.UserCity);
  EXPECT_EQ(kYes16, s.LocalDisplay);
  EXPECT_EQ("12-22-26", s.LastCallDate);
  EXPECT_EQ(1, s.TimesOn);
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
}

TEST(Sfdoors, WritesBackByteForByte) {
  DoorFixture f;
  const std::string original = ReadHostFile(kTestdata + "sfdoors.dat");
  ASSERT_FALSE(ReadAs(f, original));
  f.s.MinutesLeft = 45;
  ASSERT_FALSE(f.Run([](Door& d) { WriteSfdoors(d); }));
  EXPECT_EQ(original, f.Read("SFDOORS.DAT"));

  f.s.MinutesLeft = 17;
  f.s.SecurityLevel = 31;
  std::vector<std::string> want = SampleLines();
  want[6] = "17";
  want[10] = "31";
  EXPECT_EQ(want, WrittenLines(f));
}

// Zero in number form is written as "0", so " 0" loses its blank. "LOCAL" and the empty line also
// read as local but go back as they came, not as the "0" WriteSfdoors puts in its list.
TEST(Sfdoors, SpeedLine) {
  struct Case {
    const char* text;
    const char* baud;
    const char* written;
  } cases[] = {
      {"0", "LOCAL", "0"},        {" 0", "LOCAL", "0"},      {"LOCAL", "LOCAL", "LOCAL"}, {"", "LOCAL", ""},
      {"2400", "2400", "2400"},   {"9600 ", "9600 ", "9600 "}, {"19200 BPS", "19200 BPS", "19200 BPS"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    ASSERT_FALSE(ReadWithLine(f, 5, c.text)) << '"' << c.text << '"';
    EXPECT_EQ(c.baud, f.s.BaudText) << '"' << c.text << '"';
    EXPECT_EQ(std::string(c.baud) == "LOCAL" ? kOn1 : kOff1, f.s.LocalMode) << '"' << c.text << '"';
    EXPECT_EQ(c.written, WrittenLines(f)[4]) << '"' << c.text << '"';
  }
}

TEST(Sfdoors, TruthLines) {
  struct Case {
    int line;
    const char* text;
    int16_t ansi;   // AnsiDetected and AnsiGraphics
    int16_t error;  // ErrorCorrecting
    const char* written;
  } cases[] = {
      {10, "TRUE", kYes16, kOn1, "TRUE"},
      {10, "  true ", kYes16, kOn1, "  true "},  // trimmed and upper-cased; goes back as read
      {10, "FALSE", kNo16, kOn1, "FALSE"},
      {10, "YES", kNo16, kOn1, "YES"},
      {21, "TRUE", kYes16, kOn1, "TRUE"},
      {21, "true", kYes16, kOn1, "TRUE"},
      {21, " TRUE", kYes16, kOff1, "FALSE"},  // upper-cased only
      {21, "TRUE ", kYes16, kOff1, "FALSE"},
      {21, "-1", kYes16, kOff1, "FALSE"},
      {21, "", kYes16, kOff1, "FALSE"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    const std::string name = std::to_string(c.line) + ":\"" + c.text + "\"";
    ASSERT_FALSE(ReadWithLine(f, c.line, c.text)) << name;
    EXPECT_EQ(c.ansi, f.s.AnsiDetected) << name;
    EXPECT_EQ(c.ansi, f.s.AnsiGraphics) << name;
    EXPECT_EQ(c.error, f.s.ErrorCorrecting) << name;
    EXPECT_EQ(c.written, WrittenLines(f)[c.line - 1]) << name;
  }
}

// Covers the rounding and the cut to minutes: "3599.5" rounds up to 3600 and gives "1:0", while
// 3599 stays at "0:59". 86399, the last second of a day, gives "23:59", and text without a number
// counts as 0.
TEST(Sfdoors, LogonSeconds) {
  struct Case {
    const char* text;
    int32_t seconds;
    const char* logonTime;
  } cases[] = {
      {"0", 0, "0:0"},          {"32700", 32700, "9:5"},    {"45900", 45900, "12:45"}, {"3599", 3599, "0:59"},
      {"3600", 3600, "1:0"},    {"3599.5", 3600, "1:0"},    {"86399", 86399, "23:59"}, {"abc", 0, "0:0"},
  };
  for (const auto& c : cases) {
    DoorFixture f(DateTime{2026, 12, 22, 14, 7, 0});
    ASSERT_FALSE(ReadWithLine(f, 15, c.text)) << c.text;
    EXPECT_EQ(c.seconds, f.s.LogonSeconds) << c.text;
    EXPECT_EQ(c.logonTime, f.s.LogonTime) << c.text;
    EXPECT_EQ(14 * 60 + 7, f.s.LogonMinute) << c.text;
    // Text that is no number goes back as read.
    EXPECT_EQ(IsNumberForm(c.text) ? std::to_string(c.seconds) : c.text, WrittenLines(f)[14]) << c.text;
  }
}

// Text and number are stored separately. "COM2" does not start with a number and gives port 0, yet
// the text returns unchanged, as does " 3" with its blank.
TEST(Sfdoors, PortLine) {
  struct Case {
    const char* text;
    int16_t port;
  } cases[] = {{"2", 2}, {"1", 1}, {" 3", 3}, {"0", 0}, {"COM2", 0}, {"", 0}};
  for (const auto& c : cases) {
    DoorFixture f;
    ASSERT_FALSE(ReadWithLine(f, 6, c.text)) << c.text;
    EXPECT_EQ(c.port, f.s.ComPort) << c.text;
    EXPECT_EQ(c.text, f.s.ComPortText) << c.text;
    EXPECT_EQ(c.text, WrittenLines(f)[5]) << c.text;
  }
}

// Index i is line i + 1. Shows which lines are trimmed, rounded or clamped: 36000.7 becomes 36001
// as an int32, and 70000 stops at 32767 as an int16. "12.25 KB" is read as 12.25 from its leading
// number.
TEST(Sfdoors, TextAndNumberForms) {
  DoorFixture f;
  std::vector<std::string> lines = SampleLines();
  lines[1] = "  JANE DOE  ";
  lines[2] = " MAGAZINE";
  lines[3] = "Janie ";
  lines[7] = "36000.7";     // kept int32
  lines[10] = "0100";
  lines[24] = "70000";      // kept int16, clamped
  lines[25] = "-3";
  lines[26] = "5";          // kept double
  lines[27] = "0.1";
  lines[28] = "1e3";
  lines[29] = "12.25 KB";
  lines[30] = " 541-555-0100 ";  // not trimmed
  ASSERT_FALSE(ReadAs(f, DosLines(lines)));
  EXPECT_EQ("JANE DOE", f.s.UserName);
  EXPECT_EQ("MAGAZINE", f.s.UserPassword);
  EXPECT_EQ("Janie", f.s.UserFirstName);
  EXPECT_EQ(100, f.s.SecurityLevel);
  EXPECT_EQ(0.1, f.s.DailyDownloadKB);
  EXPECT_EQ(1000, f.s.UploadKB);
  EXPECT_EQ(12.25, f.s.DownloadKB);

  f.s.MinutesLeft = 45;
  // Starts from the lines as given, so a line not replaced below must come back exactly, such as
  // the phone number with its blanks.
  std::vector<std::string> want = lines;
  want[1] = "JANE DOE";
  want[2] = "MAGAZINE";
  want[3] = "Janie";
  want[7] = "36001";
  want[10] = "100";
  want[24] = "32767";
  want[28] = "1000";  // "12.25 KB" is not in number form: as read
  EXPECT_EQ(want, WrittenLines(f));
}

TEST(Sfdoors, DamagedFilesAreRefused) {
  std::string sample = DosLines(SampleLines());
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"31 lines", FirstLines(sample, 31)},
      {"LF-only, 31 lines", LfOnly(FirstLines(sample, 31))},
      {"Ctrl-Z before line 32", CtrlZAfterLine(sample, 31)},
      {"5 bytes", "17\r\nJ"},  // no size check: the lines run out
  };
  for (const auto& c : cases) {
    DoorFixture f;
    EXPECT_TRUE(ReadAs(f, c.bytes)) << c.name;
    EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  62 ")) << c.name;
    EXPECT_FALSE(ScreenHas(f.screen, "Error reading")) << c.name;
    EXPECT_EQ(c.bytes, f.Read("SFDOORS.DAT")) << c.name;
  }

  // No file is written here, so the open itself fails, with error 53 instead of 62.
  DoorFixture f;
  f.s.DropFilePath = f.Path("SFDOORS.DAT");
  EXPECT_TRUE(f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropSfdoors); }));
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  53 "));
}

// A whole local session from a lower-case file name.
TEST(Sfdoors, WholeLocalSession) {
  DoorFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  std::vector<std::string> lines = SampleLines();
  lines[4] = "0";
  f.Write("sfdoors.dat", DosLines(lines));
  // The configuration names the file in capitals while the one on disk is in lower case, so
  // start-up has to find it regardless of case.
  f.Write("door.cfg", DosLines({"SFDOORS.DAT", "Test BBS", "Sam", "Sysop", "MAG", "0"}));
  f.RunProgram("door.cfg", [](Door& d) {
    StartDoor(d);
    d.platform.clock.Sleep(10 * 60);
    ExitDoor(d, "Y");
  });
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  EXPECT_EQ(kOn1, f.s.LocalMode);
  std::vector<std::string> want = lines;
  want[6] = "35";  // 45 - 10
  EXPECT_EQ(want, LinesOf(f.Read("sfdoors.dat")));
}

}  // namespace
}  // namespace folvane
