/*
 * Feeds DOOR32.SYS files, taken whole from fixtures or with a line or two replaced, to the reader
 * and checks the session it leaves. Door32Files stores the bytes, has the reader chosen by file
 * name and runs it under the trap; the results are then read from its fixture's session, screen
 * and error log. Fields are compared all at once through Door32Fields or singly where one line is
 * under test. One test runs the exit's write-back instead and expects the file and its directory
 * to stay as they were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "framework/dos_text.h"
#include "framework/text_forms.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

constexpr int32_t kInt32Max = 2147483647;
constexpr int16_t kInt16Max = 32767;

// Each instance has a fixture of its own, with its own session and directory, so the loops below
// make a new one for every case.
struct Door32Files {
  DoorFixture f;
  // Puts the bytes in DOOR32.SYS and runs the reader chosen by that name
  // under the readers' trap; true when the program ended.
  bool Read(const std::string& bytes) {
    f.Write("DOOR32.SYS", bytes);
    // The whole path goes into capitals, directories included, so the file must be found without
    // regard to letter case.
    f.s.DropFilePath = Upper(f.Path("DOOR32.SYS"));
    return f.Run([](Door& d) { RunDropFileReader(d, DropFileTypeForPath(d.session.DropFilePath)); });
  }
  // Empty when there is no log, so that "no error" can be checked with a plain comparison.
  std::string ErrorLog() { return f.Exists("TESSLY.ERR") ? f.Read("TESSLY.ERR") : ""; }
};

// The fields a DOOR32.SYS gives, as one value to compare whole.
struct Door32Fields {
  int16_t comm_type;
  int32_t comm_handle;
  int16_t com_port;
  std::string baud;
  int16_t record;
  std::string name, first_name, alias;
  int32_t level;
  int16_t minutes, ansi_graphics, node;
  // Compares every member, so one added above must also be filled in FieldsOf, or it holds zero or
  // an empty text on that side.
  bool operator==(const Door32Fields&) const = default;
};

// Lets a failed comparison print the fields by name; googletest would otherwise show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& o, const Door32Fields& v) {
  return o << "type " << v.comm_type << " handle " << v.comm_handle << " COM" << v.com_port << " \"" << v.baud
           << "\" record " << v.record << " \"" << v.name << "\" \"" << v.first_name << "\" \"" << v.alias
           << "\" level " << v.level << " minutes " << v.minutes << " ansi " << v.ansi_graphics << " node "
           << v.node;
}

Door32Fields FieldsOf(const Session& s) {
  // Filled by position, in the order of the declaration. Two neighbours of the same type that
  // changed places would still compile.
  return {s.CommType,   s.CommHandle,    s.ComPort,   s.BaudText,      s.UserRecord,   s.UserName,
          s.UserFirstName, s.AliasName, s.SecurityLevel, s.TimeAllowed, s.AnsiGraphics, s.NodeNumber};
}

TEST(Door32Sys, ReadsTheFilesHostsWrite) {
  struct Case {
    const char* fixture;
    Door32Fields want;
  } cases[] = {
      // A socket the host passed; the caller on COM1 at the baud.
      {"door32_magicka.sys",
       {2, 7, 1, "38400", 1, "Wendell Abernathy", "Wendell", "wabe", 20, 58, kYes16, 3}},
      // A door on a pty: no descriptor.
      {"door32_enigma.sys",
       {2, -1, 1, "38400", 12, "Rosa Quintero-Lamb", "Rosa", "rosaq", 40, 117, kYes16, 5}},
      // Comm type 0 whatever the caller; the time left in seconds (3600: an hour).
      {"hosts/wwiv/door32.sys", {0, 5, 0, "LOCAL", 2, "Jane Doe", "Jane", "JANE", 50, 60, kYes16, 2}},
      {"hosts/wwiv/door32.sys|54000", {0, 5, 0, "LOCAL", 2, "Jane Doe", "Jane", "JANE", 50, 900, kYes16, 2}},
      {"hosts/synchronet/DOOR32.SYS.socket",
       {2, 12, 1, "38400", 1, "Sam Sysop", "Sam", "Sysop", 90, 546, kYes16, 1}},
  };
  for (const auto& c : cases) {
    // "fixture|seconds": its line 9 replaced.
    const std::string name = c.fixture;
    const size_t bar = name.find('|');
    // Without a bar, find gives npos and substr returns the whole name.
    std::string bytes = Testdata(name.substr(0, bar));
    // 54000 seconds are 900 minutes. The figure is above 32767 on purpose of the check: held to
    // int16 before the division by 60, it would come out as 546.
    if (bar != std::string::npos) bytes = WithLines(bytes, {{9, name.substr(bar + 1)}});
    // Every file is read twice, once with bare LF line ends, and has to give the same fields.
    for (const auto& [style, file] : {std::pair{"CR LF", bytes}, std::pair{"LF", LfOnly(bytes)}}) {
      Door32Files t;
      ASSERT_FALSE(t.Read(file)) << c.fixture << ", " << style;
      const Session& s = t.f.s;
      EXPECT_EQ(c.want, FieldsOf(s)) << c.fixture << ", " << style;
      EXPECT_EQ(DropFileType::DropDoor32, s.DropFileType) << c.fixture;
      EXPECT_EQ("", t.ErrorLog()) << c.fixture;
    }
  }
}

// What the file does not carry: the local screen shows the session, the
// logon is the door's start (10:00 on the fixture's clock), the rest as an
// empty DOOR.SYS line leaves it.
TEST(Door32Sys, FieldsTheFileLacks) {
  Door32Files t;
  ASSERT_FALSE(t.Read(Testdata("door32_magicka.sys")));
  const Session& s = t.f.s;
  EXPECT_EQ(kYes16, s.LocalDisplay);
  EXPECT_EQ("10:00", s.LogonTime);
  EXPECT_EQ(600, s.LogonMinute);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<int16_t>{kNo16, kNo16, kNo16}),
            (std::vector<int16_t>{s.PrinterFlag, s.PageBellFlag, s.CallerAlarmFlag}));
  // The last call date is the odd one out: an empty date still gets its two dashes, while the
  // other texts stay empty.
  EXPECT_EQ((std::vector<std::string>{"", "", "", "", "", "", "--"}),
            (std::vector<std::string>{s.UserCity, s.HomePhone, s.DataPhone, s.UserPassword, s.LockedRate,
                                      s.AnsiNgText, s.LastCallDate}));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0}),
            (std::vector<int>{s.TimesOn, s.PageLength, s.Uploads, s.Downloads, s.ErrorCorrecting, s.MinutesUsed}));
}

TEST(Door32Sys, CommTypeDecidesLocalOrRemote) {
  struct Case {
    const char* type;
    int16_t comm_type, com_port;
    const char* baud;
  } cases[] = {
      {"0", 0, 0, "LOCAL"},   {"1", 1, 1, "38400"}, {"2", 2, 1, "38400"},
      {"3", 2, 1, "38400"},   {"-1", 0, 0, "LOCAL"}, {"99999999999", 2, 1, "38400"},
      {"telnet", 0, 0, "LOCAL"}, {"", 0, 0, "LOCAL"}, {" 1 ", 1, 1, "38400"},
  };
  for (const auto& c : cases) {
    Door32Files t;
    ASSERT_FALSE(t.Read(WithLines(Testdata("door32_magicka.sys"), {{1, c.type}}))) << c.type;
    EXPECT_EQ(c.comm_type, t.f.s.CommType) << '"' << c.type << '"';
    EXPECT_EQ(c.com_port, t.f.s.ComPort) << '"' << c.type << '"';
    EXPECT_EQ(c.baud, t.f.s.BaudText) << '"' << c.type << '"';
  }
}

// Figures out of their range are held to it; no text turns a remote caller local.
TEST(Door32Sys, FiguresAreHeldToTheirRange) {
  using Get = std::function<long long(const Session&)>;
  // The getters widen to long long, so one table can hold int16 and int32 fields alike.
  const Get handle = [](const Session& s) { return s.CommHandle; };
  const Get ansi = [](const Session& s) { return s.AnsiGraphics; };
  const Get minutes = [](const Session& s) { return s.TimeAllowed; };
  const Get level = [](const Session& s) { return s.SecurityLevel; };
  const Get node = [](const Session& s) { return s.NodeNumber; };
  const Get record = [](const Session& s) { return s.UserRecord; };
  // The handle has its floor at -1, which means no descriptor; the other figures have theirs at 0.
  // At the top they stop at the limit of their type: 40000 for the node gives 32767, and "1E12",
  // read with its exponent, gives 2147483647. Emulation 9 is held to 4 and so still turns graphics
  // on.
  struct Case {
    int line;
    const char* text;
    Get get;
    long long want;
  } cases[] = {
      {2, "-1", handle, -1},         {2, "-7", handle, -1},          {2, "99999999999", handle, kInt32Max},
      {2, "12", handle, 12},         {10, "0", ansi, kNo16},          {10, "1", ansi, kYes16},
      {10, "4", ansi, kYes16},       {10, "9", ansi, kYes16},         {10, "-3", ansi, kNo16},
      {10, "", ansi, kNo16},         {9, "-5", minutes, 0},           {9, "99999", minutes, kInt16Max},
      {8, "-20", level, 0},          {8, "1E12", level, kInt32Max},   {11, "-2", node, 0},
      {11, "40000", node, kInt16Max}, {11, "", node, 0},              {5, "-9", record, 0},
  };
  for (const auto& c : cases) {
    Door32Files t;
    ASSERT_FALSE(t.Read(WithLines(Testdata("door32_magicka.sys"), {{c.line, c.text}}))) << c.line;
    EXPECT_EQ(c.want, c.get(t.f.s)) << "line " << c.line << " \"" << c.text << '"';
  }
}

TEST(Door32Sys, SpeedLine) {
  struct Case {
    const char* text;
    const char* baud;
  } cases[] = {{"38400", "38400"}, {" 115200 ", "115200"}, {"LOCAL", "0"},
               {"-300", "0"},      {"", "0"},              {"99999999999", "2147483647"}};
  for (const auto& c : cases) {
    Door32Files t;
    ASSERT_FALSE(t.Read(WithLines(Testdata("door32_magicka.sys"), {{3, c.text}}))) << c.text;
    EXPECT_EQ(c.baud, t.f.s.BaudText) << '"' << c.text << '"';
  }
}

TEST(Door32Sys, NamesAreTrimmedAndTheFirstWordIsTheFirstName) {
  Door32Files t;
  ASSERT_FALSE(t.Read(WithLines(Testdata("door32_magicka.sys"), {{6, "  Cher  "}, {7, " ch "}})));
  EXPECT_EQ("Cher", t.f.s.UserName);
  EXPECT_EQ("Cher", t.f.s.UserFirstName);
  EXPECT_EQ("ch", t.f.s.AliasName);
}

// No host reads the file again: the exit's write-back leaves it as the host
// wrote it, byte for byte, and puts nothing beside it.
TEST(Door32Sys, NeverWrittenBack) {
  const std::string bytes = Testdata("door32_magicka.sys");
  // The variants hold what a rewrite would most likely lose: bare LF line ends, and a line beyond
  // the eleven that are read.
  for (const std::string& file : {bytes, LfOnly(bytes), bytes + "extra line\r\n"}) {
    Door32Files t;
    ASSERT_FALSE(t.Read(file));
    // These changes would show in a file written from the session, so equal bytes mean that
    // nothing was written.
    t.f.s.MinutesLeft = 3;
    t.f.s.SecurityLevel = 99;
    t.f.s.GoodbyeMode = kOn1;
    t.f.s.LogoffRequested = kOn1;
    EXPECT_FALSE(t.f.Run([](Door& d) { WriteDropFile(d); }));
    EXPECT_EQ(file, t.f.Read("DOOR32.SYS"));
    // Counts the directory's entries up to the default end iterator, so a temporary or backup file
    // left behind would be noticed.
    auto entries = std::distance(std::filesystem::directory_iterator(t.f.dir.path()), {});
    EXPECT_EQ(1, entries) << "only the drop file is in the directory";
    EXPECT_FALSE(ScreenHas(t.f.screen, "Error writing"));
  }
}

// Two ways to be refused. Below 12 bytes the size check shows its own message and logs nothing;
// from 12 bytes on, a file with fewer than eleven lines fails in the reading with error 62, in the
// log and on the screen. The two short cases differ by one digit, 12 bytes against 11, to pin the
// limit.
TEST(Door32Sys, DamagedFilesAreRefused) {
  const std::string bytes = Testdata("door32_magicka.sys");
  struct Case {
    const char* name;
    std::string bytes;
    int code;  // logged; 0 for the size check's message
  } cases[] = {
      {"ten lines", FirstLines(bytes, 10), 62},
      {"Ctrl-Z after line 5", CtrlZAfterLine(bytes, 5), 62},
      {"12 bytes pass the size check", "2\r\n7\r\n3840\r\n", 62},
      {"11 bytes fail the size check", "2\r\n7\r\n384\r\n", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    Door32Files t;
    ASSERT_TRUE(t.Read(c.bytes)) << c.name;
    if (c.code == 0) {
      EXPECT_TRUE(ScreenHas(t.f.screen, "Error reading ")) << c.name;
      EXPECT_TRUE(ScreenHas(t.f.screen, "/DOOR32.SYS")) << c.name;
      EXPECT_EQ("", t.ErrorLog()) << c.name;
    } else {
      EXPECT_NE(std::string::npos, t.ErrorLog().find("ERROR #  62  in Line")) << c.name;
      EXPECT_TRUE(ScreenHas(t.f.screen, "Input Past End")) << c.name;
    }
    EXPECT_EQ(c.bytes, t.f.Read("DOOR32.SYS")) << c.name;
    // The reader sets the type as its last step, after all lines are in, so a refused file leaves
    // it at None.
    EXPECT_EQ(DropFileType::None, t.f.s.DropFileType) << c.name;
  }
}

TEST(Door32Sys, MissingFile) {
  Door32Files t;
  // Set by hand, since Read would first create the file that has to be missing.
  t.f.s.DropFilePath = t.f.Path("DOOR32.SYS");
  ASSERT_TRUE(t.f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropDoor32); }));
  EXPECT_NE(std::string::npos, t.ErrorLog().find("ERROR #  53  in Line"));
  // The failed open must not leave an empty file behind.
  EXPECT_FALSE(t.f.Exists("DOOR32.SYS"));
}

}  // namespace
}  // namespace folvane
