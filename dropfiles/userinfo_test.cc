/*
 * Checks the reading and writing of USERINFO.DAT together with the DOOR.SYS it depends on. The
 * reader takes DOOR.SYS first and then lays the USERINFO.DAT values over it, so a field found in
 * both must end with the second file's value and the others must keep the first's. The tests place
 * both files in a fixture, read them, and then either inspect the session, call the writer
 * directly or leave through ExitDoor. The exit tests also fix the order of writing: USERINFO.DAT
 * before DOOR.SYS, and only when the caller logs off.
 */
#include <gtest/gtest.h>

#include <filesystem>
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

// The pair a host writes for a console logon: DOOR.SYS with COM0:, and
// USERINFO.DAT giving the caller's speed.
std::string DoorSysBytes() { return Testdata("USERINFO_DOOR.SYS"); }
std::string UserinfoBytes() { return Testdata("USERINFO.DAT"); }

// Owns the fixture that holds both files. Read returns true when the run ended the program, so a
// normal read is asserted as false.
struct UserinfoFiles {
  DoorFixture f;
  bool Read(const std::string& userinfo, const std::string& door_sys = DoorSysBytes()) {
    f.Write("DOOR.SYS", door_sys);
    f.Write("USERINFO.DAT", userinfo);
    // Only USERINFO.DAT is named; the reader looks for DOOR.SYS beside it, which is why both files
    // are written first.
    f.s.DropFilePath = f.Path("USERINFO.DAT");
    return f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropUserinfo); });
  }
  // A missing log and an empty one both give "", so a test can compare with "" to show that no
  // error was recorded.
  std::string ErrorLog() { return f.Exists("TESSLY.ERR") ? f.Read("TESSLY.ERR") : ""; }
};

TEST(Userinfo, ReadsOverTheDoorSysValues) {
  UserinfoFiles t;
  ASSERT_FALSE(t.Read(UserinfoBytes()));
  const Session& s = t.f.s;
  EXPECT_EQ(DropFileType::DropUserinfo, s.DropFileType);
  EXPECT_EQ(t.f.Path("USERINFO.DAT"), s.DropFilePath);
  EXPECT_EQ("Martha Kellerman", s.UserName);
  // Derived from the name in USERINFO.DAT, after it has replaced the one from DOOR.SYS.
  EXPECT_EQ("Martha", s.UserFirstName);
  EXPECT_EQ("14400", s.BaudText);  // replaces the LOCAL of the COM0: port rule
  EXPECT_EQ(0, s.ComPort);
  EXPECT_EQ("Y", s.AnsiNgText);
  EXPECT_EQ(1, s.ErrorCorrecting);  // DOOR.SYS line 38 said N
  EXPECT_EQ("21:14", s.LogonTime);
  EXPECT_EQ(21 * 60 + 14, s.LogonMinute);
  EXPECT_EQ(52, s.TimeAllowed);
  EXPECT_EQ("Marty K", s.AliasName);
  // The rest stays as DOOR.SYS gave it.
  EXPECT_EQ("ASHFORD, KY", s.UserCity);
  EXPECT_EQ(30, s.SecurityLevel);
  EXPECT_EQ("COM0:", s.ComPortText);
}

TEST(Userinfo, LineConversions) {
  struct Case {
    int line;
    const char* text;
    const char* door_sys_38;
    int16_t error_correcting;
    const char* logon_time;
    int16_t logon_minute;
    int16_t time_allowed;
  } cases[] = {
      {5, " Y ", "N", 1, "21:14", 1274, 52},      {5, "y", "Y", 0, "21:14", 1274, 52},
      {5, "N", "Y", 0, "21:14", 1274, 52},        {6, "23:59", "N", 1, "23:59", 1439, 52},
      {6, " 9:05pm", "N", 1, "9:05", 545, 52},    {6, "", "N", 1, "", 0, 52},
      {8, "99999", "N", 1, "21:14", 1274, 32767}, {8, "none", "N", 1, "21:14", 1274, 0},
  };
  for (const auto& c : cases) {
    UserinfoFiles t;
    ASSERT_FALSE(t.Read(WithLines(UserinfoBytes(), {{c.line, c.text}}), WithLines(DoorSysBytes(), {{38, c.door_sys_38}})))
        << c.line << " " << c.text;
    const Session& s = t.f.s;
    std::string name = std::to_string(c.line) + " \"" + c.text + '"';
    EXPECT_EQ(c.error_correcting, s.ErrorCorrecting) << name;
    EXPECT_EQ(c.logon_time, s.LogonTime) << name;
    EXPECT_EQ(c.logon_minute, s.LogonMinute) << name;
    EXPECT_EQ(c.time_allowed, s.TimeAllowed) << name;
  }
}

// Carries the result out of StartAndNoteLocalMode, which is a plain function and can capture
// nothing. -9 is neither on (1) nor off (0), so it shows that start-up never got as far as the
// copy.
int16_t g_local_mode = -9;
void StartAndNoteLocalMode(Door& door) {
  StartDoor(door);
  g_local_mode = door.session.LocalMode;
}

TEST(Userinfo, LineTwoAloneDecidesLocalOrRemote) {
  struct Case {
    const char* line2;
    int16_t local_mode;
  } cases[] = {{"2400", kOff1}, {"LOCAL", kOn1}, {"local", kOff1}};
  for (const auto& c : cases) {
    DoorFixture f;
    f.Write("door.sys", DoorSysBytes());  // COM0:, a local call by its port rule
    f.Write("USERINFO.DAT", WithLines(UserinfoBytes(), {{2, c.line2}}));
    f.Write("FOLVANE.CFG", DosLines({f.Path("userinfo.dat"), "Test BBS", "Sam", "Sysop"}));
    // Reset for each case, or a value left by the case before could pass for this one's.
    g_local_mode = -9;
    f.RunProgram(f.Path("FOLVANE.CFG"), StartAndNoteLocalMode);
    EXPECT_EQ(c.local_mode, g_local_mode) << c.line2;
    EXPECT_EQ(c.line2, f.s.BaudText) << c.line2;
    EXPECT_FALSE(f.Exists("TESSLY.ERR")) << c.line2;
  }
}

// Reads the pair, then ends the session in `mode` with 40 minutes left.
struct ExitCase {
  const char* name;
  const char* mode;
  int16_t logoff_requested;
};

// Returns void because gtest's ASSERT macros need it. A failed one leaves only this helper, and
// the calling test goes on.
void ReadAndExit(UserinfoFiles& t, const ExitCase& c) {
  ASSERT_FALSE(t.Read(UserinfoBytes()));
  Session& s = t.f.s;
  // StartDoor is not run here, so the values the exit works with are set by hand.
  s.LocalMode = kOn1;
  s.LocalDisplay = kYes16;
  s.LogoffRequested = c.logoff_requested;
  s.MinutesLeft = 40;
  s.MinutesUsed = 7;
  std::string mode = c.mode;
  // ExitDoor ends the program, so true is the expected result.
  ASSERT_TRUE(t.f.Run([&](Door& d) { ExitDoor(d, mode); }));
}

TEST(Userinfo, GoodbyeRewritesBothFiles) {
  UserinfoFiles t;
  ReadAndExit(t, {"goodbye", "G", kOn1});
  EXPECT_EQ(WithLines(UserinfoBytes(), {{8, "40"}, {16, "Y"}}), t.f.Read("USERINFO.DAT"));
  EXPECT_EQ(WithLines(DoorSysBytes(), {{10, "Martha Kellerman"},
                                  {17, "11-04-26"},
                                  {19, "40"},
                                  {36, "Marty K"},
                                  {38, "Y"},
                                  {39, "Y"},
                                  {44, "21:14"}}),
            t.f.Read("DOOR.SYS"));
  EXPECT_EQ("", t.ErrorLog());
}

TEST(Userinfo, OtherEndsLeaveUserinfoAsTheHostWroteIt) {
  const ExitCase cases[] = {{"quit to the BBS", "Y", kOff1}, {"carrier lost", "N", kOff1}};
  for (const auto& c : cases) {
    UserinfoFiles t;
    ReadAndExit(t, c);
    EXPECT_EQ(UserinfoBytes(), t.f.Read("USERINFO.DAT")) << c.name;
    auto door_sys = DosTextLines(t.f.Read("DOOR.SYS"));
    ASSERT_EQ(52u, door_sys.size()) << c.name;
    EXPECT_EQ("40", door_sys[19 - 1]) << c.name;
    EXPECT_EQ("0", door_sys[2 - 1]) << c.name;  // DOOR.SYS's own speed, not USERINFO's
  }
}

TEST(Userinfo, WriterForms) {
  UserinfoFiles t;
  ASSERT_FALSE(t.Read(WithLines(UserinfoBytes(), {{5, "yes"}, {10, "0042"}, {11, "x"}, {17, "99999"}, {18, "-3.5"}})));
  t.f.s.MinutesLeft = 0;
  t.f.Run([](Door& d) { WriteUserinfo(d); });
  auto out = DosTextLines(t.f.Read("USERINFO.DAT"));
  ASSERT_EQ(18u, out.size());
  EXPECT_EQ("yes", out[5 - 1]) << "not Y or N, and unchanged: as read";
  EXPECT_EQ("0", out[8 - 1]);
  EXPECT_EQ("42", out[10 - 1]);
  EXPECT_EQ("x", out[11 - 1]) << "no number: as read";
  EXPECT_EQ("99999", out[17 - 1]);  // 32-bit: not clamped to 16 bits
  EXPECT_EQ("-4", out[18 - 1]);
  EXPECT_EQ("21:14 11/04/26", out[6 - 1]);  // the whole line, not the cut logon time
}

TEST(Userinfo, RefusedFiles) {
  const size_t lines = DosTextLines(UserinfoBytes()).size();
  struct Case {
    const char* name;
    std::string userinfo;
    std::string door_sys;
    int code;
  } cases[] = {
      {"USERINFO.DAT a line short", FirstLines(UserinfoBytes(), lines - 1), DoorSysBytes(), 62},
      {"USERINFO.DAT LF-only, a line short", LfOnly(FirstLines(UserinfoBytes(), lines - 1)), DoorSysBytes(), 62},
      {"USERINFO.DAT cut by a Ctrl-Z", WithLines(UserinfoBytes(), {{12, "\x1a"}}), DoorSysBytes(), 62},
      {"DOOR.SYS a line short", UserinfoBytes(), DoorSysBytes().substr(0, DoorSysBytes().rfind("4\r\n")), 62},
  };
  for (const auto& c : cases) {
    UserinfoFiles t;
    ASSERT_TRUE(t.Read(c.userinfo, c.door_sys)) << c.name;
    EXPECT_NE(std::string::npos, t.ErrorLog().find("ERROR #  " + std::to_string(c.code) + "  in Line")) << c.name;
  }

  // With USERINFO.DAT missing the code is 53, and the name in capitals shows that the DOOR.SYS
  // values were already in the session.
  UserinfoFiles missing;
  missing.f.Write("DOOR.SYS", DoorSysBytes());
  missing.f.s.DropFilePath = missing.f.Path("USERINFO.DAT");
  ASSERT_TRUE(missing.f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropUserinfo); }));
  EXPECT_NE(std::string::npos, missing.ErrorLog().find("ERROR #  53  in Line"));
  EXPECT_EQ("MARTHA KELLERMAN", missing.f.s.UserName);  // DOOR.SYS was read first
}

TEST(Userinfo, FailedWriteStopsBeforeDoorSys) {
  UserinfoFiles t;
  ASSERT_FALSE(t.Read(UserinfoBytes()));
  std::filesystem::remove(t.f.Path("USERINFO.DAT"));
  // A directory under the file's name makes the write fail; the file is removed first to free the
  // name.
  std::filesystem::create_directory(t.f.Path("USERINFO.DAT"));
  Session& s = t.f.s;
  s.LocalMode = kOn1;
  s.LogoffRequested = kOn1;
  ASSERT_TRUE(t.f.Run([](Door& d) { ExitDoor(d, "G"); }));
  EXPECT_NE(std::string::npos, t.ErrorLog().find("ERROR #  75  in Line"));
  // The failure ends the program before DOOR.SYS is touched, so it still has the bytes the test
  // put there.
  EXPECT_EQ(DoorSysBytes(), t.f.Read("DOOR.SYS"));
}

}  // namespace
}  // namespace folvane
