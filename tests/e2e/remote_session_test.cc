// The built door on a remote line: the test plays the caller on the other
// side of a pty pair (or a socket), in a file tree of its own.
#include <sys/socket.h>
#include <termios.h>

#include <atomic>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_util.h"
#include "tests/e2e/remote_door.h"

namespace folvane::e2e {
namespace {

class RemoteSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (pty.master < 0) GTEST_SKIP() << "no pty available";
  }
  PtyPair pty;
  Tree tree;
};

TEST_F(RemoteSession, ReadsAnIssueAndQuits) {
  Door door(tree, {{"TESSALY_COM1=" + pty.name}, "", -1});
  Caller caller(pty.master);
  ReachMenu(caller);
  caller.Send("1\r");
  ASSERT_TRUE(caller.Expect("Issue line 21")) << caller.Tail();
  ASSERT_TRUE(caller.Expect(kContinueOrExit)) << caller.Tail();
  EXPECT_EQ(std::string::npos, caller.Seen().find("Issue line 22")) << "paged after 21 lines";
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Issue line 30")) << caller.Tail();
  ASSERT_TRUE(caller.Expect("> to Continue")) << caller.Tail();  // PressEnter after the issue
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect(kPromptRest)) << caller.Tail();
  caller.Send("Q\r");
  ASSERT_TRUE(caller.Expect(kFarewell)) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
  ExpectWrittenBack(tree);
  std::vector<std::string> log = LogLines(tree);
  ASSERT_EQ(2u, log.size()) << tree.Get("MAG.LOG");
  EXPECT_NE(std::string::npos, log[0].find(" JANE DOE Joined"));
  EXPECT_NE(std::string::npos, log[1].find(" JANE DOE Returned to BBS"));
}

TEST_F(RemoteSession, HangUpAtTheMenuWritesTheDropFileAndLeavesSilently) {
  Door door(tree, {{"TESSALY_COM1=" + pty.name}, "", -1});
  Caller caller(pty.master);
  ReachMenu(caller);
  close(pty.slave);
  pty.slave = -1;
  close(pty.master);  // the caller hangs up
  pty.master = -1;
  EXPECT_EQ(0, door.Wait(5)) << tree.Get("stderr.txt");
  ExpectWrittenBack(tree);
  std::vector<std::string> log = LogLines(tree);
  ASSERT_EQ(1u, log.size()) << tree.Get("MAG.LOG");
  EXPECT_NE(std::string::npos, log[0].find(" Joined"));
  EXPECT_FALSE(fs::exists(tree.dir / "TESSLY.ERR")) << tree.Get("TESSLY.ERR");
}

TEST_F(RemoteSession, StdioLineUnderAPtyEndsOnSighup) {
  Door door(tree, {{"TESSALY_COM1=stdio"}, pty.name, -1});
  Caller caller(pty.master);
  ReachMenu(caller);
  kill(door.pid(), SIGHUP);
  EXPECT_EQ(0, door.Wait(5)) << tree.Get("stderr.txt");
  ExpectWrittenBack(tree);
  EXPECT_EQ(1u, LogLines(tree).size()) << tree.Get("MAG.LOG");
  // The terminal got its settings back.
  termios t;
  ASSERT_EQ(0, tcgetattr(pty.slave, &t));
  EXPECT_NE(0u, t.c_lflag & ECHO);
}

TEST_F(RemoteSession, PassedTelnetSocket) {
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  Door door(tree, {{"TESSALY_COM1=fd:3", "TESSALY_TELNET=1"}, "", sv[1]});
  close(sv[1]);
  Caller caller(sv[0]);
  ASSERT_TRUE(caller.Expect(kProbe)) << caller.Tail();
  // The door speaks first, as a telnet server: WILL ECHO, WILL SGA, WILL BINARY, DO BINARY.
  EXPECT_EQ(0u, caller.Seen().find(std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12)));
  // The client still negotiates; none of it reaches the door's input. Its
  // offer of a terminal type is refused, once.
  caller.Send("\xff\xfb\x18\xff\xfa\x18" "xterm\xff\xf0" + kCursorReport);
  ASSERT_TRUE(caller.Expect(kPromptRest)) << caller.Tail();
  // An agreement and a repeated offer: neither is answered.
  caller.Send("\xff\xfd\x03\xff\xfb\x18q\r");
  caller.Send(std::string(1, '\0'));  // CR NUL
  ASSERT_TRUE(caller.Expect(kFarewell)) << caller.Tail();
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = caller.Seen().find(what); at != std::string::npos; at = caller.Seen().find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(1u, count("\xff\xfe\x18")) << "DONT TERMINAL-TYPE once";
  EXPECT_EQ(1u, count("\xff\xfb\x03")) << "WILL SGA only in the opening";
  EXPECT_EQ(5u, count("\xff")) << "no other telnet command";
  EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
  ExpectWrittenBack(tree);
  std::vector<std::string> log = LogLines(tree);
  ASSERT_EQ(2u, log.size()) << tree.Get("MAG.LOG");
  EXPECT_NE(std::string::npos, log[1].find("Returned to BBS"));
  close(sv[0]);
}

TEST_F(RemoteSession, LineThatCannotBeOpenedIsReported) {
  Door door(tree, {{"TESSALY_COM1=" + (tree.dir / "no-such-line").string()}, "", -1});
  EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
  EXPECT_NE(std::string::npos, tree.Get("TESSLY.ERR").find("68")) << tree.Get("TESSLY.ERR");
}

// An interrupt or quit from the host ends the session as a termination does:
// the drop file goes back and the exit code is 0.
TEST_F(RemoteSession, InterruptAndQuitEndTheSessionLikeTerm) {
  for (int signo : {SIGINT, SIGQUIT}) {
    Tree tree;
    PtyPair line;
    Door door(tree, {{"TESSALY_COM1=" + line.name}, "", -1});
    Caller caller(line.master);
    ReachMenu(caller);
    kill(door.pid(), signo);
    EXPECT_EQ(0, door.Wait(5)) << strsignal(signo) << tree.Get("stderr.txt");
    ExpectWrittenBack(tree);
  }
}

// Standard I/O on a cooked pty that is the door's controlling terminal. Over
// the idle refresh (50-55 s of silence: the line is closed and opened again)
// the terminal stays raw: no echo of its own, Enter stays CR, and the
// caller's Ctrl-C is a character, not a signal.
TEST_F(RemoteSession, IdleRefreshKeepsTheLineRaw) {
  termios cooked;
  ASSERT_EQ(0, tcgetattr(pty.slave, &cooked));
  cooked.c_lflag |= ECHO | ICANON | ISIG;
  cooked.c_iflag |= ICRNL;
  ASSERT_EQ(0, tcsetattr(pty.slave, TCSANOW, &cooked));
  Door door(tree, {{"TESSALY_COM1=stdio"}, pty.name, -1});
  Caller caller(pty.master);
  ReachMenu(caller);
  auto idle_from = std::chrono::steady_clock::now();
  auto at = [&](double s) { return idle_from + std::chrono::milliseconds(static_cast<int>(s * 1000)); };
  int cooked_seen = 0;
  bool sent_first = false, sent_second = false;
  while (std::chrono::steady_clock::now() < at(57.5)) {
    termios t;
    if (tcgetattr(pty.slave, &t) == 0 && (t.c_lflag & (ECHO | ICANON | ISIG))) ++cooked_seen;
    if (!sent_first && std::chrono::steady_clock::now() > at(51)) {
      caller.Send("\x03");  // ignored by the menu: the idle time runs on
      sent_first = true;
    }
    if (!sent_second && std::chrono::steady_clock::now() > at(53.5)) {
      caller.Send("\x03");
      sent_second = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(0, cooked_seen) << "the line was cooked during the refresh";
  ASSERT_EQ(-1, door.Wait(0)) << "the door ended in the refresh window: " << tree.Get("stderr.txt");
  caller.Send("1\r");
  ASSERT_TRUE(caller.Expect("Issue line 1")) << caller.Tail();
  EXPECT_EQ(std::string::npos, caller.Seen().find("^C")) << "the terminal echoed Ctrl-C";
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(0, door.Wait(5)) << tree.Get("stderr.txt");
  ExpectWrittenBack(tree);
}

// Every byte of `s` belongs to a well-formed UTF-8 character.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
    if (more == 9 || i + more > s.size() - 1) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// A UTF-8 caller: CP437 art arrives as its UTF-8 glyphs, and what the caller
// types in UTF-8 (or breaks) does not upset the menu.
TEST_F(RemoteSession, Utf8CallerSeesGlyphsAndIsUnderstood) {
  tree.Put("MAG.IDX", Dos({"  The Test Gazette", "   2   Boxes"}));
  tree.Put("MAG2", Dos({"\xc9\xcd\xcd\xbb", "\xb3 caf\x82 \xb3", "\xc8\xcd\xcd\xbc"}));
  Door door(tree, {{"TESSALY_COM1=" + pty.name, "TESSALY_CHARSET=utf-8"}, "", -1});
  Caller caller(pty.master);
  ReachMenu(caller);
  // An accent (CP437 130, ignored by the menu), an overlong ESC, a lone 8-bit CSI, then the choice.
  caller.Send("\u00e9\xc0\x9b\x9b" "2\r");
  ASSERT_TRUE(caller.Expect("\u2554\u2550\u2550\u2557")) << caller.Tail();
  ASSERT_TRUE(caller.Expect("\u2502 caf\u00e9 \u2502")) << caller.Tail();
  ASSERT_TRUE(caller.Expect("\u255a\u2550\u2550\u255d")) << caller.Tail();
  ASSERT_TRUE(caller.Expect("> to Continue")) << caller.Tail();
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect(kPromptRest)) << caller.Tail();
  caller.Send("Q\r");
  ASSERT_TRUE(caller.Expect(kFarewell)) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
  EXPECT_TRUE(ValidUtf8(caller.Seen())) << "a CP437 byte went out as it is";
}

// A relay between caller and door that blocks on writing the caller's keys
// to the door stops reading what the door sends. Under a flood of keys while
// the door sends a large page, the door keeps taking keys in, so the page
// arrives and the session goes on.
TEST_F(RemoteSession, FloodThroughABlockingRelayDoesNotKillTheLine) {
  if (Shell("command -v socat").empty()) GTEST_SKIP() << "socat is not installed";
  std::vector<std::string> page = {"  The Test Gazette", "   1   Long lines"};
  tree.Put("MAG.IDX", Dos(page));
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back("Long line " + std::to_string(i) + " " + std::string(20000, 'a' + i % 26));
  tree.Put("MAG1", Dos(lines));

  // The door's line is a pty whose other side the relay holds; the caller is a socket.
  int caller_side[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, caller_side));
  pid_t relay = fork();
  if (relay == 0) {
    dup2(pty.master, 3);
    dup2(caller_side[1], 4);
    for (int fd = 5; fd < 1024; ++fd) close(fd);
    execlp("socat", "socat", "FD:3", "FD:4", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pty.master);
  pty.master = -1;
  close(caller_side[1]);
  Door door(tree, {{"TESSALY_COM1=" + pty.name}, "", -1});
  Caller caller(caller_side[0]);
  ReachMenu(caller);
  caller.Send("1\r");
  // Line feeds: keys the door reads and ignores, as many as the relay takes.
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    std::string keys(16384, '\n');
    for (size_t sent = 0; !stop && sent < (64u << 20);) {
      pollfd p{caller_side[0], POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t n = send(caller_side[0], keys.data(), keys.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) break;
      if (n > 0) sent += static_cast<size_t>(n);
    }
  });
  bool paged = caller.Expect("Long line 21", 30) && caller.Expect(kContinueOrExit, 30);
  stop = true;
  flood.join();
  EXPECT_TRUE(paged) << caller.Tail().substr(0, 200);
  if (paged) {
    caller.Send("\r");
    EXPECT_TRUE(caller.Expect("Long line 30", 30));
    EXPECT_TRUE(caller.Expect("> to Continue", 30));
    caller.Send("\r");
    EXPECT_TRUE(caller.Expect(kPromptRest, 30));
    caller.Send("Q\r");
    EXPECT_TRUE(caller.Expect(kFarewell, 30));
    EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
  }
  close(caller_side[0]);
  kill(relay, SIGKILL);
  waitpid(relay, nullptr, 0);
}

// DOOR32.SYS names the line. The lines of the file a host writes, with the
// comm type and handle given.
std::string Door32(int type, int handle) {
  return Dos({std::to_string(type), std::to_string(handle), "38400", "Test BBS 0.9", "1", "JANE DOE", "jd", "20",
              "60", "1", "2"});
}

// Reads until the other side ends the line; false when it is still open after `seconds`.
bool EndOfFile(int fd, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
  }
  return false;
}

// As Magicka runs a door: the telnet socket left open as a descriptor named
// in DOOR32.SYS, and the host keeps its own copy of it. The door speaks
// telnet on it, and its goodbye shuts it down, so the host sees the caller
// gone though its copy is still open; no modem command reaches the caller.
TEST_F(RemoteSession, Door32SocketFromTheHost) {
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  tree.Put("FOLVANE.CFG", Dos({"C:\\DOOR32.SYS", "Test BBS", "Sam", "Sysop", "C:\\MAG", "0"}));
  tree.Put("DOOR32.SYS", Door32(2, 3));
  std::string log = (tree.dir / "folvane.log").string();
  Door door(tree, {{"TESSALY_LOG=" + log}, "", sv[1]});
  Caller caller(sv[0]);
  ASSERT_TRUE(caller.Expect(std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12))) << caller.Tail();
  ReachMenu(caller);
  caller.Send("G\r");
  ASSERT_TRUE(caller.Expect("Thanks for calling, JANE!")) << caller.Tail();
  EXPECT_TRUE(EndOfFile(sv[0], 3)) << "the socket was not shut down";
  EXPECT_EQ(std::string::npos, caller.Seen().find("ATH")) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
  EXPECT_EQ(Door32(2, 3), tree.Get("DOOR32.SYS")) << "never written back";
  EXPECT_NE(std::string::npos, tree.Get("folvane.log").find("COM1 fd:3 from the drop file (handle 3), socket, telnet"))
      << tree.Get("folvane.log");
  close(sv[0]);
  close(sv[1]);
}

// As ENiGMA runs a pty door: handle -1, the pty is standard input and output.
// No telnet of the door's own, and a goodbye sends nothing for a modem.
TEST_F(RemoteSession, Door32WithoutAHandleIsStandardIo) {
  tree.Put("FOLVANE.CFG", Dos({"C:\\DOOR32.SYS", "Test BBS", "Sam", "Sysop", "C:\\MAG", "0"}));
  tree.Put("DOOR32.SYS", Door32(2, -1));
  std::string log = (tree.dir / "folvane.log").string();
  Door door(tree, {{"TESSALY_LOG=" + log}, pty.name, -1});
  Caller caller(pty.master);
  ReachMenu(caller);
  EXPECT_EQ(std::string::npos, caller.Seen().find('\xff')) << "telnet on a pty";
  caller.Send("G\r");
  ASSERT_TRUE(caller.Expect("Thanks for calling, JANE!")) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
  caller.Expect("ATH", 0.5);
  EXPECT_EQ(std::string::npos, caller.Seen().find("ATH")) << caller.Tail();
  EXPECT_NE(std::string::npos,
            tree.Get("folvane.log").find("COM1 stdio (the drop file names no handle: standard input and output), "
                                         "terminal, no telnet, charset cp437"))
      << tree.Get("folvane.log");
}

// A host's signal while start-up meets a pipe where the configuration or
// DOOR.SYS should be: nothing blocks on the pipe, "Bad File Mode" is logged, and
// the signal ends the error screen's waits at once. The pipe is left alone.
TEST_F(RemoteSession, SignalWhileStartUpMeetsAPipeEndsAtOnce) {
  for (const char* name : {"FOLVANE.CFG", "DOOR.SYS"}) {
    for (int signo : {SIGTERM, SIGHUP}) {
      Tree tree;
      PtyPair line;
      fs::remove(tree.dir / name);
      ASSERT_EQ(0, mkfifo((tree.dir / name).c_str(), 0600));
      Door door(tree, {{"TESSALY_COM1=" + line.name}, "", -1});
      usleep(300 * 1000);  // well into start-up: on the error screen, or stuck in the pipe's open
      std::string what = std::string(name) + " " + strsignal(signo);
      kill(door.pid(), signo);
      EXPECT_EQ(0, door.Wait(2)) << what << tree.Get("stderr.txt");
      EXPECT_NE(std::string::npos, tree.Get("TESSLY.ERR").find("ERROR #  54")) << what << tree.Get("TESSLY.ERR");
      EXPECT_TRUE(fs::is_fifo(tree.dir / name)) << what;
    }
  }
}

}  // namespace
}  // namespace folvane::e2e
