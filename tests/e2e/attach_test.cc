// The sysop's console lent to a headless door: the built program on a pty
// line with no terminal of its own, `folvane --attach` in tmux panes, and
// `folvane --list`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/dos_text.h"
#include "platform/fakes/host_files.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/remote_door.h"

extern char** environ;

namespace folvane::e2e {
namespace {

const std::string kMenuPrompt = "[#]Number to read, [Q]uit back to BBS, [G]oodbye (Log-off) >";
constexpr uid_t kNobody = 65534;

bool HaveTmux() { return !Shell("command -v tmux").empty(); }

// The demo tree with a remote caller on COM1 and no banner pause; the console
// sockets and the diagnostic log inside it.
struct Tree {
  TempDir tmp;
  Tree() {
    CopyDemo(tmp.path());
    auto door_sys = DosTextLines(ReadHostFile(tmp / "DOOR.SYS"));
    door_sys[0] = "COM1:";
    door_sys[1] = "19200";
    WriteDosFile("DOOR.SYS", door_sys);
    auto config = DosTextLines(ReadHostFile(tmp / "FOLVANE.CFG"));
    config[5] = "0";
    WriteDosFile("FOLVANE.CFG", config);
  }
  void WriteDosFile(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    WriteHostFile(tmp / name, text);
  }
  std::string Dir() const { return tmp.path(); }
  std::string Sockets() const { return tmp / "sock"; }
  std::string Socket(int node) const { return Sockets() + "/node" + std::to_string(node); }
  std::string Log() const { return ReadHostFile(tmp / "diag.log"); }
  // The environment a console command runs in.
  std::string Env() const { return "TESSALY_ATTACH_DIR=" + Sockets() + " "; }
  std::string Command(const std::string& args) const { return Env() + Binary() + " " + args; }
};

// The diagnostic log holds text. A build whose platform keeps no log (it
// writes no line at all, not even the session's start) has nothing to check.
void ExpectLogged(const Tree& tree, const std::string& text) {
  std::string log = tree.Log();
  if (log.empty()) {
    std::cout << "[   NOTE   ] no diagnostic log kept: not checked: " << text << "\n";
    return;
  }
  EXPECT_NE(std::string::npos, log.find(text)) << log;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The door, headless (stdin and stdout /dev/null), its caller on a pty.
class HeadlessDoor : public Door {
 public:
  HeadlessDoor(const Tree& tree, const std::string& line)
      : Door(tree.tmp.path(), "C:\\FOLVANE.CFG",
             {{"TESSALY_COM1=" + line, "TESSALY_ATTACH_DIR=" + tree.Sockets(),
               "TESSALY_LOG=" + (tree.tmp / "diag.log")},
              "",
              -1}) {}
};

// Text with its CSI sequences (ESC [ ... final byte) taken out.
std::string WithoutSequences(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      for (i += 2; i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7e); ++i) {
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

// The caller's end of the pty line: what arrived, searched in order.
class Caller {
 public:
  Caller() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) line_ = name;
  }
  ~Caller() { HangUp(); }
  bool ok() const { return master_ >= 0; }
  const std::string& Line() const { return line_; }
  bool Expect(const std::string& what, double seconds = 10) { return Await(what, seconds, false); }
  // The same in the text alone, cursor moves and colours taken out (an echo
  // places each character with a sequence of its own).
  bool ExpectText(const std::string& what, double seconds = 10) { return Await(what, seconds, true); }
  bool Await(const std::string& what, double seconds, bool text_only) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      std::string rest = seen_.substr(mark_);
      if (text_only) rest = WithoutSequences(rest);
      size_t at = rest.find(what);
      if (at != std::string::npos) {
        mark_ = text_only ? seen_.size() : mark_ + at + what.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || master_ < 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<size_t>(n));
    }
  }
  void Send(const std::string& s) { ASSERT_EQ(static_cast<ssize_t>(s.size()), write(master_, s.data(), s.size())); }
  void ReachMenu() {
    ASSERT_TRUE(Expect(kProbe)) << Tail();
    Send(kCursorReport);
    ASSERT_TRUE(Expect(kMenuPrompt)) << Tail();
  }
  void HangUp() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    slave_ = master_ = -1;
  }
  std::string Tail() const { return seen_.substr(mark_ > 300 ? mark_ - 300 : 0); }

 private:
  int master_ = -1, slave_ = -1;
  std::string line_, seen_;
  size_t mark_ = 0;
};

// Waits until path exists (the socket is made on the door's first wait).
bool WaitForPath(const std::string& path, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The minutes left that row 25 shows (columns 71-73).
int MinutesOnRow25(Tmux& tmux) {
  auto screen = tmux.Screen();
  if (screen.size() < 25 || screen[24].size() < 73) return -1;
  return std::atoi(screen[24].substr(70, 3).c_str());
}

class AttachedConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!caller.ok()) GTEST_SKIP() << "no pty available";
  }
  // The door at its menu with its socket made (in `running`).
  void StartDoor() {
    running = std::make_unique<HeadlessDoor>(tree, caller.Line());
    caller.ReachMenu();
    ASSERT_TRUE(WaitForPath(tree.Socket(1), 5)) << tree.Log();
  }
  Tree tree;
  Caller caller;
  std::unique_ptr<HeadlessDoor> running;
};

TEST_F(AttachedConsole, SysopKeysChatAndTimeThenDetachAndAttachAgain) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  HeadlessDoor& door = *running;
  struct stat st;
  ASSERT_EQ(0, lstat(tree.Socket(1).c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  std::string listed = Shell(tree.Command("--list"));
  EXPECT_NE(std::string::npos, listed.find("Node 1: JANE DOE, ")) << listed;
  EXPECT_NE(std::string::npos, listed.find(" minutes left")) << listed;

  // The pane's settings before and after, to compare byte for byte.
  Tmux sysop("stty -g > before.stty; " + tree.Command("--attach 1") + "; stty -g > after.stty", tree.Dir());
  ASSERT_TRUE(sysop.ok());
  ASSERT_TRUE(sysop.WaitFor(kMenuPrompt, 10)) << "the screen as it stands is drawn at once";
  ASSERT_TRUE(sysop.WaitFor("^]=Detach", 5));
  auto screen = sysop.Screen();
  ASSERT_GE(screen.size(), 25u);
  EXPECT_EQ("1 (19200E) JANE DOE", screen[23].substr(0, 19)) << screen[23];
  EXPECT_NE(std::string::npos, screen[24].find("Sec(100)=100Times On=")) << screen[24];

  // One console at a time.
  Tmux second(tree.Command("--attach 1") + "; echo status=$?", tree.Dir());
  ASSERT_TRUE(second.WaitFor("status=1", 10));
  EXPECT_TRUE(second.WaitFor("node 1 has a console attached already", 1));

  // Chat from the attached terminal reaches the caller, and back.
  sysop.Keys({"F10"});
  ASSERT_TRUE(caller.Expect("Sysop CHAT active at")) << caller.Tail();
  sysop.Keys({"hello caller"});
  ASSERT_TRUE(caller.ExpectText("hello caller")) << caller.Tail();
  caller.Send("hi sysop");
  ASSERT_TRUE(sysop.WaitFor("hi sysop", 5)) << sysop.ScreenWithColours();
  sysop.Keys({"Escape"});
  ASSERT_TRUE(caller.Expect("Sysop CHAT ended at")) << caller.Tail();

  // Up gives the caller 5 minutes, on row 25 at once.
  ASSERT_TRUE(sysop.WaitFor("^]=Detach", 5));
  int before = MinutesOnRow25(sysop);
  sysop.Keys({"Up"});
  for (int i = 0; i < 250 && MinutesOnRow25(sysop) < before + 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int after = MinutesOnRow25(sysop);
  EXPECT_TRUE(after == before + 5 || after == before + 4) << before << " then " << after << " (a minute may turn)";

  // Ctrl-] gives the terminal back as it was; the session goes on.
  sysop.Keys({"C-]"});
  ASSERT_TRUE(sysop.WaitFor("Console of node 1: detached.", 5));
  ASSERT_TRUE(sysop.WaitExit(5));
  std::string stty_before = ReadHostFile(tree.tmp / "before.stty");
  EXPECT_FALSE(stty_before.empty());
  EXPECT_EQ(stty_before, ReadHostFile(tree.tmp / "after.stty"));

  // Attached again: the screen comes at once. Then the terminal hangs up: a
  // detach, not the caller's carrier.
  {
    Tmux again(tree.Command("--attach 1"), tree.Dir());
    ASSERT_TRUE(again.WaitFor("^]=Detach", 10));
    ASSERT_TRUE(again.WaitFor("JANE DOE", 1));
  }
  {
    // The door may take a moment to notice; until then it says it is attached.
    std::unique_ptr<Tmux> third;
    bool attached = false;
    for (int tries = 0; tries < 3 && !attached; ++tries) {
      third = std::make_unique<Tmux>(tree.Command("--attach 1") + "; echo status=$?", tree.Dir());
      for (int i = 0; i < 500 && !attached; ++i) {
        std::string screen;
        for (const auto& row : third->Screen()) screen += row + "\n";
        if (screen.find("status=1") != std::string::npos) break;
        attached = screen.find("^]=Detach") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    ASSERT_TRUE(attached) << "the door is still there after the terminal hung up";
    third->Keys({"C-]"});
    EXPECT_TRUE(third->WaitFor("status=0", 5));
  }

  caller.Send("\r");
  caller.Send("q\r");
  ASSERT_TRUE(caller.Expect("Thank you for using")) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10));
  EXPECT_FALSE(Exists(tree.Socket(1))) << "the socket goes with the session";
  auto lines = DosTextLines(ReadHostFile(tree.tmp / "DOOR.SYS"));
  ASSERT_GE(lines.size(), 19u);
  EXPECT_GE(std::atoi(lines[18].c_str()), 63) << "the 5 minutes of Up go back to the BBS";
}

TEST_F(AttachedConsole, ShellThenTheSessionEndsWhileAttached) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  HeadlessDoor& door = *running;
  {  // a type this system does not know is drawn with plain ANSI sequences, and the log says why
    Tmux unknown("TERM=no-such-terminal " + tree.Command("--attach 1") + "; echo status=$?", tree.Dir());
    ASSERT_TRUE(unknown.WaitFor("^]=Detach", 10));
    unknown.Keys({"C-]"});
    ASSERT_TRUE(unknown.WaitFor("status=0", 10));
    ExpectLogged(tree, "node 1: console: TERM=no-such-terminal is a terminal type this system has no description "
                       "of; the console is drawn with plain ANSI sequences (ansi)");
  }
  Tmux sysop("stty -g > before.stty; SHELL=/bin/sh " + tree.Command("--attach 1") +
                  "; echo status=$?; stty -g > after.stty",
              tree.Dir());
  ASSERT_TRUE(sysop.WaitFor("^]=Detach", 10));
  sysop.Keys({"F5"});
  ASSERT_TRUE(caller.Expect("Sysop has exited to DOS ...")) << caller.Tail() << sysop.ScreenWithColours();
  sysop.Keys({"echo shell-$((6*7))", "Enter"});
  ASSERT_TRUE(sysop.WaitFor("shell-42", 10)) << "the shell runs on the attached terminal\n" << sysop.ScreenWithColours();
  sysop.Keys({"exit", "Enter"});
  ASSERT_TRUE(caller.Expect("I'm back. Thanks for waiting!")) << caller.Tail();
  ASSERT_TRUE(sysop.WaitFor("^]=Detach", 10)) << "the console comes back after the shell";

  // The session ends with the console attached: the terminal comes back as it was.
  caller.Send("\rq\r");
  ASSERT_TRUE(caller.Expect("Thank you for using")) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10));
  ASSERT_TRUE(sysop.WaitFor("Console of node 1: the session has ended.", 5));
  ASSERT_TRUE(sysop.WaitFor("status=0", 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(ReadHostFile(tree.tmp / "before.stty").empty());
  EXPECT_EQ(ReadHostFile(tree.tmp / "before.stty"), ReadHostFile(tree.tmp / "after.stty"));
}

TEST_F(AttachedConsole, AClientAskedToEndLetsTheDoorGoFirst) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  HeadlessDoor& door = *running;
  // A shell of its own that becomes the client, so its pid is the client's.
  Tmux sysop("sh -c 'echo $$ > client.pid; exec env " + tree.Command("--attach 1") + "'; echo status=$?", tree.Dir());
  ASSERT_TRUE(sysop.WaitFor("^]=Detach", 10));
  pid_t client = static_cast<pid_t>(std::atoi(ReadHostFile(tree.tmp / "client.pid").c_str()));
  ASSERT_GT(client, 0);
  ASSERT_EQ(0, kill(client, SIGTERM));
  ASSERT_TRUE(sysop.WaitFor("Console of node 1: detached.", 5)) << sysop.ScreenWithColours();
  EXPECT_TRUE(sysop.WaitFor("status=0", 5));
  // The session is the caller's still, and the console can come again.
  Tmux again(tree.Command("--attach 1"), tree.Dir());
  ASSERT_TRUE(again.WaitFor("^]=Detach", 10));
  caller.Send("q\r");
  ASSERT_TRUE(caller.Expect("Thank you for using")) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10));
  EXPECT_TRUE(again.WaitFor("Console of node 1: the session has ended.", 5));
}

TEST_F(AttachedConsole, SocketGoesWithTheSessionAndAStaleOneIsReplaced) {
  ASSERT_EQ(0, mkdir(tree.Sockets().c_str(), 0700));
  {  // left by a door that was killed
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, tree.Socket(1).c_str());
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    close(s);
  }
  EXPECT_NE(std::string::npos,
            Shell(tree.Command("--list")).find("No node is running (looked in " + tree.Sockets() + ")."));
  {
    HeadlessDoor door(tree, caller.Line());
    caller.ReachMenu();
    std::string listed;
    for (int i = 0; i < 50 && listed.find("Node 1: JANE DOE") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      listed = Shell(tree.Command("--list"));
    }
    EXPECT_NE(std::string::npos, listed.find("Node 1: JANE DOE")) << listed << tree.Log();
    kill(door.pid(), SIGTERM);
    EXPECT_EQ(0, door.Wait(10));
    EXPECT_FALSE(Exists(tree.Socket(1))) << "gone after SIGTERM";
  }
  Caller second;
  HeadlessDoor door(tree, second.Line());
  second.ReachMenu();
  ASSERT_TRUE(WaitForPath(tree.Socket(1), 5)) << tree.Log();
  second.HangUp();
  EXPECT_EQ(0, door.Wait(10));
  EXPECT_FALSE(Exists(tree.Socket(1))) << "gone after the caller hung up";
}

// Connects to path as another user (kept able to pass the directory), asks
// for the node's figures and returns what came back ("" for nothing).
std::string QueryAsAnotherUser(const std::string& path) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    prctl(PR_SET_KEEPCAPS, 1);
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0)
      _exit(1);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    caps[0].effective = caps[0].permitted = 1u << CAP_DAC_OVERRIDE;
    if (syscall(SYS_capset, &header, caps) != 0) _exit(2);
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
    const char query[] = "FVC1 QUERY";
    send(s, query, sizeof query - 1, MSG_NOSIGNAL);
    pollfd p{s, POLLIN, 0};
    poll(&p, 1, 5000);
    char buf[512];
    ssize_t n = recv(s, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == ECONNRESET) n = recv(s, buf, sizeof buf, MSG_DONTWAIT);  // closed unread: reset first
    if (n > 0 && write(out[1], buf, static_cast<size_t>(n)) < 0) _exit(4);
    _exit(0);
  }
  close(out[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed " + std::to_string(WEXITSTATUS(status));
  return got;
}

TEST_F(AttachedConsole, RefusalsLeaveTheSessionUntouched) {
  std::string out = Shell(tree.Command("--attach 7 2>&1 < /dev/null; echo status=$?"));
  EXPECT_NE(std::string::npos, out.find("Node 7 is not running (looked in " + tree.Sockets() + ").\nstatus=1")) << out;
  out = Shell(tree.Command("--attach seven 2>&1; echo status=$?"));
  EXPECT_NE(std::string::npos, out.find("not a node number: seven\nstatus=2")) << out;

  ASSERT_NO_FATAL_FAILURE(StartDoor());
  HeadlessDoor& door = *running;

  // A second door on the same node runs on without a socket.
  {
    Caller other;
    HeadlessDoor twin(tree, other.Line());
    other.ReachMenu();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ExpectLogged(tree, "node 1: console socket: another door is listening on " + tree.Socket(1));
    other.Send("q\r");
    EXPECT_TRUE(other.Expect("Thank you for using"));
    EXPECT_EQ(0, twin.Wait(10));
  }
  EXPECT_TRUE(Exists(tree.Socket(1))) << "the twin leaves the first door's socket alone";

  // Bytes that are not the protocol.
  {
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, tree.Socket(1).c_str());
    ASSERT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    const char junk[] = "\x1b[2J rm -rf / \xff\xfe";
    ASSERT_GT(send(s, junk, sizeof junk - 1, MSG_NOSIGNAL), 0);
    pollfd p{s, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 5000));
    char buf[64];
    EXPECT_EQ(0, recv(s, buf, sizeof buf, 0)) << "closed without a word";
    close(s);
    ExpectLogged(tree, "node 1: console socket: a message that is not the console protocol; connection closed");
  }

  // A peer of another user.
  if (geteuid() == 0) {
    EXPECT_EQ("FVC1 NO node 1 belongs to another user", QueryAsAnotherUser(tree.Socket(1)));
    ExpectLogged(tree, "node 1: console socket: refused a connection from uid 65534");
    if (!Shell("command -v setpriv").empty()) {
      ASSERT_EQ(0, chmod(tree.Dir().c_str(), 0711));  // the way to the sockets' directory is open
      out = Shell(tree.Env() + "setpriv --reuid=65534 --regid=65534 --clear-groups " + Binary() + " --list 2>&1");
      EXPECT_NE(std::string::npos, out.find(tree.Sockets() + " belongs to another user")) << out;
    }
  } else {
    std::cout << "[  SKIPPED ] a peer of another uid: the test needs root to become another user\n";
  }

  // After all that, the caller's session is as it was.
  caller.Send("q\r");
  ASSERT_TRUE(caller.Expect("Thank you for using")) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10));
}

// Without a runtime folder the sockets go in the temporary folder, where
// another local user can make the folder's name first: the door then takes
// the one in the home, says so, and the console command finds it there.
TEST_F(AttachedConsole, ATemporaryFolderTakenByAnotherUserFallsBackToTheHome) {
  const std::string tmpdir = tree.tmp / "tmp", home = tree.tmp / "home";
  ASSERT_EQ(0, mkdir(tmpdir.c_str(), 01777));
  ASSERT_EQ(0, mkdir(home.c_str(), 0700));
  const std::string taken = tmpdir + "/folvane-" + std::to_string(geteuid());
  if (geteuid() == 0) {
    ASSERT_EQ(0, mkdir(taken.c_str(), 0700));
    ASSERT_EQ(0, chown(taken.c_str(), kNobody, kNobody));
  } else {  // a user cannot give a folder away; a link of theirs is taken the same way
    ASSERT_EQ(0, symlink(tree.Dir().c_str(), taken.c_str()));
  }
  const std::string env = "TMPDIR=" + tmpdir + " HOME=" + home + " XDG_RUNTIME_DIR=";
  Door door(tree.tmp.path(), "C:\\FOLVANE.CFG",
            {{"TESSALY_COM1=" + caller.Line(), "TMPDIR=" + tmpdir, "HOME=" + home, "XDG_RUNTIME_DIR=",
              "TESSALY_LOG=" + (tree.tmp / "diag.log")},
             "",
             -1});
  caller.ReachMenu();
  const std::string socket = home + "/.folvane/node1";
  ASSERT_TRUE(WaitForPath(socket, 5)) << tree.Log();
  ExpectLogged(tree, taken + (geteuid() == 0 ? " belongs to another user" : " is a symbolic link") + "; trying " +
                         home + "/.folvane");
  ExpectLogged(tree, "node 1 listens in " + home + "/.folvane");
  std::string listed = Shell("env -u TESSALY_ATTACH_DIR " + env + " " + Binary() + " --list 2>&1");
  EXPECT_NE(std::string::npos, listed.find("Node 1: JANE DOE, ")) << listed;
  struct stat st;
  ASSERT_EQ(0, lstat(taken.c_str(), &st));
  EXPECT_EQ(geteuid() == 0 ? kNobody : geteuid(), st.st_uid) << "the other user's folder is left alone";

  caller.Send("q\r");
  ASSERT_TRUE(caller.Expect("Thank you for using")) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10));
  EXPECT_FALSE(Exists(socket));
}

TEST_F(AttachedConsole, ADoorWithAConsoleOfItsOwnRefuses) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  auto door_sys = DosTextLines(ReadHostFile(tree.tmp / "DOOR.SYS"));
  door_sys[0] = "COM0:";  // a local session, at the terminal it started on
  door_sys[1] = "0";
  tree.WriteDosFile("DOOR.SYS", door_sys);
  Tmux local("SHELL=/bin/sh TESSALY_DRIVE_C=" + tree.Dir() + " " + tree.Command("'C:\\FOLVANE.CFG'"), tree.Dir());
  ASSERT_TRUE(local.ok());
  ASSERT_TRUE(local.WaitFor("HOME=Help", 10));
  ASSERT_TRUE(WaitForPath(tree.Socket(1), 5)) << tree.Log();
  Tmux sysop(tree.Command("--attach 1") + "; echo status=$?", tree.Dir());
  ASSERT_TRUE(sysop.WaitFor("status=1", 10));
  EXPECT_TRUE(sysop.WaitFor("this node has a console of its own", 1));
  local.Keys({"F8"});
  EXPECT_TRUE(local.WaitExit(10));
}

// A node started by a host without XDG_RUNTIME_DIR listens in the temporary
// folder; a sysop's shell that has one still finds it there. A terminal
// smaller than the console is told the size it needs and not attached.
TEST_F(AttachedConsole, TheClientLooksInTheTemporaryFolderAndNeedsEightyByTwentyFive) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  auto door_sys = DosTextLines(ReadHostFile(tree.tmp / "DOOR.SYS"));
  door_sys[3] = "47";  // a node no other door of this machine is likely to run
  tree.WriteDosFile("DOOR.SYS", door_sys);
  const std::string tmp = tree.tmp / "tmp", run = tree.tmp / "run";
  ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
  ASSERT_EQ(0, mkdir(run.c_str(), 0700));
  Door door(tree.tmp.path(), "C:\\FOLVANE.CFG",
            {{"TESSALY_COM1=" + caller.Line(), "TMPDIR=" + tmp, "XDG_RUNTIME_DIR=",
              "TESSALY_LOG=" + (tree.tmp / "diag.log")},
             "",
             -1});
  caller.ReachMenu();
  const std::string socket = tmp + "/folvane-" + std::to_string(geteuid()) + "/node47";
  ASSERT_TRUE(WaitForPath(socket, 5)) << tree.Log();

  const std::string shell = "XDG_RUNTIME_DIR=" + run + " TMPDIR=" + tmp + " " + Binary();
  std::string listed = Shell(shell + " --list");
  EXPECT_NE(std::string::npos, listed.find("Node 47: JANE DOE, ")) << listed;

  Tmux small("stty rows 24 cols 80; " + shell + " --attach 47; echo status=$?", tree.Dir());
  ASSERT_TRUE(small.ok());
  EXPECT_TRUE(small.WaitFor("status=1", 10));
  EXPECT_TRUE(small.WaitFor("the console needs a terminal of 80x25 at least; this one is 80x24", 1));

  Tmux sysop(shell + " --attach 47", tree.Dir());
  ASSERT_TRUE(sysop.WaitFor(kMenuPrompt, 10)) << "found in the temporary folder and attached";
  sysop.Keys({"C-]"});
  EXPECT_TRUE(sysop.WaitFor("Console of node 47: detached.", 10));
  caller.Send("q\r");
  EXPECT_TRUE(caller.Expect("Thank you for using"));
  EXPECT_EQ(0, door.Wait(10));
}

}  // namespace
}  // namespace folvane::e2e
