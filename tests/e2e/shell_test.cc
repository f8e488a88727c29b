// The sysop's shell (F5) from the built program in a real terminal (tmux).
#include <gtest/gtest.h>

#include "framework/testing/door_fixture.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

TEST(ShellOnTerminal, StartsOnAClearScreenNotOnWhatTheTerminalShowedBefore) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  CopyDemo(dir.path());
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

}  // namespace
}  // namespace folvane::e2e
