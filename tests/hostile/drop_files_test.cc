// Damaged and hostile drop files of every kind, read as start-up reads them:
// each ends the way the readers' rules prescribe (size-check message, or the
// error text and one error-log line), never crashes, and never changes a
// byte of the BBS's files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "framework/dos_text.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
#include "framework/text_forms.h"
#include "reader/qzread.h"

namespace folvane {
namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// A text kind: its file, a host's sample, and the lines its reader needs.
struct TextKind {
  DropFileType type;
  const char* file;
  const char* sample;
  size_t required;
  bool size_check;  // 12-byte minimum with "Error reading " + path
};

const TextKind kTextKinds[] = {
    {DropFileType::DropDoorSys, "DOOR.SYS", "DOOR.SYS", 52, true},
    {DropFileType::DropCallinfo, "CALLINFO.BBS", "callinfo.bbs", 30, true},
    {DropFileType::DropDorinfo, "DORINFO1.DEF", "dorinfo1.def", 12, true},
    {DropFileType::DropSfdoors, "SFDOORS.DAT", "sfdoors.dat", 32, false},
    {DropFileType::DropChainTxt, "CHAIN.TXT", "CHAIN.TXT", 21, false},
    {DropFileType::DropUserinfo, "USERINFO.DAT", "USERINFO.DAT", 18, false},
    {DropFileType::DropDoor32, "DOOR32.SYS", "door32_magicka.sys", 11, true},
};

// What one read left behind.
struct Outcome {
  bool ended = false;
  std::string log;  // TESSLY.ERR
  bool size_message = false;
  std::string screen_error;  // "Input Past End" etc. when shown
  std::string user_name, baud;
  int16_t time_allowed = 0, com_port = 0;
  int32_t security = 0;
};

// Reads `bytes` as the kind's drop file; checks that no file changed.
Outcome ReadAs(const TextKind& k, const std::string& bytes) {
  DoorFixture f;
  const std::string sibling = Testdata("USERINFO_DOOR.SYS");
  if (k.type == DropFileType::DropUserinfo) f.Write("DOOR.SYS", sibling);
  f.Write(k.file, bytes);
  f.s.DropFilePath = f.Path(k.file);
  Outcome o;
  o.ended = f.Run([&](Door& d) { RunDropFileReader(d, k.type); });
  EXPECT_EQ(bytes, f.Read(k.file)) << k.file << ": the drop file changed";
  if (k.type == DropFileType::DropUserinfo) {
    EXPECT_EQ(sibling, f.Read("DOOR.SYS"));
  }
  o.log = f.Read("TESSLY.ERR");
  o.size_message = ScreenHas(f.screen, "Error reading " + f.Path(k.file));
  for (const char* text : {"Input Past End", "File not found", "Out of Memory", "Out of String Space"})
    if (ScreenHas(f.screen, text)) o.screen_error = text;
  o.user_name = f.s.UserName;
  o.baud = f.s.BaudText;
  o.time_allowed = f.s.TimeAllowed;
  o.com_port = f.s.ComPort;
  o.security = f.s.SecurityLevel;
  return o;
}

std::vector<std::string> LogLines(const Outcome& o) { return DosTextLines(o.log); }

void ExpectInputPastEnd(const Outcome& o, const std::string& what) {
  EXPECT_TRUE(o.ended) << what;
  EXPECT_EQ("Input Past End", o.screen_error) << what;
  auto lines = LogLines(o);
  ASSERT_EQ(1u, lines.size()) << what;
  EXPECT_EQ(0u, lines[0].find("Tessaly: ERROR #  62  in Line 0  ON ")) << what << ": " << lines[0];
}

TEST(HostileDropFile, TooShortFilesEndAsTheirKindPrescribes) {
  for (const auto& k : kTextKinds) {
    const std::string sample = Testdata(k.sample);
    struct Case {
      const char* name;
      std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"eleven bytes", sample.substr(0, 11)},
        {"one line short", FirstLines(sample, k.required - 1)},
        {"LF-only, one line short", LfOnly(FirstLines(sample, k.required - 1))},
        {"Ctrl-Z after line 3", CtrlZAfterLine(sample, 3)},
    };
    for (const auto& c : cases) {
      std::string what = std::string(k.file) + ", " + c.name;
      Outcome o = ReadAs(k, c.bytes);
      if (k.size_check && c.bytes.size() < 12) {
        EXPECT_TRUE(o.ended) << what;
        EXPECT_TRUE(o.size_message) << what;
        EXPECT_EQ("", o.log) << what << ": the size check logs nothing";
      } else {
        ExpectInputPastEnd(o, what);
      }
    }
  }
}

// A NUL inside the text of every line (not between a CR and its LF).
TEST(HostileDropFile, NulBytesAreDroppedAndChangeNothing) {
  for (const auto& k : kTextKinds) {
    const std::string sample = Testdata(k.sample);
    std::string with_nuls;
    for (char c : sample) with_nuls += (c == '\r' || c == '\n') ? std::string(1, c) : std::string(1, c) + '\0';
    Outcome clean = ReadAs(k, sample);
    Outcome nuls = ReadAs(k, std::string(2, '\0') + with_nuls);
    ASSERT_FALSE(clean.ended) << k.file;
    EXPECT_FALSE(nuls.ended) << k.file;
    EXPECT_EQ(clean.user_name, nuls.user_name) << k.file;
    EXPECT_EQ(clean.baud, nuls.baud) << k.file;
    EXPECT_EQ(clean.time_allowed, nuls.time_allowed) << k.file;
    EXPECT_EQ(clean.security, nuls.security) << k.file;
    EXPECT_EQ(clean.com_port, nuls.com_port) << k.file;
  }
}

// No line is held past the longest text the door's strings take: a 10 MB
// line, of letters or of NULs (a sparse file), is refused with one error
// line; a line at the limit is read whole.
TEST(HostileDropFile, OverlongLineIsRefusedOneAtTheLimitIsReadWhole) {
  const std::string letters(10 << 20, 'x');
  const std::string nuls(10 << 20, '\0');
  for (const auto& k : kTextKinds) {
    for (const std::string* filler : {&letters, &nuls}) {
      const std::string what = std::string(k.file) + (filler == &nuls ? ", NULs" : ", letters");
      auto lines = DosTextLines(Testdata(k.sample));
      lines[k.required - 1] += *filler;
      Outcome o = ReadAs(k, DosLines(lines));
      EXPECT_TRUE(o.ended) << what;
      EXPECT_EQ("Out of String Space", o.screen_error) << what;
      auto log = LogLines(o);
      ASSERT_EQ(1u, log.size()) << what;
      EXPECT_EQ(0u, log[0].find("Tessaly: ERROR #  14  in Line 0  ON ")) << what << ": " << log[0];
    }
  }
  // DOOR.SYS line 10 is the caller's name.
  auto lines = DosTextLines(Testdata("DOOR.SYS"));
  lines[9] = "JANE " + std::string(DosTextReader::kMaxLineBytes - 5, 'x');
  Outcome o = ReadAs(kTextKinds[0], DosLines(lines));
  EXPECT_FALSE(o.ended);
  EXPECT_EQ(DosTextReader::kMaxLineBytes, o.user_name.size());
}

TEST(HostileDropFile, BinaryGarbageEndsCleanly) {
  for (const auto& k : kTextKinds) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      std::string what = std::string(k.file) + " seed " + std::to_string(seed);
      Outcome o = ReadAs(k, RandomBytes(4096 * seed, seed));
      auto log = LogLines(o);
      // Either it reads (random bytes hold enough CRs) or it ends with one line.
      if (o.ended && !o.size_message) {
        ASSERT_EQ(1u, log.size()) << what;
        EXPECT_EQ(0u, log[0].find("Tessaly: ERROR # ")) << what;
      } else {
        EXPECT_TRUE(log.empty()) << what;
      }
    }
  }
}

// Figures beyond a field's range are stored as its limit; a negative record
// number is a number like any other in a text drop file and goes back as read.
TEST(HostileDropFile, NumbersOutOfRangeClampAndNegativeRecordGoesBack) {
  DoorFixture f;
  auto lines = DosTextLines(Testdata("DOOR.SYS"));
  lines[14] = "1E12";     // security level, int32
  lines[15] = "-99999";   // times on, int16
  lines[18] = "99999";    // minutes left
  lines[20] = "4294967296";  // page length
  lines[25] = "-7";       // record number
  lines[27] = "1E400";    // uploads: beyond the double range
  f.Write("DOOR.SYS", DosLines(lines));
  f.s.DropFilePath = f.Path("DOOR.SYS");
  ASSERT_FALSE(f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropDoorSys); }));
  EXPECT_EQ(2147483647, f.s.SecurityLevel);
  EXPECT_EQ(-32768, f.s.TimesOn);
  EXPECT_EQ(32767, f.s.TimeAllowed);
  EXPECT_EQ(32767, f.s.PageLength);
  EXPECT_EQ(-7, f.s.UserRecord);
  EXPECT_EQ(32767, f.s.Uploads);
  f.s.MinutesLeft = 30;
  f.Run([](Door& d) { WriteDoorSys(d); });
  auto back = DosTextLines(f.Read("DOOR.SYS"));
  ASSERT_EQ(52u, back.size());
  EXPECT_EQ("-7", back[25]);
  EXPECT_EQ("2147483647", back[14]);
  EXPECT_EQ("30", back[18]);
}

// A whole session on a DOOR32.SYS, local or remote: it runs and ends as on
// any other kind, and the file stays byte for byte as the host wrote it.
TEST(HostileDropFile, Door32SessionLeavesTheFileAsTheHostWroteIt) {
  struct Case {
    const char* name;
    std::string bytes;
    bool remote;
  } cases[] = {
      {"socket, CR LF", Testdata("door32_magicka.sys"), true},
      {"pty, LF", LfOnly(Testdata("door32_enigma.sys")), true},
      {"local", WithLines(Testdata("door32_magicka.sys"), {{1, "0"}}), false},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.Write("door32.sys", c.bytes);
    f.Write("QZ.IDX", DosLines({"The index"}));
    f.Write("CONFIG.CFG", DosLines({f.Path("door32.sys"), "Test BBS", "Sam", "Sysop", f.Path("QZ"), "0"}));
    if (c.remote) {
      f.serial.AnswerAnsiProbe(true);
      f.serial.CallerSends("q\r", 10);
    } else {
      f.keyboard.Type("q\r", f.clock.Monotonic() + 10);
    }
    f.RunProgram(f.Path("CONFIG.CFG"), QzMain);
    EXPECT_FALSE(f.Exists("TESSLY.ERR")) << c.name << ": " << (f.Exists("TESSLY.ERR") ? f.Read("TESSLY.ERR") : "");
    EXPECT_EQ(c.bytes, f.Read("door32.sys")) << c.name;
    auto log = DosTextLines(f.Read("QZ.LOG"));
    ASSERT_EQ(2u, log.size()) << c.name;
    EXPECT_NE(std::string::npos, log[1].find("Returned to BBS")) << c.name << ": " << log[1];
    EXPECT_NE(std::string::npos, log[0].find(f.s.UserName + " ")) << c.name << ": " << log[0];
    EXPECT_FALSE(f.s.UserName.empty()) << c.name;
    EXPECT_EQ(c.remote, !f.serial.Sent().empty()) << c.name;
  }
}

// ---- The PCBoard kinds: binary records with PCBOARD.DAT and the users file.

void Put(std::string& rec, size_t offset, std::string_view bytes) { rec.replace(offset, bytes.size(), bytes); }
std::string Le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string PcbSys(int record) {
  std::string r(128, ' ');
  Put(r, 0, "-1 0 0 0 -1Y");
  Put(r, 13, "19200");
  Put(r, 18, "2400 ");
  Put(r, 23, Le16(record));
  Put(r, 25, "JANE");
  Put(r, 52, Le16(590));
  Put(r, 56, "09:50");
  Put(r, 84, "JANE DOE");
  Put(r, 109, Le16(45));
  r[111] = 3;
  r[125] = '2';
  return r;
}

std::string PcbDat(size_t count = 90) {
  std::vector<std::string> lines;
  for (size_t i = 1; i <= count; ++i) lines.push_back("setting " + std::to_string(i));
  if (count >= 30) {
    lines[28] = "PCBUSERS";
    lines[29] = "CALLER";
  }
  return DosLines(lines);
}

std::string UsersFile(size_t records) {
  std::string all;
  for (size_t n = 1; n <= records; ++n) {
    std::string r(400, ' ');
    Put(r, 87, "920131");
    r[107] = 20;
    all += r;
  }
  return all;
}

struct PcbCase {
  const char* name;
  std::string sys, dat, users;
  bool ends;
  const char* message;  // on the screen
  int code;             // logged; 0 for none
};

TEST(HostileDropFile, PcboardFilesOfEveryDamagedShape) {
  const PcbCase cases[] = {
      {"127 bytes", PcbSys(2).substr(0, 127), PcbDat(), UsersFile(3), true, "Error reading ", 0},
      {"129 bytes", PcbSys(2) + "!", PcbDat(), UsersFile(3), false, "", 0},
      {"empty", "", PcbDat(), UsersFile(3), true, "Error reading ", 0},
      {"record number -1", PcbSys(-1), PcbDat(), UsersFile(3), true, "Bad record number", 63},
      {"record number 0", PcbSys(0), PcbDat(), UsersFile(3), true, "Bad record number", 63},
      {"users file shorter than the record", PcbSys(3), PcbDat(), UsersFile(2) + std::string(399, 'u'), true,
       "Bad record number", 63},
      {"users file missing", PcbSys(2), PcbDat(), "", true, "File not found", 53},
      {"PCBOARD.DAT of 89 lines", PcbSys(2), PcbDat(89), UsersFile(3), true, "Input Past End", 62},
      {"PCBOARD.DAT of 89 lines with LF ends", PcbSys(2), [] {
         std::string d = PcbDat(89);
         for (size_t at; (at = d.find("\r\n")) != std::string::npos;) d.replace(at, 2, "\n");
         return d;
       }(), UsersFile(3), true, "Input Past End", 62},
      {"PCBOARD.DAT with LF ends", PcbSys(2), LfOnly(PcbDat()), UsersFile(3), false, "", 0},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.Write("PCBOARD.SYS", c.sys);
    f.Write("PCBOARD.DAT", c.dat);
    if (!c.users.empty()) f.Write("PCBUSERS", c.users);
    f.s.DropFilePath = f.Path("PCBOARD.SYS");
    bool ended = f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropPcboardSys); });
    EXPECT_EQ(c.ends, ended) << c.name;
    if (*c.message) {
      EXPECT_TRUE(ScreenHas(f.screen, c.message)) << c.name;
    }
    auto log = DosTextLines(f.Read("TESSLY.ERR"));
    if (c.code == 0) {
      EXPECT_TRUE(log.empty()) << c.name;
    } else {
      ASSERT_EQ(1u, log.size()) << c.name;
      EXPECT_EQ(0u, log[0].find("Tessaly: ERROR #  " + std::to_string(c.code) + "  in Line")) << c.name;
    }
    EXPECT_EQ(c.sys, f.Read("PCBOARD.SYS")) << c.name;
    EXPECT_EQ(c.dat, f.Read("PCBOARD.DAT")) << c.name;
    if (!c.users.empty()) {
      EXPECT_EQ(c.users, f.Read("PCBUSERS")) << c.name;
    }
    if (!ended) {
      // The record goes back in place; the byte after it stays.
      f.s.CallerLogPath = f.Path("CALLER");
      f.Run([](Door& d) { WritePcboardSys(d); });
      std::string back = f.Read("PCBOARD.SYS");
      EXPECT_EQ(c.sys.size(), back.size()) << c.name;
      EXPECT_EQ(c.sys.back(), back.back()) << c.name;
    }
  }
}

// Nodes that share one callers log say goodbye at the same moment: every
// goodbye's four records land whole and together, none lost or overwritten.
TEST(HostileDropFile, ConcurrentGoodbyesIntoOneCallersLogLoseNoRecord) {
  constexpr int kNodes = 8;
  constexpr int kGoodbyes = 40;  // per node
  constexpr size_t kRecord = 64;
  TempDir dir;
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        FakePlatform fakes;
        Door door{fakes.platform};
        Session& s = door.session;
        s.DoorTitle = "Folvane";
        s.DropFileType = DropFileType::DropPcboardSys;
        s.DropFilePath = dir / ("PCBOARD" + std::to_string(node) + ".SYS");
        s.CallerLogPath = dir / "CALLER";  // node 0: the path as given, one log for all
        s.GoodbyeMode = kOn1;
        for (int n = 0; n < kGoodbyes; ++n) {
          s.UserName = "NODE " + std::to_string(node) + " CALL " + std::to_string(n);
          WritePcboardSys(door);
        }
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string log = ReadHostFile(dir / "CALLER");
  ASSERT_EQ(kNodes * kGoodbyes * 4 * kRecord, log.size());
  std::set<std::string> calls;
  for (size_t at = 0; at < log.size(); at += 4 * kRecord) {
    auto record = [&](int i) { return Trim(log.substr(at + i * kRecord, kRecord - 2)); };
    EXPECT_EQ("Logged off from (Folvane)", record(0)) << at;
    EXPECT_EQ(0u, record(1).find("Minutes Used:")) << at;
    const std::string who = record(2);
    const size_t from = who.find("NODE "), to = who.find(" Off Normally");
    ASSERT_NE(std::string::npos, from) << who;
    ASSERT_NE(std::string::npos, to) << who;
    calls.insert(who.substr(from, to - from));
    EXPECT_EQ(std::string(62, '*'), record(3)) << at;
  }
  EXPECT_EQ(static_cast<size_t>(kNodes * kGoodbyes), calls.size()) << "every goodbye once";
}

TEST(HostileDropFile, PcboardGarbageEndsCleanly) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    for (auto kind : {DropFileType::DropPcboardSys, DropFileType::DropUsersSys}) {
      DoorFixture f;
      const std::string sys = RandomBytes(128, seed), users_sys = RandomBytes(258, seed + 100);
      const std::string users = RandomBytes(400 * 4, seed + 200);
      f.Write("PCBOARD.SYS", sys);
      f.Write("USERS.SYS", users_sys);
      f.Write("PCBOARD.DAT", PcbDat());
      f.Write("PCBUSERS", users);
      f.s.DropFilePath = f.Path(kind == DropFileType::DropUsersSys ? "USERS.SYS" : "PCBOARD.SYS");
      f.Run([&](Door& d) { RunDropFileReader(d, kind); });
      EXPECT_EQ(sys, f.Read("PCBOARD.SYS")) << seed;
      EXPECT_EQ(users_sys, f.Read("USERS.SYS")) << seed;
      EXPECT_EQ(users, f.Read("PCBUSERS")) << seed;
      EXPECT_LE(DosTextLines(f.Read("TESSLY.ERR")).size(), 1u) << seed;
    }
  }
}

}  // namespace
}  // namespace folvane
