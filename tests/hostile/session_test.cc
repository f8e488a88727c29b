// Whole sessions over hostile input: short or odd configuration files, a
// 1 MB magazine issue of long lines and raw escape sequences, and a caller
// who sends noise at the menu. Each ends the way the door prescribes, with
// the BBS's files whole.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "framework/dos_text.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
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
