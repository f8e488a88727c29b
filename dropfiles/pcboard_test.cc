/*
 * Runs the PCBOARD.SYS and USERS.SYS readers and their exit writer against a small BBS directory
 * built byte by byte. PcbDoor lays out the good files, a test damages or patches one of them, and
 * the reader fills the session from it. Writer tests then change session fields as a running door
 * would and call WritePcboardSys. Expected files start from the same bytes that were written, so a
 * change outside the patched offsets fails the comparison.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/startup.h"
#include "framework/testing/door_fixture.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

// The test files are laid out here by literal offsets, apart from the
// door's own layout tables, so a wrong offset there shows up.
void Put(std::string& rec, size_t offset, std::string_view bytes) { rec.replace(offset, bytes.size(), bytes); }
// Low byte first: 590 is 0x024E and gives 4E 02. A negative value comes out in two's complement,
// so -3 gives FD FF.
std::string Le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(int64_t v) {
  std::string out;
  // Four bytes, lowest first: 123456789 is 0x075BCD15 and gives 15 CD 5B 07.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
// The result has exactly the given width: shorter text is filled up, longer text is cut.
std::string Padded(std::string_view text, size_t width, char pad = ' ') {
  std::string out(text);
  out.resize(width, pad);
  return out;
}

// PCBOARD.SYS of node 3; the bytes the door does not use hold 0x80 + offset.
std::string PcbSysBytes() {
  std::string r(128, '\0');
  // Over 128 bytes the filler runs from 0x80 to 0xFF without a repeat, so an unused byte that is
  // moved or cleared at exit shows.
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(0x80 + i);
  Put(r, 0, "-1");
  Put(r, 2, " 0");
  Put(r, 4, "-1");
  Put(r, 6, " 0");
  Put(r, 8, "X");
  Put(r, 9, "-1");
  Put(r, 11, "Y");
  Put(r, 12, "C");
  Put(r, 13, "19200");
  Put(r, 18, "2400 ");
  Put(r, 23, Le16(2));
  Put(r, 25, Padded("JANE", 15));
  Put(r, 40, Padded("SECRET", 12));
  Put(r, 52, Le16(590));
  Put(r, 54, Le16(17));
  Put(r, 56, "09:50");
  Put(r, 61, Le16(90));
  Put(r, 63, Le16(500));
  Put(r, 84, Padded("JANE DOE", 25));
  Put(r, 109, Le16(45));
  // The node is a raw byte, while the COM port at offset 125 is an ASCII digit.
  r[111] = 3;
  r[125] = '2';
  return r;
}

// Three 400-byte users records; the caller is number 2.
std::string UsersFileBytes() {
  std::string all;
  for (int n = 1; n <= 3; ++n) {
    // The filler differs per record (b, c, d), so a reader that lands on a neighbouring record
    // gets recognisably wrong fields.
    std::string r(400, static_cast<char>('a' + n));
    if (n == 2) {
      Put(r, 25, Padded("SPRINGFIELD", 24));
      Put(r, 61, Padded("555-111-2222", 13));
      Put(r, 74, Padded("555-333-4444", 13));
      Put(r, 87, "920131");
      // Above 127 on purpose: read as a signed byte it would come out as -56 instead of 200.
      r[107] = static_cast<char>(200);
      Put(r, 108, Le16(42));
      r[110] = 23;
      Put(r, 111, Le16(4));
      Put(r, 113, Le16(9));
    }
    all += r;
  }
  return all;
}

// USERS.SYS; the bytes the door does not use hold offset x 3.
std::string UsersSysBytes() {
  std::string r(258, '\0');
  // The product wraps past offset 85: 85 x 3 is 255, and 86 x 3 is 258, kept as 2.
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(i * 3);
  // Padded with NULs here and with blanks at offset 118, so both kinds of padding reach the
  // reader.
  Put(r, 40, Padded("JOHN Q PUBLIC", 26, '\0'));
  Put(r, 66, Padded("SHELBYVILLE", 25, '\0'));
  Put(r, 91, Padded("PW", 13, '\0'));
  Put(r, 104, Padded("555-000-1111", 14, '\0'));
  Put(r, 118, Padded("555-999-8888", 14));
  Put(r, 145, Le16(120));
  Put(r, 147, Le16(7));
  r[149] = 24;
  Put(r, 150, Le16(1));
  Put(r, 152, Le16(2));
  // The 32-bit values are not compared as session fields; the tests expect them back byte for
  // byte. One is negative and one is the largest signed value.
  Put(r, 154, Le32(123456789));
  Put(r, 220, Le16(30));
  Put(r, 250, Le32(-5));
  Put(r, 254, Le32(0x7FFFFFFF));
  return r;
}

// The reader needs 90 lines; the default of 95 also shows that a longer file is accepted.
std::vector<std::string> PcboardDatLines(size_t count = 95) {
  std::vector<std::string> lines;
  for (size_t i = 1; i <= count; ++i) lines.push_back("setting " + std::to_string(i));
  if (count >= 30) {
    lines[28] = "C:\\MAIN\\USERS";
    lines[29] = "C:\\MAIN\\CALLER";
  }
  return lines;
}

std::string CallerLog(const std::vector<std::string>& lines) {
  std::string out;
  // Each record is 62 characters of text plus CR LF, 64 bytes in all, so a goodbye of four records
  // adds 256.
  for (const auto& l : lines) out += Padded(l, 62) + "\r\n";
  return out;
}

// A BBS directory: PCBOARD.SYS, PCBOARD.DAT, USERS.SYS in the temp
// directory; the users file under C:\MAIN with C: the temp directory.
struct PcbDoor {
  PcbDoor() {
    // The drive setting belongs to the whole process, not to this object. The latest PcbDoor built
    // decides where C: points, and destroying any PcbDoor unsets it, so a fixture's own door
    // cannot resolve C: paths after a local one has gone.
    setenv("TESSALY_DRIVE_C", f.dir.path().c_str(), 1);
    mkdir(f.Path("main").c_str(), 0755);  // found case-insensitively from C:\MAIN
    f.Write("PCBOARD.SYS", pcb);
    f.Write("PCBOARD.DAT", DosLines(PcboardDatLines()));
    f.Write("main/users", UsersFileBytes());
    f.Write("USERS.SYS", users_sys);
    f.s.DoorTitle = "Folvane";
  }
  ~PcbDoor() { unsetenv("TESSALY_DRIVE_C"); }

  void UsePcboardSys() { f.s.DropFilePath = f.Path("PCBOARD.SYS"); }
  void UseUsersSys() { f.s.DropFilePath = f.Path("USERS.SYS"); }
  void SetPcb(size_t offset, std::string_view bytes) {
    // The copy in memory and the file are changed together, so pcb remains the right starting
    // point for the bytes expected after a write.
    Put(pcb, offset, bytes);
    f.Write("PCBOARD.SYS", pcb);
  }

  // The code of the run-time error the routine raised, or 0.
  int ErrorOf(void (*routine)(Door&)) {
    try {
      // Called directly rather than through RunDropFileReader, whose trap would turn the error
      // into a report and hide its code.
      routine(f.door);
    } catch (const RunTimeError& e) {
      return e.code;
    }
    return 0;
  }

  // Reads, then sets the exit state as ExitDoor leaves it.
  void ReadThenExit(void (*reader)(Door&), int16_t goodbye, int16_t local) {
    // Reading has to come first: it fills the records and paths from which WritePcboardSys works.
    // The exit flags are set over whatever the reader left.
    reader(f.door);
    f.s.GoodbyeMode = goodbye;
    f.s.LogoffRequested = goodbye;
    f.s.LocalMode = local;
  }

  DoorFixture f;
  // Both strings are initialised before the constructor body runs, which is what lets the body
  // write them to disk.
  std::string pcb = PcbSysBytes();
  std::string users_sys = UsersSysBytes();
};

// Deriving from PcbDoor gives TEST_F bodies f and pcb directly; table tests build a fresh PcbDoor
// per case instead, so no damage carries over.
class PcboardTest : public ::testing::Test, public PcbDoor {};

TEST_F(PcboardTest, ReadsPcboardSysDatAndTheCallersUsersRecord) {
  UsePcboardSys();
  ReadPcboardSys(f.door);
  const Session& s = f.s;
  EXPECT_EQ(DropFileType::DropPcboardSys, s.DropFileType);
  EXPECT_EQ(kYes16, s.LocalDisplay);
  EXPECT_EQ(kNo16, s.PrinterFlag);
  EXPECT_EQ(kYes16, s.PageBellFlag);
  EXPECT_EQ(kNo16, s.CallerAlarmFlag);
  EXPECT_EQ("X", s.SysopNextFlag);
  EXPECT_EQ(kOn1, s.ErrorCorrecting);
  EXPECT_EQ("Y", s.GraphicsText);
  EXPECT_EQ(kYes16, s.AnsiGraphics);
  EXPECT_EQ("19200", s.LockedRate);
  EXPECT_EQ("2400", s.BaudText);  // "2400 " trimmed
  EXPECT_EQ(2, s.UserRecord);
  EXPECT_EQ("JANE", s.UserFirstName);
  EXPECT_EQ("SECRET", s.UserPassword);
  EXPECT_EQ(590, s.LogonMinute);
  EXPECT_EQ(17, s.MinutesUsed);
  EXPECT_EQ("09:50", s.LogonTime);
  EXPECT_EQ(90, s.DailyTimeLimit);
  // The field counts units of 1024 bytes: 500 becomes 512000.
  EXPECT_EQ(500 * 1024.0, s.DownloadLimitBytes);
  EXPECT_EQ("JANE DOE", s.UserName);
  EXPECT_EQ(45, s.TimeAllowed);
  EXPECT_EQ(3, s.NodeNumber);
  EXPECT_EQ(2, s.ComPort);
  // The raw record has to be kept whole, since bytes without a session field must go back
  // unchanged at exit.
  EXPECT_EQ(0, std::memcmp(pcb.data(), s.PcbRecord.data(), 128));

  EXPECT_EQ("C:\\MAIN\\USERS", s.PcbUsersPath);
  EXPECT_EQ("C:\\MAIN\\CALLER", s.CallerLogPath);

  EXPECT_EQ("SPRINGFIELD", s.UserCity);
  EXPECT_EQ("555-111-2222", s.DataPhone);
  EXPECT_EQ("555-333-4444", s.HomePhone);
  EXPECT_EQ("01-31-92", s.LastCallDate);  // yymmdd 920131
  EXPECT_EQ(200, s.SecurityLevel);
  EXPECT_EQ(42, s.TimesOn);
  EXPECT_EQ(23, s.PageLength);
  EXPECT_EQ(4, s.Uploads);
  EXPECT_EQ(9, s.Downloads);
}

TEST(PcboardRead, StartUpFromTheConfiguredPcboardSys) {
  struct Case {
    const char* speed;
    int16_t local;
    bool port_open;
  } kCases[] = {{"Local", kOn1, false}, {"2400 ", kOff1, true}};
  for (const auto& c : kCases) {
    PcbDoor d;
    // Offset 18 holds the connect speed. The word Local there makes a local session and leaves the
    // serial port closed; a number opens it.
    d.SetPcb(18, c.speed);
    d.f.Write("CONFIG.CFG", DosLines({"c:\\pcboard.sys", "Test BBS", "Sam", "Sysop"}));
    d.f.door.command_line = d.f.Path("CONFIG.CFG");
    d.f.Run([](Door& door) { StartDoor(door); });
    EXPECT_EQ(DropFileType::DropPcboardSys, d.f.s.DropFileType) << c.speed;
    // The configuration names the file in lower case; start-up stores the path in upper case.
    EXPECT_EQ("C:\\PCBOARD.SYS", d.f.s.DropFilePath) << c.speed;
    EXPECT_EQ(c.local, d.f.s.LocalMode) << c.speed;
    EXPECT_EQ(c.port_open, d.f.serial.IsOpen()) << c.speed;
  }
}

TEST(PcboardRead, ByteFieldForms) {
  // Each case patches one field of an otherwise good record. "1-" holds the right characters in
  // the wrong order and must not count as -1, and 0xC8 is 200 only when read unsigned.
  struct Case {
    const char* name;
    size_t offset;
    std::string bytes;
    std::function<void(const Session&)> check;
  } kCases[] = {
      {"speed Local", 18, "Local", [](const Session& s) { EXPECT_EQ("LOCAL", s.BaudText); }},
      {"speed padded front", 18, "  300", [](const Session& s) { EXPECT_EQ("300", s.BaudText); }},
      {"blank sysop-next", 8, " ", [](const Session& s) { EXPECT_EQ("", s.SysopNextFlag); }},
      {"sysop-next N", 8, "N", [](const Session& s) { EXPECT_EQ("N", s.SysopNextFlag); }},
      {"graphics 7", 11, "7", [](const Session& s) {
         // A graphics character other than capital Y, here a 7, is stored as N, so the original
         // character is not kept in GraphicsText.
         EXPECT_EQ("N", s.GraphicsText);
         EXPECT_EQ(kNo16, s.AnsiGraphics);
       }},
      {"graphics lower y", 11, "y", [](const Session& s) { EXPECT_EQ("N", s.GraphicsText); }},
      {"display -1 only", 0, "1-", [](const Session& s) { EXPECT_EQ(kNo16, s.LocalDisplay); }},
      {"not error-correcting", 9, " 0", [](const Session& s) { EXPECT_EQ(kOff1, s.ErrorCorrecting); }},
      {"no COM port", 125, "0", [](const Session& s) { EXPECT_EQ(0, s.ComPort); }},
      {"node 200 as a byte", 111, "\xC8", [](const Session& s) { EXPECT_EQ(200, s.NodeNumber); }},
      {"logon time kept whole", 56, " 9:05", [](const Session& s) { EXPECT_EQ(" 9:05", s.LogonTime); }},
      {"negative minutes left", 109, Le16(-3), [](const Session& s) { EXPECT_EQ(-3, s.TimeAllowed); }},
  };
  for (const auto& c : kCases) {
    PcbDoor d;
    d.SetPcb(c.offset, c.bytes);
    d.UsePcboardSys();
    // The checks run inside lambdas that do not know the case, so the trace puts its name into
    // their failure messages.
    SCOPED_TRACE(c.name);
    ReadPcboardSys(d.f.door);
    c.check(d.f.s);
  }
}

TEST_F(PcboardTest, UsersSysSuppliesNameAndCounters) {
  // A 99 planted here would appear in MinutesUsed if this kind took the counter from PCBOARD.SYS.
  Put(pcb, 54, Le16(99));
  f.Write("PCBOARD.SYS", pcb);
  UseUsersSys();
  ReadUsersSys(f.door);
  const Session& s = f.s;
  EXPECT_EQ(DropFileType::DropUsersSys, s.DropFileType);
  EXPECT_EQ("JOHN Q PUBLIC", s.UserName);  // not JANE DOE of PCBOARD.SYS; NUL padding gone
  EXPECT_EQ("JANE", s.UserFirstName);      // PCBOARD.SYS gives the first name for both kinds
  EXPECT_EQ("SHELBYVILLE", s.UserCity);
  EXPECT_EQ("PW", s.UserPassword);
  // The explicit length of 14 is needed: built from the bare literal, the string would stop at the
  // first NUL and hold 12 characters.
  EXPECT_EQ(std::string("555-000-1111\0\0", 14), s.DataPhone);  // NULs stay in the phones
  EXPECT_EQ("555-999-8888", s.HomePhone);
  EXPECT_EQ(120, s.SecurityLevel);
  EXPECT_EQ(7, s.TimesOn);
  EXPECT_EQ(24, s.PageLength);
  EXPECT_EQ(1, s.Uploads);
  EXPECT_EQ(2, s.Downloads);
  EXPECT_EQ(30, s.MinutesToday);
  EXPECT_EQ(0, s.MinutesUsed);  // offset 54 is not taken for this kind
  EXPECT_EQ("01-31-92", s.LastCallDate);
  EXPECT_EQ(0, std::memcmp(users_sys.data(), s.UsersSysRecord.data(), 258));
  EXPECT_EQ("2400", s.BaudText);
  EXPECT_EQ(3, s.NodeNumber);
}

TEST(PcboardRead, ShortPcboardSysStopsWithTheMessage) {
  struct Case {
    const char* name;
    bool users_sys;
    bool missing;
    const char* message;  // after "Error reading "; empty: the PCBOARD.SYS path
    int units;
  } kCases[] = {
      {"127 bytes", false, false, "", 2},
      {"missing", false, true, "", 2},
      {"beside USERS.SYS, 127 bytes", true, false, "PCBOARD.SYS", 4},
      {"beside USERS.SYS, missing", true, true, "PCBOARD.SYS", 4},
  };
  for (const auto& c : kCases) {
    PcbDoor d;
    if (c.missing) {
      std::remove(d.f.Path("PCBOARD.SYS").c_str());
    } else {
      // One byte short of the 128-byte record, the closest size that must still be refused.
      d.f.Write("PCBOARD.SYS", d.pcb.substr(0, 127));
    }
    if (c.users_sys) d.UseUsersSys(); else d.UsePcboardSys();
    double before = d.f.clock.Monotonic();
    // True means the program ended: a failed size check shows its message, pauses and does not
    // return to the reader.
    EXPECT_TRUE(d.f.Run(c.users_sys ? ReadUsersSys : ReadPcboardSys)) << c.name;
    // The two readers word the message differently: ReadPcboardSys gives the full path,
    // ReadUsersSys the bare name PCBOARD.SYS.
    std::string want = std::string("Error reading ") + (*c.message ? c.message : d.f.Path("PCBOARD.SYS").c_str());
    EXPECT_EQ(want, Trim(d.f.screen.RowText(1))) << c.name;
    EXPECT_EQ(1, d.f.screen.Bells()) << c.name;
    // Two units come to 36 / 18.2, about 1.98 seconds, and four to about 3.96, measured on the
    // fixture's clock.
    EXPECT_NEAR(c.units * 18 / 18.2, d.f.clock.Monotonic() - before, 0.01) << c.name;
    EXPECT_EQ(!c.missing, d.f.Exists("PCBOARD.SYS")) << c.name << ": not created by the check";
  }
}

TEST_F(PcboardTest, EmptyConnectSpeedEndsSilently) {
  // Five blanks trim to an empty speed, which ends the program after the size check has passed and
  // before PCBOARD.DAT is opened.
  Put(pcb, 18, "     ");
  f.Write("PCBOARD.SYS", pcb);
  // An open configuration gives the reader something to close, so the reset before the program
  // ends can be observed.
  f.door.config = std::make_unique<DosTextReader>(std::string_view("line 5\r\n"));
  for (auto reader : {ReadPcboardSys, ReadUsersSys}) {
    f.s.DropFilePath = f.Path(reader == ReadUsersSys ? "USERS.SYS" : "PCBOARD.SYS");
    EXPECT_TRUE(f.Run(reader));
    EXPECT_EQ("", Trim(f.screen.RowText(1)));
    EXPECT_EQ(0, f.screen.Bells());
    EXPECT_EQ(nullptr, f.door.config);  // everything closed
    EXPECT_EQ("", f.s.PcbUsersPath);    // PCBOARD.DAT not read
  }
}

TEST(PcboardRead, FilesThatCannotServeTheReaderRaiseTheirErrors) {
  struct Case {
    const char* name;
    // Applied to a complete, valid directory, so the error that comes back belongs to this one
    // change. Cases wanting 0 mark the accepted side of a limit, such as 90 lines against 89.
    std::function<void(PcbDoor&)> damage;
    int want;
  } kCases[] = {
      {"PCBOARD.DAT of 89 lines", [](PcbDoor& d) { d.f.Write("PCBOARD.DAT", DosLines(PcboardDatLines(89))); },
       kErrInputPastEnd},
      {"PCBOARD.DAT of 90 lines", [](PcbDoor& d) { d.f.Write("PCBOARD.DAT", DosLines(PcboardDatLines(90))); }, 0},
      {"PCBOARD.DAT missing", [](PcbDoor& d) { std::remove(d.f.Path("PCBOARD.DAT").c_str()); }, kErrFileNotFound},
      {"users file missing", [](PcbDoor& d) { std::remove(d.f.Path("main/users").c_str()); }, kErrFileNotFound},
      {"user record 0", [](PcbDoor& d) { d.SetPcb(23, Le16(0)); }, kErrBadRecordNumber},
      {"user record -1", [](PcbDoor& d) { d.SetPcb(23, Le16(-1)); }, kErrBadRecordNumber},
      {"user record 3, the last", [](PcbDoor& d) { d.SetPcb(23, Le16(3)); }, 0},
      {"user record 4, past the end", [](PcbDoor& d) { d.SetPcb(23, Le16(4)); }, kErrBadRecordNumber},
      {"last user record cut short",
       [](PcbDoor& d) {
         // Record 3 covers bytes 800 to 1199, so the file must hold 1200; at 1199 it is refused
         // although the first two records are complete.
         d.SetPcb(23, Le16(3));
         d.f.Write("main/users", UsersFileBytes().substr(0, 1199));
       },
       kErrBadRecordNumber},
      {"drive letter not set", [](PcbDoor&) { unsetenv("TESSALY_DRIVE_C"); }, kErrPathNotFound},
  };
  for (const auto& c : kCases) {
    PcbDoor d;
    c.damage(d);
    d.UsePcboardSys();
    EXPECT_EQ(c.want, d.ErrorOf(ReadPcboardSys)) << c.name;
  }
}

TEST(PcboardRead, UsersSysMissingOrShortIsRefused) {
  PcbDoor d;
  d.UseUsersSys();
  // 257 bytes is one less than the record. The files beside it are valid, so the reader gets as
  // far as USERS.SYS, which it reads last.
  d.f.Write("USERS.SYS", d.users_sys.substr(0, 257));
  EXPECT_EQ(kErrInputPastEnd, d.ErrorOf(ReadUsersSys));
  std::remove(d.f.Path("USERS.SYS").c_str());
  EXPECT_EQ(kErrFileNotFound, d.ErrorOf(ReadUsersSys));
  EXPECT_FALSE(d.f.Exists("USERS.SYS"));
}

TEST(PcboardRead, ReaderErrorGoesThroughTheTrapToTheErrorLog) {
  PcbDoor d;
  // Record numbers start at 1, so 0 makes ReadPcboardDat fail. Here the error passes through the
  // trap, which is why the screen and the log are examined instead of a code.
  d.SetPcb(23, Le16(0));
  d.UsePcboardSys();
  EXPECT_TRUE(d.f.Run([](Door& door) { RunDropFileReader(door, DropFileType::DropPcboardSys); }));
  EXPECT_NE(std::string::npos, d.f.screen.RowText(2).find("Bad record number"));
  std::string log = d.f.Read("TESSLY.ERR");
  EXPECT_EQ(0u, log.find("Tessaly: ERROR #  63 ")) << log;
}

// The log-off record: the four flags, the sysop-next character, 119 blanks.
std::string LogoffRecord(std::string_view head9) { return std::string(head9) + std::string(119, ' '); }

TEST_F(PcboardTest, FarewellAfterF9AndF3ChangesOnlyTheNamedBytes) {
  UsePcboardSys();
  ReadThenExit(ReadPcboardSys, kOff1, kOff1);
  f.s.LocalDisplay = kNo16;  // F9
  f.s.PrinterFlag = kYes16;  // F3
  f.s.SysopNextFlag = "";    // ALT-X took the X back
  f.s.MinutesUsed = 21;
  f.s.MinutesLeft = 41;
  WritePcboardSys(f.door);

  std::string want = pcb;
  // Two flags of two characters each: blank-0 for the display now off, then -1 for the printer now
  // on.
  Put(want, 0, " 0-1");
  Put(want, 8, " ");
  Put(want, 54, Le16(21));
  Put(want, 109, Le16(41));
  EXPECT_EQ(want, f.Read("PCBOARD.SYS"));
  // The callers log is written on a goodbye only; returning to the BBS leaves it alone.
  EXPECT_FALSE(f.Exists("main/CALLER3"));
  EXPECT_EQ(users_sys, f.Read("USERS.SYS"));  // not this kind's file
}

TEST_F(PcboardTest, ReadThenWriteUnchangedGivesTheSameBytesButTheGraphicsForm) {
  SetPcb(11, "7");
  UsePcboardSys();
  ReadThenExit(ReadPcboardSys, kOff1, kOff1);
  // The exit record takes its remaining time from MinutesLeft, not from TimeAllowed, so the 45
  // read must be copied over for offset 109 to stay the same.
  f.s.MinutesLeft = f.s.TimeAllowed;
  WritePcboardSys(f.door);
  std::string want = pcb;
  Put(want, 11, "N");
  EXPECT_EQ(want, f.Read("PCBOARD.SYS"));
}

TEST_F(PcboardTest, GoodbyeWritesTheLogoffRecordAndFourLogRecordsAtTheEnd) {
  // The field first is the offset where the new records must begin. A log of 650 bytes holds ten
  // whole records of 64, so writing starts at 640 and the 256 new bytes cover the 10 left over.
  struct Case {
    const char* name;
    size_t log_size;
    size_t first;
  } kCases[] = {{"640 bytes", 640, 640}, {"650 bytes: over the incomplete tail", 650, 640}, {"empty", 0, 0}};
  for (const auto& c : kCases) {
    PcbDoor d;
    std::string old_log(c.log_size, 'o');
    // The empty case creates no file, so the append also has to work when the log does not exist
    // yet.
    if (c.log_size) d.f.Write("main/CALLER3", old_log);
    d.UsePcboardSys();
    d.ReadThenExit(ReadPcboardSys, kOn1, kOff1);
    d.f.s.SysopNextFlag = "N";  // ALT-N
    d.f.s.MinutesUsed = 25;
    // The fixture's clock starts at 10:00, so 65 minutes bring it to 11:05.
    d.f.clock.Advance(65 * 60);  // 11:05
    WritePcboardSys(d.f.door);

    // On a goodbye the record is replaced as a whole: the flags keep the values read, N is the
    // sysop-next character, and the rest is blank.
    EXPECT_EQ(LogoffRecord("-1 0-1 0N"), d.f.Read("PCBOARD.SYS")) << c.name;
    std::string want = old_log.substr(0, c.first) + CallerLog({
                                                        "      Logged off from (Folvane)",
                                                        "      Minutes Used: 25",
                                                        "12-22-26 (11:05) (3) JANE DOE Off Normally",
                                                        std::string(62, '*'),
                                                    });
    EXPECT_EQ(want, d.f.Read("main/CALLER3")) << c.name;
  }
}

TEST_F(PcboardTest, NodeZeroLogsToThePathAsGiven) {
  // Built with a count because a "\0" literal would convert to an empty view and patch nothing.
  SetPcb(111, std::string(1, '\0'));
  UsePcboardSys();
  ReadThenExit(ReadPcboardSys, kOn1, kOff1);
  WritePcboardSys(f.door);
  std::string log = f.Read("main/CALLER");
  ASSERT_EQ(256u, log.size());
  // The third record starts at 2 x 64 = 128, and its text is 62 characters without the CR LF.
  EXPECT_EQ("12-22-26 (10:00) (0) JANE DOE Off Normally", Trim(log.substr(128, 62)));
  EXPECT_EQ(LogoffRecord("-1 0-1 0X"), f.Read("PCBOARD.SYS"));
}

TEST(PcboardWrite, CallersLogByKindAndLocality) {
  struct Case {
    const char* name;
    bool users_sys;
    int16_t local;
    bool logged;
  } kCases[] = {
      {"PCBOARD.SYS remote", false, kOff1, true},
      {"PCBOARD.SYS local", false, kOn1, true},
      {"USERS.SYS remote", true, kOff1, true},
      {"USERS.SYS local", true, kOn1, false},
  };
  for (const auto& c : kCases) {
    PcbDoor d;
    if (c.users_sys) d.UseUsersSys(); else d.UsePcboardSys();
    d.ReadThenExit(c.users_sys ? ReadUsersSys : ReadPcboardSys, kOn1, c.local);
    WritePcboardSys(d.f.door);
    // The log-off record is expected in all four cases; kind and locality affect the callers log,
    // not this write.
    EXPECT_EQ(LogoffRecord("-1 0-1 0X"), d.f.Read("PCBOARD.SYS")) << c.name;
    EXPECT_EQ(c.logged, d.f.Exists("main/CALLER3")) << c.name;
    if (c.logged) {
      std::string name = c.users_sys ? "JOHN Q PUBLIC" : "JANE DOE";
      EXPECT_EQ("12-22-26 (10:00) (3) " + name + " Off Normally", Trim(d.f.Read("main/CALLER3").substr(128, 62)))
          << c.name;
    }
    // Two truth values are compared: USERS.SYS must differ from its original bytes for its own
    // kind and be untouched for the other.
    EXPECT_EQ(c.users_sys, d.f.Read("USERS.SYS") != d.users_sys) << c.name << ": USERS.SYS updated";
  }
}

TEST_F(PcboardTest, UsersSysUpdatedInEveryModeWithTheDoorsMinutes) {
  // USERS.SYS goes back whether or not the caller is logged off, so the same bytes are expected in
  // both rounds.
  for (int16_t goodbye : {kOff1, kOn1}) {
    PcbDoor d;
    d.UseUsersSys();
    d.ReadThenExit(ReadUsersSys, goodbye, kOff1);
    d.f.s.DoorMinutes = 12;
    d.f.s.TimeAdjust = -5;  // five extra minutes from the sysop
    // Larger than the 16-bit field can hold: 65666 leaves 130 after the upper bits are dropped.
    d.f.s.SecurityLevel = 65536 + 130;
    WritePcboardSys(d.f.door);
    std::string want = d.users_sys;
    // The filler at this offset was 39 x 3 = 117, so the 1 can only come from the writer.
    want[39] = 1;
    Put(want, 145, Le16(130));  // its low 16 bits
    Put(want, 220, Le16(37));   // 30 read + 12 - (-5)
    EXPECT_EQ(want, d.f.Read("USERS.SYS")) << "goodbye " << goodbye;
  }
}

TEST_F(PcboardTest, FarewellForUsersSysWritesThePcboardSysBesideIt) {
  UseUsersSys();
  ReadThenExit(ReadUsersSys, kOff1, kOff1);
  f.s.MinutesUsed = 3;
  f.s.MinutesLeft = 44;
  WritePcboardSys(f.door);
  std::string want = pcb;
  // This kind does not take offset 54 when reading, yet it is written at exit: the 17 in the file
  // becomes 3.
  Put(want, 54, Le16(3));
  Put(want, 109, Le16(44));
  EXPECT_EQ(want, f.Read("PCBOARD.SYS"));
}

TEST(PcboardWrite, CallersLogThatCannotBeWrittenStopsTheRemainingWrites) {
  struct Case {
    const char* name;
    const char* log_path;
    int want;
  } kCases[] = {
      {"empty path", "", kErrBadFileName},
      {"missing directory", "C:\\NOWHERE\\CALLER", kErrPathNotFound},
  };
  for (const auto& c : kCases) {
    PcbDoor d;
    d.UseUsersSys();
    d.ReadThenExit(ReadUsersSys, kOn1, kOff1);
    // Changed after the read, so the reader succeeds and the failure comes from the writer's log
    // step.
    d.f.s.CallerLogPath = c.log_path;
    EXPECT_EQ(c.want, d.ErrorOf(WritePcboardSys)) << c.name;
    // The log is written before USERS.SYS, so an error there leaves USERS.SYS with its old bytes.
    EXPECT_EQ(d.users_sys, d.f.Read("USERS.SYS")) << c.name;
    // An empty path with the node number added would name a file called 3; the path is refused
    // before that can happen.
    EXPECT_FALSE(d.f.Exists("3")) << c.name;
  }
}

}  // namespace
}  // namespace folvane
