// The sysop's shell (F5) from the built program in a real terminal (tmux).
#include <gtest/gtest.h>

#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

// Runs the built door in tmux, presses F5, checks the shell that opens, then leaves it with exit
// and quits the door from its menu. The first test has door and shell on one terminal; the second
// puts the caller on one terminal and the sysop's console on another. Nearly every step waits for
// text on the screen before the next keys go out, since keys sent too soon could reach the wrong
// program.
TEST(ShellOnTerminal, StartsOnAClearScreenNotOnWhatTheTerminalShowedBefore) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  CopyDemo(dir.path());
  // The echo leaves a marker on the terminal before the door starts, so there is old text that
  // could show again under the shell.
  Tmux tmux("echo OLD-SCREEN-TEXT; SHELL=/bin/sh PS1='sh> ' TESSALY_DRIVE_C=" + dir.path() + " " + Binary() +
                " 'C:\\FOLVANE.CFG'",
            dir.path());
  ASSERT_TRUE(tmux.ok());
  ASSERT_TRUE(tmux.WaitFor("min left", 15));
  tmux.Keys({"F5"});
  ASSERT_TRUE(tmux.WaitFor("sh>", 10));
  for (const std::string& row : tmux.Screen()) {
    EXPECT_EQ(std::string::npos, row.find("OLD-SCREEN-TEXT")) << "the terminal's old contents";
    EXPECT_EQ(std::string::npos, row.find("min left")) << "the door's last screen";
  }
  tmux.Keys({"exit", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("I'm back. Thanks for waiting!", 10));
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("min left", 10));
  tmux.Keys({"q", "Enter"});
  EXPECT_TRUE(tmux.WaitExit(15));
}

TEST(ShellOnTerminal, OnANamedConsoleItHasJobControlAndCtrlCStaysInIt) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  CopyDemo(dir.path());
  WriteHostFile(dir / "DOOR.SYS", WithLines(ReadHostFile(dir / "DOOR.SYS"), {{1, "COM1:"}, {2, "19200"}}));
  // The sysop's terminal: another session's, whose owner notes any SIGINT it gets.
  Tmux console("tty > console.tty; trap 'echo int >> owner-interrupted' INT; while :; do sleep 1; done",
               dir.path());
  ASSERT_TRUE(console.ok());
  std::string tty;
  // The redirection creates the file before tty writes to it, so an empty read means try again:
  // 100 tries 0.05 s apart, about 5 s.
  for (int i = 0; i < 100 && tty.empty(); ++i) {
    tty = ReadHostFile(dir / "console.tty");
    if (tty.empty()) Shell("sleep 0.05");
  }
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  ASSERT_FALSE(tty.empty());
  // The caller's line is the door's standard I/O, as under a pty host.
  Tmux caller("TESSALY_COM1=stdio TESSALY_CONSOLE=" + tty + " SHELL=/bin/sh PS1='sh> ' TESSALY_DRIVE_C=" +
                  dir.path() + " " + Binary() + " 'C:\\FOLVANE.CFG'",
              dir.path());
  ASSERT_TRUE(caller.ok());
  ASSERT_TRUE(console.WaitFor("HOME=Help", 20)) << "the door's console";
  // Kept, not asserted at once, so that a failure can print the caller's screen.
  bool menu = caller.WaitFor("min left", 20);
  std::string shown;
  for (const std::string& row : caller.Screen()) shown += row + "\n";
  ASSERT_TRUE(menu) << shown;
  console.Keys({"F5"});
  ASSERT_TRUE(console.WaitFor("sh>", 10));
  // $- contains m when job control is on. The typed line shows $((1+1)), so "monitor-2" can only
  // come from the shell running it.
  console.Keys({"case $- in *m*) echo monitor-$((1+1));; esac", "Enter"});
  EXPECT_TRUE(console.WaitFor("monitor-2", 10)) << "job control";
  console.Keys({"sleep 30", "Enter"});
  // Gives sleep time to become the foreground job before Ctrl-C.
  Shell("sleep 0.5");
  console.Keys({"C-c"});
  // A sleep that survived would hold the shell for 30 s, past the 10 s wait for "after-42".
  console.Keys({"echo after-$((6*7))", "Enter"});
  EXPECT_TRUE(console.WaitFor("after-42", 10)) << "Ctrl-C ended the shell's own sleep";
  console.Keys({"exit", "Enter"});
  EXPECT_TRUE(caller.WaitFor("I'm back. Thanks for waiting!", 10));
  EXPECT_TRUE(ReadHostFile(dir / "owner-interrupted").empty()) << "the Ctrl-C went to the terminal's owner";
  caller.Keys({"Enter"});
  ASSERT_TRUE(caller.WaitFor("min left", 10));
  caller.Keys({"q", "Enter"});
  EXPECT_TRUE(caller.WaitExit(15));
}

}  // namespace
}  // namespace folvane::e2e
