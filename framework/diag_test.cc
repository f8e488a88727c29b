/*
 * Checks which lines the diagnostic log gets for endings, failed start-ups and missing files. The
 * tests run door code on a DoorFixture and compare what collects in f.system.diag; the last one
 * calls FailureLine directly. Run is expected to be false when the code it ran came back, and true
 * when that code ended the session.
 */
#include "framework/diag.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/checks.h"
#include "framework/dos_text.h"
#include "framework/errors.h"
#include "framework/events.h"
#include "framework/exit.h"
#include "framework/prompts.h"
#include "framework/startup.h"
#include "framework/testing/door_fixture.h"
#include "framework/text_forms.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

// A whole start-up from a DOOR.SYS (node 7), then `after` ends the session.
struct EndingCase {
  const char* reason;
  // Called before StartDoor, for events that must already be waiting when the session begins.
  void (*arrange)(DoorFixture&);
  void (*after)(Door&);
};

// Fills the arrange slot of cases that need nothing set up, because the loop calls the pointer
// without a null test.
void NoArrangement(DoorFixture&) {}

// Every case goes through the same start-up on a fixture of its own, so a dropped carrier or a
// moved clock cannot reach the next case. The events are timed on the fake clock: the carrier
// drops at 3 and the sleep of 5 passes it, and F8 comes at 1 with a sleep of 2.
TEST(DiagLog, EachEndingNamesItsReason) {
  const EndingCase cases[] = {
      {"quit", NoArrangement, [](Door& d) { ExitDoor(d, "Y"); }},
      {"goodbye", NoArrangement, [](Door& d) { ExitDoor(d, "G"); }},
      {"hang-up", [](DoorFixture& f) { f.serial.DropCarrierAt(3); },
       [](Door& d) {
         d.platform.clock.Sleep(5);
         SafePoint(d);
       }},
      {"signal", NoArrangement,
       [](Door& d) {
         dynamic_cast<FakeSystem&>(d.platform.system).terminate = true;
         SafePoint(d);
       }},
      {"time expired", NoArrangement,
       [](Door& d) {
         d.session.TimeAdjust = 59;  // one minute left
         // 31 seconds is just over the 30 of kTickSeconds, so the tick is due when SafePoint runs.
         d.platform.clock.Sleep(31);
         SafePoint(d);
       }},
      {"keyboard time-out", NoArrangement,
       [](Door& d) {
         // One second more than the IdleLimit of 300 that the loop sets for each case.
         d.platform.clock.Sleep(301);
         IdleCheck(d, d.session.LastActivity);
       }},
      {"sysop", [](DoorFixture& f) { f.keyboard.Press(ExtKey(kScanF8), 1); },
       [](Door& d) {
         d.platform.clock.Sleep(2);
         SafePoint(d);
       }},
      {"error", NoArrangement, [](Door& d) { ReportError(d, 61, 0); }},
  };
  for (const EndingCase& c : cases) {
    DoorFixture f;
    std::vector<std::string> doorSys = SampleDoorSys();
    doorSys[0] = "COM1:";
    doorSys[3] = "7";  // node
    WriteSessionFiles(f, doorSys, {});
    f.serial.SetDescription("COM1 /dev/ttyS0 (TESSALY_COM1), telnet off, cp437");
    f.door.command_line = "CONFIG.CFG";
    f.s.IdleLimit = 300;
    c.arrange(f);
    // StartDoor has to come back with the session running, or the ending under test would never be
    // reached.
    ASSERT_FALSE(f.Run(StartDoor)) << c.reason;
    EXPECT_TRUE(f.Run(c.after)) << c.reason;
    const std::vector<std::string>& diag = f.system.diag;
    // Guards front and back below, which are undefined on an empty vector. The size is a minimum
    // because an ending may log lines of its own between the first and the last.
    ASSERT_GE(diag.size(), 2u) << c.reason;
    EXPECT_EQ("node 7: session start: DOOR.SYS " + Upper(f.Path("DOOR.SYS")) + " (" + f.Path("DOOR.SYS") +
                  "), line COM1 /dev/ttyS0 (TESSALY_COM1), telnet off, cp437",
              diag.front())
        << c.reason;
    EXPECT_EQ(std::string("node 7: session end: ") + c.reason, diag.back()) << c.reason;
  }
}

// Both cases stop before a drop file is read, so the node is still 0 and no session start line
// appears: the log holds the note and the end, nothing else.
TEST(DiagLog, StartUpEndsWithoutASessionSayWhy) {
  struct Case {
    const char* commandLine;
    std::vector<std::string> config;
    const char* note;
  } cases[] = {
      {" /5", {}, "node 0: no configuration file on the command line"},
      {"BAD.CFG", {"C:\\BBS\\PCBOARD.DAT", "BBS", "Sam", "Sysop"},
       "node 0: configuration error: BAD.CFG: line 1 (C:\\BBS\\PCBOARD.DAT) names no drop-file kind"},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    if (!c.config.empty()) f.Write("BAD.CFG", DosLines(c.config));
    f.RunProgram(c.commandLine, [](Door& d) { StartDoor(d); });
    EXPECT_EQ((std::vector<std::string>{c.note, "node 0: session end: error"}), f.system.diag) << c.commandLine;
  }
}

TEST(DiagLog, AReaderThatFailsNamesTheNodeTheDropFileGave) {
  struct Case {
    size_t lines;  // of DOOR.SYS, which holds the node on line 4
    const char* node;
  } const kCases[] = {{30, "node 7: "}, {4, "node 7: "}, {3, "node 0: "}};
  for (const Case& c : kCases) {
    DoorFixture f;
    std::vector<std::string> doorSys = SampleDoorSys();
    doorSys[3] = "7";
    std::string commandLine = WriteSessionFiles(f, doorSys, {});
    // Cuts the complete file written just above, so the missing lines are the only thing wrong
    // with it.
    f.Write("DOOR.SYS", FirstLines(f.Read("DOOR.SYS"), c.lines));
    f.RunProgram(commandLine, [](Door& d) { StartDoor(d); });
    ASSERT_EQ(2u, f.system.diag.size()) << c.lines;
    EXPECT_TRUE(f.system.diag[0].starts_with(std::string(c.node) + "error 62 Input Past End: ")) << f.system.diag[0];
    EXPECT_EQ(std::string(c.node) + "session end: error", f.system.diag[1]);
  }
}

TEST(DiagLog, EachMissingFileTheCallerMeetsIsLoggedOnceWithItsFile) {
  DoorFixture f;
  f.UseLocalSession();
  f.s.NodeNumber = 3;
  // A directory exists without being a regular file, which brings out the other wording.
  std::filesystem::create_directory(f.Path("MAG5"));
  // Upper-cased as a configuration may give them: the log shows the file each resolves to.
  const std::string idx = Upper(f.Path("MAG.IDX")), issue4 = Upper(f.Path("MAG4")), issue5 = Upper(f.Path("MAG5"));
  // Six calls must give three lines. The name padded with blanks counts as the same file, and Run
  // is false because a missing file does not end the session.
  EXPECT_FALSE(f.Run([&](Door& d) {
    for (const std::string& name : {idx, issue4, idx, " " + issue4 + " ", issue5, issue5}) ShowFile(d, name, 0);
  }));
  const std::string shown = ": the caller was shown \"File not found!\"";
  EXPECT_EQ((std::vector<std::string>{
                "node 3: " + idx + " (" + f.Path("MAG.IDX") + ") is not there" + shown,
                "node 3: " + issue4 + " (" + f.Path("MAG4") + ") is not there" + shown,
                "node 3: " + issue5 + " (" + f.Path("MAG5") + ") is not a regular file" + shown,
            }),
            f.system.diag);
}

TEST(DiagLog, FailureLineCarriesTheSysopsDetail) {
  DoorFixture f;
  f.s.NodeNumber = 2;
  EXPECT_EQ("node 2: error 53 File not found: QZ.CFG: No such file or directory",
            FailureLine(f.door, 53, "QZ.CFG: No such file or directory"));
  // A code without a text of its own still gives a full line, and an empty detail leaves no colon
  // behind.
  EXPECT_EQ("node 2: error 99 Undefined error", FailureLine(f.door, 99, ""));
}

}  // namespace
}  // namespace folvane
