// The built program on a real file tree: headless, and in a real terminal (tmux).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "framework/dos_text.h"
#include "framework/testing/door_fixture.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

TEST(LocalProgram, NoConfigurationPathEndsWithZero) {
  TempDir dir;
  Result r = RunProgram({Binary()}, dir.path(), {}, 30);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_TRUE(ReadHostFile(dir / "TESSLY.ERR").empty());
}

TEST(LocalProgram, MissingConfigurationIsLogged) {
  TempDir dir;
  Result r = RunProgram({Binary(), "C:\\NOPE\\FOLVANE.CFG"}, dir.path(), {"TESSALY_DRIVE_C=" + dir.path()}, 30);
  EXPECT_EQ(0, r.exit_code);
  std::string log = ReadHostFile(dir / "TESSLY.ERR");
  EXPECT_EQ(0u, log.find("Tessaly: ERROR #  76  in Line 0  ON ")) << log;
}

TEST(LocalProgram, DemoConfigurationHeadlessEndsOnSigterm) {
  TempDir dir;
  CopyDemo(dir.path());
  std::string before = ReadHostFile(dir / "DOOR.SYS");
  HeadlessDoor door = StartHeadlessDemo(dir.path());
  EXPECT_TRUE(door.joined);
  EXPECT_NE(std::string::npos, ReadHostFile(dir / "MAG.LOG").find(" JANE DOE Joined\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // past the 3-second banner
  int code = TerminateAndWait(door.pid, 5);
  if (code < 0) FAIL() << "did not end on SIGTERM";
  EXPECT_EQ(0, code);
  auto lines = DosTextLines(ReadHostFile(dir / "DOOR.SYS"));
  ASSERT_EQ(52u, lines.size());
  auto old_lines = DosTextLines(before);
  old_lines[16] = "12-21-26";  // the date comes back in the dash form
  for (size_t i = 0; i < 52; ++i) {
    if (i != 18) {
      EXPECT_EQ(old_lines[i], lines[i]) << "line " << i + 1;
    }
  }
  EXPECT_TRUE(lines[18] == "60" || lines[18] == "59") << "minutes left (a minute may turn): " << lines[18];
  EXPECT_EQ(1u, DosTextLines(ReadHostFile(dir / "MAG.LOG")).size()) << "no departure line";
}

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    CopyDemo(dir.path());
    tmux = std::make_unique<Tmux>("SHELL=/bin/sh PS1='sh> ' TESSALY_DRIVE_C=" + dir.path() + " " + Binary() + " 'C:\\FOLVANE.CFG'",
                                  dir.path());
    ASSERT_TRUE(tmux->ok());
  }
  TempDir dir;
  std::unique_ptr<Tmux> tmux;
};

TEST_F(TerminalSession, MenuIssueAndQuit) {
  ASSERT_TRUE(tmux->WaitFor("--------=<<  Folvane  >>=--------", 10));
  ASSERT_TRUE(tmux->WaitFor("min left [#]Number to read, [Q]uit back to BBS, [G]oodbye (Log-off) >", 10));
  auto screen = tmux->Screen();
  ASSERT_GE(screen.size(), 25u);
  // The wall clock's minute may turn during the test: 60 minutes left, or 59.
  std::string prompt = screen[19].substr(1, 30);
  EXPECT_TRUE(prompt == " 60 min left [#]Number to read" || prompt == " 59 min left [#]Number to read")
      << "prompt on row 20, column 2: " << prompt;
  EXPECT_NE(std::string::npos, screen[1].find("The Folvane Gazette"));
  tmux->Keys({"1", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("Winter on the wire", 10));
  ASSERT_TRUE(tmux->WaitFor("Press <ENTER> to Continue or  <E> to Exit", 10));
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("See you next issue!", 10));
  ASSERT_TRUE(tmux->WaitFor("Press <ENTER> to Continue", 10));
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("min left", 10));
  tmux->Keys({"q", "Enter"});
  ASSERT_TRUE(tmux->WaitExit(15));
  auto log = DosTextLines(ReadHostFile(dir / "MAG.LOG"));
  ASSERT_EQ(2u, log.size());
  EXPECT_NE(std::string::npos, log[1].find(" JANE DOE Returned to BBS"));
  auto door = DosTextLines(ReadHostFile(dir / "DOOR.SYS"));
  ASSERT_EQ(52u, door.size());
}

TEST_F(TerminalSession, F5RunsTheSysopsShellOnTheTerminal) {
  ASSERT_TRUE(tmux->WaitFor("min left", 15));
  tmux->Keys({"F5"});
  // Typed once the shell has the terminal, not while the door still reads it.
  ASSERT_TRUE(tmux->WaitFor("sh>", 10));
  tmux->Keys({"echo shell-$((6*7))", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("shell-42", 10)) << "the shell reads lines and echoes as usual";
  tmux->Keys({"exit", "Enter"});
  ASSERT_TRUE(tmux->WaitFor("I'm back. Thanks for waiting!", 10));
  ASSERT_TRUE(tmux->WaitFor("HOME=Help", 10)) << "the status bar is back";
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("min left", 10));
  tmux->Keys({"q", "Enter"});
  ASSERT_TRUE(tmux->WaitExit(15));
}

TEST_F(TerminalSession, F8EndsWithTheFarewell) {
  ASSERT_TRUE(tmux->WaitFor("min left", 15));
  tmux->Keys({"F8"});
  ASSERT_TRUE(tmux->WaitFor("Thank you for using Folvane", 10));
  ASSERT_TRUE(tmux->WaitExit(15));
  EXPECT_EQ(1u, DosTextLines(ReadHostFile(dir / "MAG.LOG")).size());
}

TEST_F(TerminalSession, FollowsTheTerminalsSizeWhileIdle) {
  ASSERT_TRUE(tmux->WaitFor("min left", 15));
  // 20 rows: the door draws the top 20 of its 25, so the title stays on row 2
  // and the prompt is the last row. Left to itself, the terminal would have
  // moved the top rows out and kept the status bar.
  tmux->Resize(80, 20);
  auto shows = [](const std::vector<std::string>& rows, size_t row, const std::string& text) {
    return rows.size() > row && rows[row].find(text) != std::string::npos;
  };
  EXPECT_TRUE(tmux->WaitUntil(
      [&](const auto& rows) { return shows(rows, 1, "The Folvane Gazette") && shows(rows, 19, "min left"); }, 2))
      << "row 2 and row 20 after the window shrank";
  tmux->Resize(80, 25);
  EXPECT_TRUE(tmux->WaitUntil([&](const auto& rows) { return shows(rows, 24, "HOME=Help"); }, 2))
      << "the status bar is back on row 25";
  tmux->Keys({"q", "Enter"});
  ASSERT_TRUE(tmux->WaitExit(15));
}

// Under a shell with job control, a SIGTSTP hands the terminal back to the
// shell; continued, the door takes it up again with its keys as they were.
TEST(TerminalJobControl, StoppedAndContinuedFromTheShell) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  CopyDemo(dir.path());
  Tmux tmux("PS1='ready> ' sh -i", dir.path());
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitFor("ready>", 10));
  tmux.Keys({"SHELL=/bin/sh TESSALY_DRIVE_C=" + dir.path() + " sh -c 'echo $$ >door.pid; exec " + Binary() +
                 " C:\\FOLVANE.CFG'",
             "Enter"});
  ASSERT_TRUE(tmux.WaitFor("min left", 15));
  const int pid = std::atoi(ReadHostFile(dir / "door.pid").c_str());
  ASSERT_GT(pid, 1);

  ASSERT_EQ(0, kill(pid, SIGTSTP));
  ASSERT_TRUE(tmux.WaitFor("Stopped", 10)) << "the shell has the terminal while the door is stopped";
  EXPECT_FALSE(tmux.WaitFor("HOME=Help", 0.2)) << "the door's screen was left";
  tmux.Keys({"fg", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("HOME=Help", 10)) << "the door's screen is drawn again";
  // One key, no Enter: the keyboard is raw again, so the door sees and echoes it.
  tmux.Keys({"1"});
  ASSERT_TRUE(tmux.WaitFor("(Log-off) >  1", 10));
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("<E> to Exit", 10));
  tmux.Keys({"e"});
  ASSERT_TRUE(tmux.WaitFor("min left", 10));
  tmux.Keys({"q", "Enter"});
  // Keys typed before the door has gone would be the door's.
  for (int i = 0; i < 150 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_NE(0, kill(pid, 0)) << "the door is still running";
  tmux.Keys({"echo ended-$((6*7))", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("ended-42", 15)) << "the door ended and the shell has the terminal";
  EXPECT_EQ(2u, DosTextLines(ReadHostFile(dir / "MAG.LOG")).size());
}

// A terminal type that is not set or unknown: the console is drawn all the
// same, and the door says why once, on stderr and in the diagnostic log.
TEST(TerminalType, NotSetOrUnknownIsSaidOnceAndTheConsoleStillDraws) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* env;
    std::string said;
  } const kCases[] = {
      {"env -u TERM", "TERM is not set"},
      {"env TERM=xyzzy", "TERM=xyzzy is a terminal type this system has no description of"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    CopyDemo(dir.path());
    Shell("sed -i '6s/.*/0\\r/' " + dir / "FOLVANE.CFG");  // no banner
    Tmux tmux("TESSALY_DRIVE_C=" + dir.path() + " TESSALY_LOG=" + dir / "diag.log" + " " + c.env + " " + Binary() +
                  " 'C:\\FOLVANE.CFG' 2>" + dir / "stderr",
              dir.path());
    ASSERT_TRUE(tmux.ok());
    EXPECT_TRUE(tmux.WaitFor("min left [#]Number to read", 10)) << c.env;
    EXPECT_TRUE(tmux.WaitFor("HOME=Help", 5)) << "the status bar, row 25";
    tmux.Keys({"F8"});
    EXPECT_TRUE(tmux.WaitFor("__EXITED__", 10));
    const std::string line = c.said + "; the console is drawn with plain ANSI sequences (ansi)";
    // Under a sanitizer its report may follow.
    const std::string err = ReadHostFile(dir / "stderr");
    EXPECT_EQ(0u, err.find("folvane: " + line + "\n")) << c.env << ": " << err;
    EXPECT_EQ(std::string::npos, err.find("folvane: ", 1)) << "said once: " << err;
    std::string log = ReadHostFile(dir / "diag.log");
    size_t at = log.find("]: node 1: console: " + line + "\n");
    EXPECT_NE(std::string::npos, at) << log;
    EXPECT_EQ(std::string::npos, log.find("console: ", at + line.size())) << "said once: " << log;
  }
}

}  // namespace
}  // namespace folvane::e2e
