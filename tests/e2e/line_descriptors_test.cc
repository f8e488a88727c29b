// The caller's line is not handed on to what the door starts: the sysop's
// shell (F5) from the built program in a real terminal (tmux), with the line
// a descriptor the host left open.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

TEST(LineDescriptors, TheHostsLineStaysOutOfTheSysopsShell) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
  close(slave);
  fcntl(master, F_SETFD, FD_CLOEXEC);  // the tmux server must not hold the caller's side too
  TempDir dir;
  CopyDemo(dir.path());
  WriteHostFile(dir / "DOOR.SYS", WithLines(ReadHostFile(dir / "DOOR.SYS"), {{1, "COM1:"}, {2, "19200"}}));
  // The caller reads everything the door sends.
  std::atomic<bool> stop{false};
  std::thread caller([&] {
    char buf[4096];
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
  });
  // The host opens the line as fd 5 and leaves it open for the door.
  Tmux console("TESSALY_COM1=fd:5 SHELL=/bin/sh PS1='sh> ' TESSALY_DRIVE_C=" + dir.path() + " " + Binary() +
                   " 'C:\\FOLVANE.CFG' 5<>" + name,
               dir.path());
  ASSERT_TRUE(console.ok());
  ASSERT_TRUE(console.WaitFor("min left", 20));
  console.Keys({"F5"});
  ASSERT_TRUE(console.WaitFor("sh>", 10));
  console.Keys({"ls /proc/$$/fd | tr '\\n' ' ' > fds.txt; echo listed-$((6*7))", "Enter"});
  ASSERT_TRUE(console.WaitFor("listed-42", 10));  // the output, not the echo of the typed line
  std::set<std::string> fds;
  std::istringstream listed(ReadHostFile(dir / "fds.txt"));
  for (std::string fd; listed >> fd;) fds.insert(fd);
  EXPECT_TRUE(fds.count("0") && fds.count("1") && fds.count("2")) << ReadHostFile(dir / "fds.txt");
  EXPECT_FALSE(fds.count("5")) << "the caller's line reached the shell: " << ReadHostFile(dir / "fds.txt");
  console.Keys({"exit", "Enter"});
  ASSERT_TRUE(console.WaitFor("I'm back. Thanks for waiting!", 10));
  stop = true;
  caller.join();
  close(master);  // the caller hangs up
  EXPECT_TRUE(console.WaitExit(15));
}

}  // namespace
}  // namespace folvane::e2e
