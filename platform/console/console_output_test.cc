#include "platform/console/console_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/fakes/host_files.h"

namespace folvane {
namespace {

// Everything the master side can read now.
std::string ReadAll(int master) {
  std::string got;
  char buf[4096];
  for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 50) > 0;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Raw, so the pty hands the bytes over as written.
void MakeRaw(int fd) {
  termios t;
  ASSERT_EQ(0, tcgetattr(fd, &t));
  cfmakeraw(&t);
  ASSERT_EQ(0, tcsetattr(fd, TCSANOW, &t));
}

TEST(ConsoleOutput, WritesOnADescriptionOfItsOwn) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  MakeRaw(pty.slave);
  {
    ConsoleOutput out(pty.slave);
    out.Write("frame one");
    out.Write(", two");
    EXPECT_FALSE(out.Pending());
    EXPECT_FALSE(out.Stalled());
    EXPECT_EQ(0, fcntl(pty.slave, F_GETFL) & O_NONBLOCK) << "the terminal's own description stays blocking";
  }
  EXPECT_EQ("frame one, two", ReadAll(pty.master));
}

// A /dev/tty passed from another process (as `folvane --attach` passes its
// terminal) stands for that process's terminal, not for ours.
TEST(ConsoleOutput, APassedDevTtyReachesTheTerminalItStoodFor) {
  PtyPair theirs, ours;
  ASSERT_TRUE(theirs.ok() && ours.ok());
  MakeRaw(theirs.slave);
  MakeRaw(ours.slave);
  pid_t pid = fork();
  if (pid == 0) {
    // Their session: /dev/tty is their terminal; then a session of ours with ours.
    if (setsid() < 0 || ioctl(theirs.slave, TIOCSCTTY, 0) != 0) _exit(2);
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) _exit(3);
    pid_t child = fork();
    if (child == 0) {
      if (setsid() < 0 || ioctl(ours.slave, TIOCSCTTY, 0) != 0) _exit(4);
      ConsoleOutput out(tty);
      out.Write("for them");
      _exit(out.Pending() || out.Stalled() ? 5 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("for them", ReadAll(theirs.master));
  EXPECT_EQ("", ReadAll(ours.master));
}

TEST(ConsoleOutput, ATerminalNobodyReadsIsNeverWaitedForAndCountsAsStalled) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  MakeRaw(pty.slave);
  constexpr double kStall = 0.5;
  ConsoleOutput out(pty.slave, kStall);
  const std::string frame(4000, 'x');
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) out.Write(frame);  // more than the pty holds
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_TRUE(out.Pending());
  EXPECT_FALSE(out.Stalled()) << "not before the stall time";

  // Taking some output is progress: the stall time starts again.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string got = ReadAll(pty.master);
  out.Flush();
  EXPECT_FALSE(out.Stalled());
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  EXPECT_TRUE(out.Stalled());

  // A reader that comes back gets all of it, in order, when drained.
  std::thread reader([&] {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
         got.size() < 40 * frame.size() && std::chrono::steady_clock::now() < end;)
      got += ReadAll(pty.master);
  });
  out.Drain(2);
  reader.join();
  EXPECT_FALSE(out.Pending());
  EXPECT_EQ(std::string(40 * frame.size(), 'x'), got);
}

TEST(ConsoleOutput, OverflowAndAHungUpTerminalGiveUpAtOnce) {
  {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    ConsoleOutput out(pty.slave, 60);
    out.Write(std::string(ConsoleOutput::kMaxPending + 1, 'x'));
    EXPECT_TRUE(out.Stalled()) << "more than the queue holds";
    EXPECT_FALSE(out.Pending());
  }
  {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    ConsoleOutput out(pty.slave, 60);
    close(pty.master);
    pty.master = -1;
    out.Write("lost");
    EXPECT_TRUE(out.Stalled()) << "the terminal is gone";
    EXPECT_FALSE(out.Pending());
  }
}

}  // namespace
}  // namespace folvane
