// Whole sessions over hostile input: short or odd configuration files, a
// 1 MB magazine issue of long lines and raw escape sequences, and a caller
// who sends noise at the menu. Each ends the way the door prescribes, with
// the BBS's files whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "framework/dos_text.h"
#include "framework/startup.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
#include "platform/run_time_error.h"
#include "reader/qzread.h"

namespace folvane {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(HostileConfig, ZeroToThreeLinesEndWithInputPastEnd) {
  for (size_t n = 0; n <= 3; ++n) {
    DoorFixture f;
    const std::string door_sys = DosLines(SampleDoorSys());
    f.Write("DOOR.SYS", door_sys);
    std::vector<std::string> cfg = {f.Path("DOOR.SYS"), "Test BBS", "Sam", "Sysop"};
    cfg.resize(n);
    const std::string cfg_bytes = DosLines(cfg);
    f.Write("CONFIG.CFG", cfg_bytes);
    f.RunProgram(f.Path("CONFIG.CFG"), QzMain);
    EXPECT_TRUE(ScreenHas(f.screen, "Input Past End")) << n << " lines";
    auto log = DosTextLines(f.Read("TESSLY.ERR"));
    ASSERT_EQ(1u, log.size()) << n << " lines";
    EXPECT_EQ(0u, log[0].find("Tessaly: ERROR #  62  in Line 0  ON ")) << n << " lines";
    EXPECT_EQ(door_sys, f.Read("DOOR.SYS")) << n << " lines";
    EXPECT_EQ(cfg_bytes, f.Read("CONFIG.CFG")) << n << " lines";
    EXPECT_FALSE(f.Exists("QZ.LOG")) << n << " lines";
  }
}

// What an error ending left: the text and the sysop's detail on the local
// screen, and one line in TESSLY.ERR with the code.
void ExpectErrorEnd(DoorFixture& f, int code, const std::string& text, const std::string& detail,
                    const std::string& what) {
  EXPECT_TRUE(ScreenHas(f.screen, text)) << what;
  EXPECT_TRUE(ScreenHas(f.screen, detail)) << what << ": wanted " << detail;
  auto log = DosTextLines(f.Read("TESSLY.ERR"));
  ASSERT_EQ(1u, log.size()) << what;
  EXPECT_EQ(0u, log[0].find("Tessaly: ERROR #  " + std::to_string(code) + "  in Line 0  ON ")) << what << ": "
                                                                                              << log[0];
}

// A configuration or drop file that is a pipe, a device or a directory ends
// the door with an error at once (a pipe used to block it for ever, a link
// to /dev/zero spun a core), saying what the file is.
TEST(HostileConfig, SpecialFilesAreRefusedAtOnce) {
  struct Case {
    const char* name;
    std::function<void(DoorFixture&)> make;  // makes CONFIG.CFG or DOOR.SYS special
    int code;
    const char* text;
    const char* detail;
  } cases[] = {
      {"configuration is a pipe", [](DoorFixture& f) { mkfifo(f.Path("CONFIG.CFG").c_str(), 0600); }, 54,
       "Bad File Mode", "CONFIG.CFG: a pipe, not a regular file"},
      {"configuration links to /dev/zero",
       [](DoorFixture& f) { ASSERT_EQ(0, symlink("/dev/zero", f.Path("CONFIG.CFG").c_str())); }, 54, "Bad File Mode",
       "CONFIG.CFG: a character device, not a regular file"},
      {"configuration is a directory", [](DoorFixture& f) { mkdir(f.Path("CONFIG.CFG").c_str(), 0700); }, 75,
       "Path/File access error", "CONFIG.CFG: is a directory"},
      {"DOOR.SYS is a pipe",
       [](DoorFixture& f) {
         WriteSessionFiles(f, SampleDoorSys(), {});
         std::filesystem::remove(f.Path("DOOR.SYS"));
         mkfifo(f.Path("DOOR.SYS").c_str(), 0600);
       },
       54, "Bad File Mode", "DOOR.SYS: a pipe, not a regular file"},
      {"DOOR.SYS links to /dev/zero",
       [](DoorFixture& f) {
         WriteSessionFiles(f, SampleDoorSys(), {});
         std::filesystem::remove(f.Path("DOOR.SYS"));
         ASSERT_EQ(0, symlink("/dev/zero", f.Path("DOOR.SYS").c_str()));
       },
       54, "Bad File Mode", "DOOR.SYS: a character device, not a regular file"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    c.make(f);
    f.RunProgram(f.Path("CONFIG.CFG"), QzMain);
    ExpectErrorEnd(f, c.code, c.text, f.Path(c.detail), c.name);
    EXPECT_FALSE(f.Exists("QZ.LOG")) << c.name;
  }
}

// A configuration written on Linux (LF only), short ones named with what they
// lack, and a path shown as the configuration wrote it.
TEST(HostileConfig, LfOnlyShortAndMisspeltConfigurations) {
  {
    DoorFixture f;
    f.Write("DOOR.SYS", LfOnly(DosLines(SampleDoorSys())));
    f.Write("CONFIG.CFG", LfOnly(DosLines({f.Path("DOOR.SYS"), "Test BBS", "Sam", "Sysop", f.Path("QZ"), "0"})));
    f.Write("QZ.IDX", "The index\n");
    f.keyboard.Type("q\r");
    f.RunProgram(f.Path("CONFIG.CFG"), QzMain);
    EXPECT_FALSE(f.Exists("TESSLY.ERR")) << f.Read("TESSLY.ERR");
    EXPECT_EQ(2u, DosTextLines(f.Read("QZ.LOG")).size()) << "lines 5 and 6 were read";
  }
  const struct {
    const char* name;
    size_t lines;
    const char* detail;
  } shorts[] = {
      {"three lines", 3, "CONFIG.CFG: ends after line 3, 4 lines needed"},
      {"five lines", 5, "CONFIG.CFG: ends after line 5, 6 lines needed"},
  };
  for (const auto& c : shorts) {
    DoorFixture f;
    f.Write("DOOR.SYS", DosLines(SampleDoorSys()));
    std::vector<std::string> cfg = {f.Path("DOOR.SYS"), "Test BBS", "Sam", "Sysop", f.Path("QZ")};
    cfg.resize(c.lines);
    f.Write("CONFIG.CFG", LfOnly(DosLines(cfg)));
    f.RunProgram(f.Path("CONFIG.CFG"), QzMain);
    ExpectErrorEnd(f, 62, "Input Past End", f.Path(c.detail), c.name);
  }
  DoorFixture f;
  f.Write("CONFIG.CFG", DosLines({f.Path("node9") + "/door.sys", "Test BBS", "Sam", "Sysop"}));
  f.RunProgram(f.Path("config.cfg"), QzMain);
  ExpectErrorEnd(f, 76, "Path not found", f.Path("node9/door.sys: No such file or directory"), "missing node9");
}

// Line 6 is read for its leading number: a text gives none, so no banner wait.
TEST(HostileConfig, LineSixOfTextIsNoNumber) {
  DoorFixture f;
  std::string cfg = WriteSessionFiles(f, SampleDoorSys(), {f.Path("QZ"), "five seconds"});
  f.Write("QZ.IDX", DosLines({"The index"}));
  f.keyboard.Type("q\r");
  f.RunProgram(cfg, QzMain);
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  auto log = DosTextLines(f.Read("QZ.LOG"));
  ASSERT_EQ(2u, log.size());
  EXPECT_TRUE(EndsWith(log[1], "Returned to BBS"));
}

// A remote caller on an ANSI terminal, a session tree with the base name QZ.
struct RemoteTree {
  DoorFixture f;
  std::string cfg;
  std::string door_sys;
  RemoteTree() {
    auto lines = SampleDoorSys();
    lines[0] = "COM1:";
    lines[1] = "2400";
    cfg = WriteSessionFiles(f, lines, {f.Path("QZ"), "0"});
    door_sys = f.Read("DOOR.SYS");
    f.Write("QZ.IDX", DosLines({"The index", "1  The big one"}));
    f.serial.AnswerAnsiProbe(true);
  }
  // The session ended normally: no error, both usage lines, DOOR.SYS back whole.
  void ExpectNormalEnd(const std::string& what) {
    EXPECT_FALSE(f.Exists("TESSLY.ERR")) << what << ": " << f.Read("TESSLY.ERR");
    auto log = DosTextLines(f.Read("QZ.LOG"));
    ASSERT_EQ(2u, log.size()) << what;
    EXPECT_TRUE(EndsWith(log[1], "Returned to BBS") || EndsWith(log[1], "Logged off")) << what << ": " << log[1];
    auto back = DosTextLines(f.Read("DOOR.SYS"));
    ASSERT_EQ(52u, back.size()) << what;
    EXPECT_EQ(DosTextLines(door_sys)[9], back[9]) << what;
    EXPECT_GE(f.screen.Row(), 1);
    EXPECT_LE(f.screen.Row(), 25);
  }
};

// About 1 MB: long plain lines with colour markers, ANSI screens, and raw
// sequences that would move the cursor far off or switch terminal modes.
std::string BigIssue() {
  std::mt19937 gen(7);
  std::vector<std::string> lines;
  size_t total = 0;
  for (int i = 0; total < (1u << 20); ++i) {
    std::string body(6000 + gen() % 4000, ' ');
    for (char& c : body) c = static_cast<char>(32 + gen() % 95);
    std::string line;
    switch (i % 3) {
      case 0: line = "{Part " + std::to_string(i) + "{ " + body; break;
      case 1: line = "\x1b[2J\x1b[1;31;44m" + body + "\x1b[999;999H\x1b[6n\x1b[?1049h"; break;
      case 2: line = body + "\x1b[0m"; break;
    }
    total += line.size();
    lines.push_back(line);
  }
  return DosLines(lines);
}

TEST(HostileSession, MegabyteIssueOfLongLinesAndRawSequences) {
  RemoteTree t;
  const std::string issue = BigIssue();
  t.f.Write("QZ1", issue);
  t.f.serial.CallerSends("1\r", 10);
  t.f.serial.CallerSends(std::string(60, '\r'), 20);  // every continue prompt and the closing one
  t.f.serial.CallerSends("q\r", 30);
  t.f.RunProgram(t.cfg, QzMain);
  t.ExpectNormalEnd("1 MB issue");
  EXPECT_EQ(issue, t.f.Read("QZ1"));
  EXPECT_GT(t.f.serial.Sent().size(), issue.size()) << "the whole issue went out";
  // ANSI lines go to the modem raw, each followed by a NUL.
  EXPECT_NE(std::string::npos, t.f.serial.Sent().find("\x1b[999;999H\x1b[6n\x1b[?1049h" + std::string(1, '\0')));
}

// Forwards to the real files, but the issue QZ1 reads as NULs without end
// (a huge sparse file) and calls on_read at every read of it.
class EndlessIssue : public FileSystem {
 public:
  EndlessIssue(FileSystem& base, std::string issue) : base_(base), issue_(std::move(issue)) {}
  std::function<void(int)> on_read;  // with the number of reads so far
  int reads = 0;
  int replaces = 0;

  std::string Resolve(std::string_view p) override { return base_.Resolve(p); }
  bool Exists(std::string_view p) override { return IsIssue(p) || base_.Exists(p); }
  int64_t Length(std::string_view p) override { return IsIssue(p) ? int64_t{8} << 30 : base_.Length(p); }
  std::unique_ptr<InputFile> OpenRead(std::string_view p) override {
    if (!IsIssue(p)) return base_.OpenRead(p);
    return std::make_unique<Nuls>(*this);
  }
  void ReplaceFile(std::string_view p, std::string_view b) override { ++replaces, base_.ReplaceFile(p, b); }
  void Append(std::string_view p, std::string_view b) override { base_.Append(p, b); }
  std::string ReadAt(std::string_view p, int64_t o, size_t n) override { return base_.ReadAt(p, o, n); }
  void WriteAt(std::string_view p, int64_t o, std::string_view b) override { base_.WriteAt(p, o, b); }

 private:
  struct Nuls : InputFile {
    explicit Nuls(EndlessIssue& fs) : fs_(fs) {}
    size_t Read(char* buf, size_t n) override {
      std::fill(buf, buf + n, '\0');
      if (fs_.on_read) fs_.on_read(++fs_.reads);
      return n;
    }
    EndlessIssue& fs_;
  };
  bool IsIssue(std::string_view p) { return base_.Resolve(p) == issue_; }
  FileSystem& base_;
  std::string issue_;
};

// While an issue is read, a termination signal or a hang-up is seen between
// two pieces: the session ends at once and the drop file is written back.
TEST(HostileSession, EndlessIssueStillSeesSignalsAndHangUps) {
  for (const char* ending : {"termination signal", "hang-up"}) {
    RemoteTree t;
    EndlessIssue files(t.f.files, t.f.Path("QZ1"));
    int trigger = 0;
    files.on_read = [&](int n) {
      if (n != 100) return;
      trigger = n;
      if (std::string(ending) == "hang-up") {
        t.f.serial.DropCarrierAt(0);
      } else {
        t.f.system.terminate = true;
      }
    };
    Platform p{t.f.clock, t.f.screen, t.f.keyboard, t.f.serial, files, t.f.system};
    Door door{p};
    door.command_line = t.cfg;
    t.f.serial.CallerSends("1\r", 10);
    RunDoorProgram(door, QzMain);
    EXPECT_EQ(100, trigger) << ending;
    EXPECT_LE(files.reads, 102) << ending << ": seen within a piece or two";
    EXPECT_EQ(1, files.replaces) << ending << ": the drop file was written back";
    EXPECT_FALSE(t.f.Exists("TESSLY.ERR")) << ending;
  }
}

TEST(HostileSession, CallerSendsNoiseAtTheMenu) {
  std::mt19937 gen(42);
  std::string random(100 * 1024, '\0');
  for (char& c : random) c = static_cast<char>(gen() & 0xFF);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"100 KB of random bytes", random},
      {"escape sequences", "\x1b[A\x1b[2J\x1b[6n\x1b]0;title\x07\x1b[999;999H\x1b[?1049h\x1b" "c\x1b"},
      {"bytes 255", std::string(2000, '\xff') + "\xff\xfb\x01\xff\xfd\x03"},
      {"NUL bytes", std::string(2000, '\0')},
  };
  for (const auto& c : cases) {
    RemoteTree t;
    t.f.serial.CallerSends(c.bytes, 10);
    t.f.serial.CallerSends("\rq\r", 20);
    t.f.RunProgram(t.cfg, QzMain);
    t.ExpectNormalEnd(c.name);
  }
}

}  // namespace
}  // namespace folvane
