/*
 * Runs the start-up sequence against a fixture with its own files, clock, screen, keyboard and
 * serial line, then looks at what it left behind. Most tests write a drop file and a four-line
 * configuration naming it, pass the configuration on the command line and run StartDoor as the
 * main routine. The results are read from the session fields, the screen rows, the serial log, the
 * diagnostic lines and the error file. Order matters in many of them: the error trap is armed
 * before the configuration is opened, the drop file is read before local or remote is decided, and
 * the line is opened before the first screen is sent.
 */
#include "framework/startup.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/dos_text.h"
#include "framework/events.h"
#include "framework/exit.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

// A main routine that returns as soon as StartDoor does, so a test sees the state and the serial
// log of start-up alone.
void StartOnly(Door& d) { StartDoor(d); }

// Only the character after the slash counts, so "/12" gives 1 and "/X" gives 0. A later word with
// a second slash, such as "/etc/other", stays part of the path. A lone first word is a switch up
// to three characters long: "/5" leaves an empty path, while "/123" is itself the path.
TEST(StartDoor, CommandLine) {
  struct Case {
    const char* in;
    const char* path;
    int irq;
  } cases[] = {
      {"C:\\DOOR\\QZ.CFG /3", "C:\\DOOR\\QZ.CFG", 3},
      {"C:\\DOOR\\QZ.CFG /12", "C:\\DOOR\\QZ.CFG", 1},
      {"C:\\DOOR\\QZ.CFG /X", "C:\\DOOR\\QZ.CFG", 0},
      {"   c:\\door\\qz.cfg   ", "C:\\DOOR\\QZ.CFG", 0},
      {"/5", "", 5},
      {"/srv/bbs/folvane.cfg /3", "/SRV/BBS/FOLVANE.CFG", 3},
      {"/srv/bbs/folvane.cfg", "/SRV/BBS/FOLVANE.CFG", 0},
      {"demo/my.cfg /12 extra", "DEMO/MY.CFG", 1},
      {"C:\\DOOR\\QZ.CFG /123", "C:\\DOOR\\QZ.CFG", 1},
      {"/srv/bbs/qz.cfg /987 more words", "/SRV/BBS/QZ.CFG", 9},
      {"/srv/bbs/qz.cfg /etc/other", "/SRV/BBS/QZ.CFG /ETC/OTHER", 0},
      {"/123", "/123", 0},
  };
  for (const auto& c : cases) {
    // Starts at 0 because the parser writes irq only when it finds a switch; the cases without one
    // expect this value back.
    int16_t irq = 0;
    EXPECT_EQ(c.path, ConfigPathFromCommandLine(c.in, irq)) << c.in;
    EXPECT_EQ(c.irq, irq) << c.in;
  }
}

// The lone "/5" is taken as the switch, which leaves no path. This ending comes before the error
// trap is armed and goes straight to the end of the program, so no error file is written.
TEST(StartDoor, NoConfigurationPath) {
  DoorFixture f;
  f.RunProgram(" /5", StartOnly);
  // The message is printed at column 20, which is index 19 of the row, and is 41 characters long.
  EXPECT_EQ("No Configuration file has been specified!", f.screen.RowText(20).substr(19, 41));
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  // The five-second wait runs out without a key after 90 / 18.2, about 4.95 seconds.
  EXPECT_NEAR(5 * 18 / 18.2, f.clock.Monotonic(), 1e-6);
}

// The trap is armed just before the configuration is opened, so a missing file arrives there as
// run-time error 53 and is written to the error file, unlike an empty command line.
TEST(StartDoor, MissingConfigurationFile) {
  DoorFixture f;
  f.RunProgram(f.Path("nothing.cfg"), StartOnly);
  EXPECT_TRUE(ScreenHas(f.screen, "File not found  Aborting......."));
  EXPECT_TRUE(ScreenHas(f.screen, "/nothing.cfg: No such file or directory")) << "the sysop sees which file, as written";
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  53  in Line 0 "));
}

TEST(StartDoor, ShortConfigurationFileNamesTheFileAndTheLineItEndsAfter) {
  struct Case {
    std::vector<std::string> lines;
    const char* what;
  } cases[] = {
      {{}, ": is empty, 4 lines needed"},
      {{"C:\\DOOR.SYS", "BBS", "Sam"}, ": ends after line 3, 4 lines needed"},
      {{"C:\\DOOR.SYS"}, ": ends after line 1, 4 lines needed"},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.Write("short.cfg", DosLines(c.lines));
    f.RunProgram(f.Path("short.cfg"), StartOnly);
    EXPECT_TRUE(ScreenHas(f.screen, "Input Past End")) << c.what;
    EXPECT_TRUE(ScreenHas(f.screen, f.Path("short.cfg") + c.what)) << "as typed, on the sysop line: " << c.what;
    EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  62 ")) << c.what;
  }
}

TEST(StartDoor, Door32FilesAsTheHostsWriteThemNameTheirLine) {
  struct Case {
    const char* file;
    std::vector<std::string> log;
    const char* diagStart;
  } cases[] = {
      {"door32_magicka.sys", {"host line 7 telnet", "open 1 0", "notice on"}, "node 3: session start: DOOR32.SYS "},
      {"door32_enigma.sys", {"host line -1 telnet", "open 1 0", "notice on"}, "node 5: session start: DOOR32.SYS "},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.Write("DOOR32.SYS", Testdata(c.file));
    f.Write("CONFIG.CFG", DosLines({f.Path("DOOR32.SYS"), "Test BBS", "Sam", "Sysop"}));
    f.door.command_line = "CONFIG.CFG";
    ASSERT_FALSE(f.Run(StartOnly)) << c.file;
    // Only the first three entries are compared, since the first screen is sent down the same line
    // after the notice is enabled.
    std::vector<std::string> opening(f.serial.Log().begin(), f.serial.Log().begin() + 3);
    EXPECT_EQ(c.log, opening) << c.file;
    ASSERT_FALSE(f.system.diag.empty()) << c.file;
    EXPECT_EQ(0u, f.system.diag[0].find(c.diagStart)) << f.system.diag[0];
  }
  DoorFixture local;
  std::string localFile = WithLines(Testdata("door32_magicka.sys"), {{1, "0"}});
  local.Write("DOOR32.SYS", localFile);
  local.Write("CONFIG.CFG", DosLines({local.Path("DOOR32.SYS"), "Test BBS", "Sam", "Sysop"}));
  local.door.command_line = "CONFIG.CFG";
  ASSERT_FALSE(local.Run(StartOnly));
  EXPECT_EQ(kOn1, local.s.LocalMode) << "type 0 is a local session";
  EXPECT_TRUE(local.serial.Log().empty()) << "no line is opened";
}

// Calls OpenCallersLine without the rest of start-up. The drop-file kind decides whether the
// descriptor is handed over: DOOR.SYS with the same CommType 2 and handle 5 gives no "host line"
// entry. Only type 2 asks for telnet, and the descriptor has to be given before the open that uses
// it.
TEST(StartDoor, Door32HandsTheLineItsHostsDescriptorBeforeTheOpen) {
  struct Case {
    DropFileType kind;
    int16_t commType;
    std::vector<std::string> log;
  } cases[] = {
      {DropFileType::DropDoor32, 2, {"host line 5 telnet", "open 1 0", "notice on"}},
      {DropFileType::DropDoor32, 1, {"host line 5", "open 1 0", "notice on"}},
      {DropFileType::DropDoorSys, 2, {"open 1 0", "notice on"}},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.s.DropFileType = c.kind;
    f.s.CommType = c.commType;
    f.s.CommHandle = 5;
    f.s.ComPort = 1;
    OpenCallersLine(f.door);
    EXPECT_EQ(c.log, f.serial.Log()) << c.commType;
  }
}

// ENiGMA's DOOR.SYS gives the time of call in 12-hour form.
TEST(StartDoor, ATimeOfCallThatCannotBeRightCountsFromTheDoorsStart) {
  // A time of 06:06 is minute 366 and the start at 18:06 is minute 1086, so the gap is 720: over
  // the 256 allowed and not under half a day. Counting restarts at the door's start and gives 5 at
  // exit. The call at 08:52 is 3 minutes old at 08:55, so it is kept and gives 3 + 5 = 8.
  struct Case {
    const char* file;
    DateTime start;
    const char* logonShown;
    int16_t usedAtExit;  // five minutes later
    const char* noted;   // the start of the diagnostic line, "" for none
  } cases[] = {
      {"enigma/DOOR.SYS.at-1806", {2027, 1, 2, 18, 6, 0}, "18:06", 5,
       "node 1: the drop file's time of call 06:06 is 720 minutes ago, more than the 256 allowed: minutes used "
       "count from 18:06"},
      {"enigma/DOOR.SYS", {2027, 1, 2, 8, 55, 0}, "08:52", 8, ""},
      // Synchronet's 31-line kind has no time of call at all.
      {"synchronet/DOOR.SYS.gap31", {2027, 1, 2, 11, 49, 0}, "11:49", 5,
       "node 1: the drop file gives no time of call: minutes used count from 11:49"},
  };
  for (const Case& c : cases) {
    DoorFixture f(c.start);
    const std::string as_written = Testdata(std::string("hosts/") + c.file);
    f.Write("DOOR.SYS", as_written);
    f.Write("CONFIG.CFG", DosLines({f.Path("DOOR.SYS"), "Test BBS", "Sam", "Sysop"}));
    f.door.command_line = "CONFIG.CFG";
    f.Run([](Door& d) {
      StartDoor(d);
      d.platform.clock.Sleep(5 * 60);
      ExitDoor(d, "G");
    });
    // The status bar shows the time of call in columns 75 to 79 of row 24, so this is the replaced
    // time, not the one in the file.
    EXPECT_EQ(c.logonShown, f.screen.RowText(24).substr(74, 5)) << c.file;
    EXPECT_EQ(c.usedAtExit, f.s.MinutesUsed) << c.file;
    std::string noted;
    for (const std::string& line : f.system.diag)
      if (line.find("time of call") != std::string::npos) noted = line;
    EXPECT_EQ(c.noted, noted.substr(0, std::string(c.noted).size())) << noted;
    // An empty expected text makes the comparison above match anything, so this checks separately
    // that no such line was logged.
    EXPECT_EQ(*c.noted == '\0', noted.empty()) << noted;
    // The replacement is for the door's own figures only; the host must get back the text it
    // wrote, even where the door did not believe it.
    EXPECT_EQ(DosTextLines(as_written)[43], DosTextLines(f.Read("DOOR.SYS"))[43]) << "line 44 goes back as written";
  }
}

// A line the environment names (as the host wrappers do) makes the session
// remote even where the drop file says local; without one it stays local.
TEST(StartDoor, ALineTheEnvironmentNamesIsTheCallersLine) {
  struct Case {
    const char* name;
    std::string dropFile;  // under the name it is read as
    std::string bytes;
    bool named;
    int16_t local;
    std::vector<std::string> opening;
  } const kCases[] = {
      {"Synchronet's Standard I/O DOOR32.SYS (comm type 0)", "DOOR32.SYS", Testdata("hosts/synchronet/DOOR32.SYS.stdio"),
       true, kOff1, {"host line -1", "open 1 0", "notice on"}},
      {"the same at a console with no line named", "DOOR32.SYS", Testdata("hosts/synchronet/DOOR32.SYS.stdio"), false,
       kOn1, {}},
      {"DOOR.SYS of a local call", "DOOR.SYS", WithLines(Testdata("DOOR.SYS"), {{1, "COM0:"}}), true, kOff1,
       {"open 1 0", "notice on"}},
      {"DOOR.SYS COM2 without its colon", "DOOR.SYS", WithLines(Testdata("DOOR.SYS"), {{1, "COM2"}}), false, kOff1,
       {"open 2 0", "notice on"}},
  };
  for (const Case& c : kCases) {
    DoorFixture f;
    f.Write(c.dropFile, c.bytes);
    f.Write("CONFIG.CFG", DosLines({f.Path(c.dropFile), "Test BBS", "Sam", "Sysop"}));
    f.door.command_line = "CONFIG.CFG";
    if (c.named) f.serial.NameLine(1);
    ASSERT_FALSE(f.Run(StartOnly)) << c.name;
    EXPECT_EQ(c.local, f.s.LocalMode) << c.name;
    std::vector<std::string> opening;
    // Leaves out what was sent to the caller, so the comparison covers just the steps that open
    // the line.
    for (const std::string& e : f.serial.Log())
      if (e.rfind("send ", 0) != 0) opening.push_back(e);
    EXPECT_EQ(c.opening, opening) << c.name;
    // The status bar has to agree with LocalMode both ways: "(LOCAL)" present in a local session
    // and absent in a remote one.
    EXPECT_EQ(c.local == kOn1, f.screen.RowText(24).find("(LOCAL)") != std::string::npos)
        << c.name << ": " << f.screen.RowText(24);
  }
}

// WWIV writes CHAIN.TXT and DORINFO1.DEF with no node of their own on every
// node: the wrapper's node number keeps two nodes apart.
TEST(StartDoor, TheWrappersNodeIsTheNodeOfDropFilesWithoutOne) {
  struct Case {
    const char* name;  // as read, and the fixture
    const char* fixture;
    int wrapper;
    int16_t node;
  } const kCases[] = {
      {"CHAIN.TXT", "CHAIN.TXT", 3, 3},       {"CHAIN.TXT", "CHAIN.TXT", 0, 1},
      {"DORINFO1.DEF", "dorinfo1.def", 2, 2}, {"DORINFO1.DEF", "dorinfo1.def", 0, 1},
      {"DOOR.SYS", "DOOR.SYS", 3, 0},  // its line 4 is the node
  };
  for (const Case& c : kCases) {
    DoorFixture f;
    f.Write(c.name, Testdata(c.fixture));
    f.Write("CONFIG.CFG", DosLines({f.Path(c.name), "Test BBS", "Sam", "Sysop"}));
    f.door.command_line = "CONFIG.CFG";
    f.system.wrapper_node = c.wrapper;
    ASSERT_FALSE(f.Run(StartOnly)) << c.name;
    int16_t want = c.node ? c.node : static_cast<int16_t>(std::stoi(DosTextLines(Testdata(c.fixture))[3]));
    EXPECT_EQ(want, f.s.NodeNumber) << c.name << " with wrapper node " << c.wrapper;
  }
}

// PCBOARD.DAT matches no drop-file kind, so start-up ends before any reader runs. The trap is
// already armed here, but this ending does not throw, so no error file appears.
TEST(StartDoor, UnknownDropFileName) {
  DoorFixture f;
  f.Write("BAD.CFG", DosLines({"C:\\BBS\\PCBOARD.DAT", "BBS", "Sam", "Sysop"}));
  f.RunProgram(f.Path("BAD.CFG"), StartOnly);
  EXPECT_TRUE(ScreenHas(f.screen, "Configuration error!  You must specify the path to one of the following:"));
  EXPECT_TRUE(ScreenHas(f.screen, "USER.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"));
  EXPECT_TRUE(ScreenHas(f.screen, "DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT."));
  EXPECT_EQ(1, f.screen.Bells());
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  // The two-second pause is the sole entry, which also shows that no line was opened.
  EXPECT_EQ(std::vector<std::string>{"pause 2"}, f.serial.Log());
  EXPECT_FALSE(f.door.session_started) << "the console socket shows no caller's figures";
}

// The version is checked before anything else, so X.CFG need not exist and the log says node 0,
// the value before a drop file is read.
TEST(StartDoor, OldDosEndsSilently) {
  DoorFixture f;
  f.system.version = {2, 11};
  f.RunProgram("X.CFG", StartOnly);
  EXPECT_TRUE(ScreenHas(f.screen, "This program requires the use of DOS 3.x and above!!"));
  EXPECT_TRUE(ScreenHas(f.screen, "Error writing "));
  EXPECT_FALSE(f.serial.IsOpen());
  EXPECT_EQ((std::vector<std::string>{"node 0: the system's version 2.11 is below 3", "node 0: session end: error"}),
            f.system.diag);
}

// RunDoorProgram turns any other standard exception into run-time error 5 at location 0. The trap
// is armed by StartDoor, so the throw has to come after it to be reported this way.
TEST(StartDoor, AnUnforeseenFailureGoesToTheErrorTrap) {
  DoorFixture f;
  f.RunProgram(WriteSessionFiles(f, SampleDoorSys(), {}), [](Door& d) {
    StartDoor(d);
    throw std::out_of_range("a field outside its record");
  });
  EXPECT_TRUE(ScreenHas(f.screen, "Illegal Function Call  Aborting......."));
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  5  in Line 0 "));
}

TEST(StartDoor, LocalSessionFromDoorSys) {
  DoorFixture f;
  std::string cfg = WriteSessionFiles(f, SampleDoorSys(), {});
  // StartDoor empties the waiting keys before it enables the handlers. If that order were
  // reversed, this F9 would switch LocalDisplay off.
  f.keyboard.Press(ExtKey(kScanF9));  // before the keys are armed: an ordinary key
  f.door.command_line = cfg + " /4";
  f.Run(StartOnly);
  const Session& s = f.s;
  EXPECT_EQ(DropFileType::DropDoorSys, s.DropFileType);
  EXPECT_EQ(1, s.LocalMode);
  EXPECT_EQ(4, s.ComIrq);
  EXPECT_EQ("Test BBS", s.BbsName);
  EXPECT_EQ("Sam Sysop", s.SysopName);
  EXPECT_EQ(600, s.DoorEntryMinute);
  EXPECT_FALSE(f.serial.IsOpen());
  EXPECT_EQ(-1, s.LocalDisplay) << "F9 pressed before the keys were armed is not the display toggle";
  ASSERT_TRUE(f.door.config);
  EXPECT_TRUE(f.door.config->AtEnd()) << "left open after line 4";
  EXPECT_TRUE(f.door.session_started);
}

TEST(StartDoor, RemoteSessionOpensThePort) {
  DoorFixture f;
  auto lines = SampleDoorSys();
  lines[0] = "COM2:";
  lines[1] = "2400";
  f.door.command_line = WriteSessionFiles(f, lines, {});
  f.Run(StartOnly);
  EXPECT_EQ(0, f.s.LocalMode);
  EXPECT_TRUE(f.serial.IsOpen());
  ASSERT_GE(f.serial.Log().size(), 2u);
  EXPECT_EQ("open 2 0", f.serial.Log()[0]);
  EXPECT_EQ("notice on", f.serial.Log()[1]);
  EXPECT_EQ(std::string("\x1b[1;37;40m\x0c"), f.serial.Sent()) << "ClearScreen before DetectAnsi sends a form feed";
}

}  // namespace
}  // namespace folvane
