/*
 * Tests the log line forms, the two error entry points and the write-back of the drop file on the
 * error path. The tests run a door function in a fixture with scripted keys, serial line and
 * clock, then look at the screen, the bytes sent to the caller, the log files and the time used.
 * Which log form appears tells which way the program ended: " in Line" comes from ReportError, "AT
 * LINE" from ExitDoor.
 */
#include "framework/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/dos_text.h"
#include "framework/events.h"
#include "framework/exit.h"
#include "framework/startup.h"
#include "framework/text_forms.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

// The fraction shows that seconds are cut, not rounded: 7.6 must print as 07.
const DateTime kWhen{1992, 3, 12, 14, 2, 7.6};

TEST(Errors, LogLineForms) {
  EXPECT_EQ("Tessaly: ERROR #  53  in Line 0  ON 03-12-1992 AT 14:02:07", ErrorLogLine(53, 0, kWhen));
  EXPECT_EQ("Tessaly: ERROR #  53  AT LINE  0  ON 03-12-1992 AT 14:02:07", ErrorExitLogLine(53, 0, kWhen));
  // A negative location takes the place of the leading blank, so nothing separates it from "Line".
  EXPECT_EQ("Tessaly: ERROR #  62  in Line-4  ON 03-12-1992 AT 14:02:07", ErrorLogLine(62, -4, kWhen));
}

TEST(Errors, ReportErrorShowsLogsAndEnds) {
  DoorFixture f(DateTime{1992, 3, 12, 14, 2, 5.5});  // the line is written after the 2-second wait
  f.UseRemoteSession();
  EXPECT_TRUE(f.Run([](Door& d) { ReportError(d, 99, 0); }));
  bool shown = false;
  for (int r = 1; r <= 23; ++r) shown |= f.screen.RowText(r).find("Undefined error  Aborting.......") == 0;
  EXPECT_TRUE(shown);
  EXPECT_EQ(2, f.screen.Bells());
  EXPECT_FALSE(f.serial.IsOpen());
  EXPECT_EQ("Tessaly: ERROR #  99  in Line 0  ON 03-12-1992 AT 14:02:07\r\n", f.Read("TESSLY.ERR"));
  EXPECT_EQ("", f.serial.Sent()) << "the caller is told nothing";
}

// Both runs share one fixture and so one directory; the second must add to what the first left.
TEST(Errors, LogIsAppendedNeverTruncated) {
  DoorFixture f;
  f.Write("TESSLY.ERR", "earlier line\r\n");
  f.Run([](Door& d) { ReportError(d, 53, 0); });
  f.Run([](Door& d) { ReportError(d, 62, 0); });
  std::string log = f.Read("TESSLY.ERR");
  EXPECT_EQ(0u, log.find("earlier line\r\nTessaly: ERROR #  53 "));
  EXPECT_NE(std::string::npos, log.find("\r\nTessaly: ERROR #  62 "));
}

TEST(Errors, UnwritableLogLosesTheLineOnly) {
  DoorFixture f;
  f.UseRemoteSession();
  WriteHostFile(f.Path("TESSLY.ERR"), "");
  std::filesystem::remove(f.Path("TESSLY.ERR"));
  // A directory under the log's name makes the append fail, and the run must still reach the
  // closing of the port.
  std::filesystem::create_directory(f.Path("TESSLY.ERR"));
  EXPECT_TRUE(f.Run([](Door& d) { ReportError(d, 53, 0); }));
  EXPECT_FALSE(f.serial.IsOpen());
}

TEST(Errors, TrapShowsBigErrorThenReports) {
  DoorFixture f;
  f.UseLocalSession();
  double start = f.clock.Monotonic();
  EXPECT_TRUE(f.Run([](Door& d) { ErrorTrap(d, RunTimeError{53, 0, ""}); }));
  int inked = 0;
  // Six letters of 8 by 8 cells fill rows 8 to 15 and 48 columns; 219 is the full block and 12 the
  // colour given to BigText.
  for (int r = 8; r < 16; ++r)
    for (int c = 15; c < 15 + 48; ++c) inked += f.screen.Char(r, c) == 219 && f.screen.Attr(r, c) == 12;
  EXPECT_GT(inked, 40) << "ERROR! in block letters at row 8, column 15";
  // A unit lasts 18 ticks of 18.2 a second, so the 5 and 2 units make 126 ticks, about 6.92
  // seconds.
  EXPECT_NEAR(7 * 18 / 18.2, f.clock.Monotonic() - start, 0.01) << "5 s, then 2 s";
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  53  in Line 0 "));
}

// The key at 1.0 ends the trap's wait and the one at 1.5 ends ReportError's, so the whole takes
// 1.5 seconds instead of 6.92.
TEST(Errors, TrapWaitEndsOnALocalKey) {
  DoorFixture f;
  f.UseLocalSession();
  f.keyboard.Press(CharKey(' '), 1.0);
  f.keyboard.Press(CharKey(' '), 1.5);
  f.Run([](Door& d) { ErrorTrap(d, RunTimeError{61, 0, ""}); });
  EXPECT_NEAR(1.5, f.clock.Monotonic(), 0.01);
}

// A remote DOOR.SYS session with F8 armed as start-up arms it, and a drop
// file to write back.
struct ErrorScreenFixture : DoorFixture {
  ErrorScreenFixture() {
    UseRemoteSession();
    Write("DOOR.SYS", DosLines(SampleDoorSys()));
    s.DropFilePath = Path("DOOR.SYS");
    // A value set in the session only, so finding it in DOOR.SYS proves that the file was written
    // back.
    s.SecurityLevel = 77;
    InstallHandler(door, EventKind::F8, [](Door& d) { ExitDoor(d, "Y"); });
    EnableEvent(door, EventKind::F8, true);
  }
  // The security level is the fifteenth line, index 14; at() throws when the file is shorter.
  std::string LevelWrittenBack() const { return DosTextLines(Read("DOOR.SYS")).at(14); }
};

// F8 ends the trap's wait and is marked pending, and the safe point then runs ExitDoor with "Y".
// That ends the program before ReportError is reached, so the log holds the "AT LINE" form alone.
TEST(ErrorScreen, F8DuringTheTrapsWaitRunsAfterItWithTheFarewell) {
  ErrorScreenFixture f;
  f.keyboard.Press(ExtKey(kScanF8), 1.0);
  EXPECT_TRUE(f.Run([](Door& d) { ErrorTrap(d, RunTimeError{61, 0, ""}); }));
  EXPECT_TRUE(ScreenHas(f.serial.CallerScreen(), "Thank you for using Folvane"));
  EXPECT_EQ("77", f.LevelWrittenBack());
  std::string log = f.Read("TESSLY.ERR");
  EXPECT_NE(std::string::npos, log.find("ERROR #  61  AT LINE  0 ")) << log;
  EXPECT_EQ(std::string::npos, log.find(" in Line")) << log;
}

TEST(ErrorScreen, KeysTypedBeforeTheFailureEndBothWaits) {
  ErrorScreenFixture f;
  // One key for each wait: ErrorTrap's takes 'a' and ReportError's takes 'b', so no time passes.
  f.door.keys.push_back(CharKey('a'));
  f.door.keys.push_back(CharKey('b'));
  EXPECT_TRUE(f.Run([](Door& d) { ErrorTrap(d, RunTimeError{61, 0, ""}); }));
  EXPECT_NEAR(0, f.clock.Monotonic(), 0.01);
  EXPECT_TRUE(f.door.keys.empty());
}

// The caller's bytes wake the waits but are not theirs: both run their time.
TEST(ErrorScreen, CallersBytesLeftUnreadDoNotHoldTheWaits) {
  ErrorScreenFixture f;
  f.serial.CallerSends("typed ahead");
  EXPECT_TRUE(f.Run([](Door& d) { ErrorTrap(d, RunTimeError{61, 0, ""}); }));
  EXPECT_NEAR(7 * 18 / 18.2, f.clock.Monotonic(), 0.2);
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find(" 61 "));
}

// The key is seen as trapped and cuts the wait to 0.5 seconds, but ReportError goes straight on to
// its log line and the end.
TEST(ErrorScreen, F8DuringTheReportsWaitEndsItButRunsNoHandler) {
  ErrorScreenFixture f;
  f.keyboard.Press(ExtKey(kScanF8), 0.5);
  EXPECT_TRUE(f.Run([](Door& d) { ReportError(d, 61, 0); }));
  EXPECT_NEAR(0.5, f.clock.Monotonic(), 0.01);
  EXPECT_EQ(std::string::npos, f.serial.Sent().find("Thank you")) << "the caller is told nothing";
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find(" in Line"));
}

// A DOOR.SYS session through start-up, five minutes in, then the usage log's disk fills.
void FiveMinutesThenDiskFull(Door& d) {
  // Start-up must come first: it reads the drop file, and without that there would be nothing to
  // write back.
  StartDoor(d);
  d.platform.clock.Sleep(5 * 60);
  Fail(kErrDiskFull, "QZ.LOG: No space left on device");
}

struct WholeSessionFixture : DoorFixture {
  WholeSessionFixture() {
    WriteSessionFiles(*this, SampleDoorSys(), {});
    s.DoorTitle = "Folvane";
    s.IdleLimit = 300;
  }
  std::vector<std::string> DoorSysLines() const { return DosTextLines(Read("DOOR.SYS")); }
};

TEST(ErrorPath, AnErrorAfterTheDropFileWasReadStillWritesItBack) {
  WholeSessionFixture f;
  f.RunProgram("CONFIG.CFG", FiveMinutesThenDiskFull);
  EXPECT_EQ("55", f.DoorSysLines().at(18)) << "the BBS learns the minutes used";
  std::string log = f.Read("TESSLY.ERR");
  EXPECT_EQ(0u, log.find("Tessaly: ERROR #  61  in Line 0  ON ")) << log;
  // The first line end found is also the last two bytes of the file, so there is exactly one line.
  EXPECT_EQ(log.size() - 2, log.find("\r\n")) << "one line, in its own form";
  EXPECT_EQ(std::string::npos, f.serial.Sent().find("Thank you")) << "silent, as mode N";
  const std::vector<std::string>& diag = f.system.diag;
  ASSERT_EQ(3u, diag.size());
  EXPECT_EQ("node 1: session start: DOOR.SYS " + Upper(f.Path("DOOR.SYS")) + " (" + f.Path("DOOR.SYS") + "), local", diag[0]);
  EXPECT_EQ("node 1: error 61 Disk Full: QZ.LOG: No space left on device", diag[1]);
  EXPECT_EQ("node 1: session end: error", diag[2]);
  for (const std::string& line : diag) EXPECT_EQ(std::string::npos, line.find("DEMO")) << "the password";
}

// ExitDoor's write fails, which sets write_back_failed before ErrorTrap is called. ReportError
// sees the mark and skips door.write_back, so the diagnostic log gets one error line and not two.
TEST(ErrorPath, AFailedWriteBackIsNotTriedAgain) {
  WholeSessionFixture f;
  f.RunProgram("CONFIG.CFG", [](Door& d) {
    StartDoor(d);
    std::filesystem::remove("DOOR.SYS");
    std::filesystem::create_directory("DOOR.SYS");  // the write-back cannot replace a directory
    ExitDoor(d, "Y");
  });
  EXPECT_TRUE(std::filesystem::is_directory(f.Path("DOOR.SYS")));
  std::string log = f.Read("TESSLY.ERR");
  EXPECT_EQ(log.size() - 2, log.find("\r\n")) << log;
  int failures = 0;
  for (const std::string& line : f.system.diag) failures += line.find(": error ") != std::string::npos;
  EXPECT_EQ(1, failures) << "the write-back's own failure only";
}

TEST(ErrorPath, AFailureBeforeTheDropFileWasReadWritesNothing) {
  WholeSessionFixture f;
  // The configured path leads to a missing directory, while a good DOOR.SYS lies in the fixture's
  // own. Start-up must fail on the first and leave the second as it was.
  f.Write("CONFIG.CFG", DosLines({f.Path("MISSING/DOOR.SYS"), "BBS", "Sam", "Sysop"}));
  f.RunProgram("CONFIG.CFG", [](Door& d) { StartDoor(d); });
  EXPECT_EQ(SampleDoorSys(), f.DoorSysLines()) << "the other DOOR.SYS is left alone";
  ASSERT_EQ(2u, f.system.diag.size());
  EXPECT_EQ(0u, f.system.diag[0].find("node 0: error 76 Path not found: ")) << f.system.diag[0];
  EXPECT_NE(std::string::npos, f.system.diag[0].find("MISSING/DOOR.SYS: ")) << "the sysop line's detail";
  EXPECT_EQ("node 0: session end: error", f.system.diag[1]);
}

}  // namespace
}  // namespace folvane
