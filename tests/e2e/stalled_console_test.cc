// A console whose terminal stops reading never holds the caller up: the
// built program with its caller on a pty, and as console either a terminal
// lent by `folvane --attach` or its own standard I/O, on a pty whose master
// side nobody reads.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_util.h"
#include "tests/e2e/remote_door.h"

namespace folvane::e2e {
namespace {

// `folvane --attach 1` on the terminal `tty` (its controlling terminal).
class AttachClient {
 public:
  AttachClient(const std::string& tty, const std::string& sockets) {
    std::string binary = Binary();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(tty.c_str(), O_RDWR);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      setenv("TESSALY_ATTACH_DIR", sockets.c_str(), 1);
      setenv("TERM", "xterm", 1);
      execl(binary.c_str(), binary.c_str(), "--attach", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~AttachClient() { Kill(); }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

class StalledConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!line.ok() || !console.ok()) GTEST_SKIP() << "no pty available";
  }
  std::string Log() const { return tree.Get("diag.log"); }
  std::string Sockets() const { return (tree.dir / "sock").string(); }
  std::vector<std::string> Env() const {
    return {"TESSALY_COM1=" + line.name, "TESSALY_ATTACH_DIR=" + Sockets(), "TESSALY_LOG=" + (tree.dir / "diag.log").string()};
  }
  // One issue read through and back at the menu: the whole screen changes
  // twice. Each answer must come within a few seconds, console or not.
  void ReadTheIssue(Caller& caller) {
    caller.Send("1\r");
    ASSERT_TRUE(caller.Expect("Issue line 21", 3)) << "the session waits on its console\n" << Log();
    ASSERT_TRUE(caller.Expect(kContinueOrExit, 3)) << caller.Tail();
    caller.Send("\r");
    ASSERT_TRUE(caller.Expect("Issue line 30", 3)) << caller.Tail();
    ASSERT_TRUE(caller.Expect("> to Continue", 3)) << caller.Tail();
    caller.Send("\r");
    ASSERT_TRUE(caller.Expect(kPromptRest, 3)) << caller.Tail();
  }
  size_t Logged(const std::string& said) const {
    std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++n;
    return n;
  }
  // Pages until the log holds `said` `times` times, then twice more.
  void PageUntilLogged(Caller& caller, const std::string& said, size_t times = 1) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Logged(said) < times) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the console was never let go\n" << Log();
      ASSERT_NO_FATAL_FAILURE(ReadTheIssue(caller));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NO_FATAL_FAILURE(ReadTheIssue(caller));
    ASSERT_NO_FATAL_FAILURE(ReadTheIssue(caller));
  }
  bool SocketExists() const { return access((Sockets() + "/node1").c_str(), F_OK) == 0; }

  PtyPair line;     // the caller's
  PtyPair console;  // the sysop's terminal, never read
  Tree tree;
};

TEST_F(StalledConsole, AnAttachedTerminalIsDetachedAndAKilledClientLetsGo) {
  Door door(tree, {Env(), "", -1});
  Caller caller(line.master);
  ReachMenu(caller);
  for (int i = 0; i < 250 && !SocketExists(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(SocketExists()) << Log();

  {
    AttachClient sysop(console.name, Sockets());
    PageUntilLogged(caller, "console attached");
    PageUntilLogged(caller, "console detached: the terminal took no output for 5 seconds");
  }

  // A second terminal that stops reading, and then its client is killed:
  // the door lets go of it at once.
  PtyPair second;
  ASSERT_TRUE(second.ok());
  {
    AttachClient sysop(second.name, Sockets());
    PageUntilLogged(caller, "console attached", 2);
    for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(ReadTheIssue(caller));
    sysop.Kill();
    PageUntilLogged(caller, "console detached: detached");
  }

  // SIGTERM ends the session as always, with the drop file written back.
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(0, door.Wait(5)) << tree.Get("stderr.txt") << Log();
  ExpectWrittenBack(tree);
}

TEST_F(StalledConsole, TheDoorsOwnTerminalIsDroppedAndGivenBack) {
  termios before;
  ASSERT_EQ(0, tcgetattr(console.slave, &before));
  Door door(tree, {Env(), console.name, -1});
  Caller caller(line.master);
  ReachMenu(caller);
  PageUntilLogged(caller, "console dropped: the terminal took no output for 5 seconds");

  // The caller hangs up: the session ends promptly and writes the drop file back.
  close(line.slave);
  line.slave = -1;
  close(line.master);
  line.master = -1;
  EXPECT_EQ(0, door.Wait(5)) << tree.Get("stderr.txt") << Log();
  ExpectWrittenBack(tree);
  termios after;
  ASSERT_EQ(0, tcgetattr(console.slave, &after));
  EXPECT_EQ(before.c_lflag, after.c_lflag) << "the terminal's modes are given back";
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
}

}  // namespace
}  // namespace folvane::e2e
