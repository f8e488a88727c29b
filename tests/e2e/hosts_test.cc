// The built door started as each BBS host starts it: the drop file as that
// host writes it (dropfiles/testdata/hosts), the pty or socket it hands over,
// the environment it passes and the wrapper's command line as the host runs
// it. A caller reaches the menu, pages an issue, comes back and ends the
// session with Q, G or a hang-up; what the host sees afterwards is checked.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fakes/host_files.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

const std::string kProbe = "\x1b[6n";
const std::string kReport = "\x1b[24;80R";
const std::string kMenuEnd = "[G]oodbye (Log-off) >";
const std::string kContinue = "> to Continue or";
const std::string kLastPageEnd = "> to Continue\x1b[0m";
const std::string kFarewell = " reloads.";
const std::string kGoodbye = "Thanks for calling, ";
const std::string kTelnetWill = "\xff\xfb";
// A telnet client's terminal-type report: data only where telnet is taken out.
const std::string kTerminalType("\xff\xfa\x18\x00VT100\xff\xf0", 11);

double Seconds(SteadyClock::time_point from) { return std::chrono::duration<double>(SteadyClock::now() - from).count(); }

// How a host logs the caller off at a goodbye, as the test sees it.
enum class Goodbye {
  kHangupNow,       // Synchronet: hangup.now in the node directory, its socket left alone
  kSocketShutDown,  // the caller's own socket is shut down
  kFarewellStays,   // nothing can hang up: the farewell stays a moment, back to the BBS
};

enum class Ending { kQuit, kGoodbye, kHangUp };

struct File {
  const char* fixture;  // under dropfiles/testdata/hosts
  const char* name;     // as the host names it in the node directory
};

struct Host {
  const char* name;
  int node;  // as the host numbers it, in its drop file and to the wrapper
  std::vector<File> files;
  const char* config_line1;
  bool socket;  // the caller's line is a socket the host passes at fd `socket_fd`, else a pty
  int socket_fd;  // on a pty host, >= 0: a socket still open there all the same (Magicka's stdio)
  // The command as the host runs it: argv, or a command line for `shell`
  // (WWIV's /bin/bash -c, Magicka's system()). {wrapper_dir}, {node},
  // {node_dir} and {fd} are filled in.
  std::vector<std::string> argv;
  const char* shell;
  std::vector<std::string> env;  // the host's own variables, {node_dir} filled in
  const char* cwd;               // where the host runs the door: "node" or "bin" (ENiGMA: cmd's directory)
  bool telnet_caller;            // the caller's bytes carry telnet (the socket is theirs)
  Goodbye goodbye;
  bool host_terminal = false;  // the host's own terminal is the door's standard I/O (wwivd by hand)
};

void PrintTo(const Host& host, std::ostream* os) { *os << host.name; }

std::vector<Host> Hosts() {
  const std::string pty = "{wrapper_dir}/folvane-node-pty";
  const std::string sock = "{wrapper_dir}/folvane-node-socket";
  const std::vector<std::string> sbbs_env = {"SBBSNODE={node_dir}/", "SBBSCTRL=/srv/sbbs/ctrl/"};
  return {
      {"SynchronetStdioDoor32", 1, {{"synchronet/DOOR32.SYS.stdio", "DOOR32.SYS"}}, "N:\\DOOR32.SYS", false, -1,
       {pty, "{node}", "{node_dir}/DOOR32.SYS"}, nullptr, sbbs_env, "node", false, Goodbye::kHangupNow},
      {"SynchronetStdioDoorSys", 1, {{"synchronet/DOOR.SYS.stdio", "DOOR.SYS"}}, "N:\\DOOR.SYS", false, -1,
       {pty, "{node}", "{node_dir}/DOOR.SYS"}, nullptr, sbbs_env, "node", false, Goodbye::kHangupNow},
      // The 31-line kind: %f is XTRN.DAT, the wrapper finds the node directory in SBBSNODE.
      {"SynchronetStdioGap31", 1, {{"synchronet/DOOR.SYS.gap31", "DOOR.SYS"}}, "N:\\DOOR.SYS", false, -1,
       {pty, "{node}", "XTRN.DAT"}, nullptr, sbbs_env, "node", false, Goodbye::kHangupNow},
      // The fixture's handle is 12: the passthru socket sits there.
      {"SynchronetSocketDoor32", 1, {{"synchronet/DOOR32.SYS.socket", "DOOR32.SYS"}}, "N:\\DOOR32.SYS", true, 12,
       {sock, "{node}", "{fd}", "{node_dir}/DOOR32.SYS"}, nullptr, sbbs_env, "node", false, Goodbye::kHangupNow},
      {"SynchronetSocketDoorSys", 1, {{"synchronet/DOOR.SYS.socket", "DOOR.SYS"}}, "N:\\DOOR.SYS", true, 12,
       {sock, "{node}", "{fd}", "{node_dir}/DOOR.SYS"}, nullptr, sbbs_env, "node", false, Goodbye::kHangupNow},
      // wwivd started by hand: its terminal stays the door's standard I/O.
      {"WwivSocketDoor32", 2, {{"wwiv/door32.sys", "door32.sys"}}, "N:\\DOOR32.SYS", true, 5,
       {"TESSALY_TELNET=1 " + sock + " {node} {fd} {node_dir}/door32.sys"}, "/bin/bash", {}, "node", true,
       Goodbye::kSocketShutDown, true},
      {"WwivSocketDoorSys", 2, {{"wwiv/door.sys", "door.sys"}}, "N:\\DOOR.SYS", true, 5,
       {"TESSALY_TELNET=1 " + sock + " {node} {fd} {node_dir}/door.sys"}, "/bin/bash", {}, "node", true,
       Goodbye::kSocketShutDown},
      {"WwivStdioDoor32", 2, {{"wwiv/door32.sys", "door32.sys"}}, "N:\\DOOR32.SYS", false, -1,
       {pty + " {node} {node_dir}/door32.sys"}, "/bin/bash", {}, "node", false, Goodbye::kFarewellStays},
      {"Enigma", 1, {{"enigma/door32.sys", "door32.sys"}}, "N:\\DOOR32.SYS", false, -1,
       {pty, "{node}", "{node_dir}/door32.sys"}, nullptr, {}, "bin", false, Goodbye::kFarewellStays},
      // Magicka passes no drop-file path: FOLVANE_NODE_DIR names the node's directory.
      // stdio = true: a pty Magicka relays, its socket still open in the door and named by DOOR32.SYS.
      {"MagickaPty", 1, {{"enigma/door32.sys", "door32.sys"}}, "N:\\DOOR32.SYS", false, 7, {pty + " {node}"},
       "/bin/sh", {}, "node", false, Goodbye::kFarewellStays},
      {"MagickaSocket", 1, {{"enigma/door32.sys", "door32.sys"}}, "N:\\DOOR32.SYS", true, 7,
       {"TESSALY_TELNET=1 " + sock + " {node} {fd}"}, "/bin/sh", {}, "node", true, Goodbye::kSocketShutDown},
  };
}

// The host's tree: node directory, magazine, configuration, the wrappers'
// working directory and diagnostic log, the consoles' sockets.
struct HostTree {
  TempDir dir;
  int node;
  std::string node_dir;
  explicit HostTree(const Host& host) : node(host.node), node_dir(dir / ("node" + std::to_string(host.node))) {
    fs::create_directories(node_dir);
    fs::create_directories(dir / "mag");
    fs::create_directories(dir / "sockets");
    fs::permissions(dir / "sockets", fs::perms::owner_all, fs::perm_options::replace);
    CopyDemo(dir / "mag");
    for (const File& f : host.files) {
      std::string bytes = ReadHostFile(std::string(SourceDir()) + "/dropfiles/testdata/hosts/" + f.fixture);
      // A DOOR32.SYS names the socket where this test puts it.
      if (std::string(f.name) == "door32.sys" && host.socket_fd >= 0) bytes = Door32WithHandle(bytes, host.socket_fd);
      WriteHostFile(node_dir + "/" + f.name, bytes);
    }
    WriteHostFile(dir / "FOLVANE.CFG", std::string(host.config_line1) + "\r\nTest BBS\r\nSam\r\nSysop\r\nM:\\MAG\r\n0\r\n");
  }
  static std::string Door32WithHandle(const std::string& bytes, int fd) {
    size_t first = bytes.find('\n');
    size_t second = bytes.find('\n', first + 1);
    bool cr = bytes[second - 1] == '\r';
    return bytes.substr(0, first + 1) + std::to_string(fd) + (cr ? "\r" : "") + bytes.substr(second);
  }
  std::string Fill(std::string s, const Host& host) const {
    auto replace = [&s](const std::string& token, const std::string& value) {
      for (size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
    };
    replace("{wrapper_dir}", std::string(SourceDir()) + "/examples");
    replace("{node_dir}", node_dir);
    replace("{node}", std::to_string(node));
    replace("{fd}", std::to_string(host.socket_fd));
    return s;
  }
  std::vector<std::string> Env(const Host& host) const {
    std::vector<std::string> env = {"FOLVANE=" + std::string(Binary()), "FOLVANE_CFG=" + dir / "FOLVANE.CFG",
                                    "FOLVANE_MAG=" + dir / "mag", "FOLVANE_NODE_DIR=" + dir / "node%N",
                                    "FOLVANE_WORK=" + dir / "work", "TESSALY_LOG=" + dir / "diag.log",
                                    "TESSALY_ATTACH_DIR=" + dir / "sockets"};
    for (const std::string& e : host.env) env.push_back(Fill(e, host));
    return env;
  }
  std::string Diag() const { return fs::exists(dir / "diag.log") ? ReadHostFile(dir / "diag.log") : ""; }
};

// The door as the host runs it. The caller's end of the line is `caller`;
// the host keeps its own copy of a socket open, as Synchronet, WWIV and
// Magicka do, so only a shutdown shows the caller an end.
struct Session {
  pid_t pid = -1;
  int caller = -1;
  int host_copy = -1;      // the host's descriptor of the door's socket
  int host_terminal = -1;  // the master of the host's own terminal
  ~Session() {
    if (pid > 0) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (int fd : {caller, host_copy, host_terminal})
      if (fd >= 0) close(fd);
  }
};

// `extra_env` comes after the host's (a later entry wins).
void Start(const HostTree& tree, const Host& host, Session& s, const std::vector<std::string>& extra_env = {}) {
  int line = -1, terminal_slave = -1;
  int stray = -1;  // Magicka's socket beside its pty
  if (host.socket) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    s.caller = sv[0];
    s.host_copy = sv[1];
  } else {
    ASSERT_EQ(0, openpty(&s.caller, &line, nullptr, nullptr, nullptr));
    if (host.socket_fd >= 0) {
      int sv[2];
      ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
      stray = sv[1];
      s.host_copy = sv[0];
    }
  }
  if (host.host_terminal) {
    ASSERT_EQ(0, openpty(&s.host_terminal, &terminal_slave, nullptr, nullptr, nullptr));
  }
  std::vector<std::string> argv;
  if (host.shell) {
    argv = {host.shell, "-c", tree.Fill(host.argv[0], host)};
  } else {
    argv = {"/bin/sh"};
    for (const std::string& a : host.argv) argv.push_back(tree.Fill(a, host));
  }
  std::vector<std::string> env = tree.Env(host);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::string cwd = std::string(host.cwd) == "bin" ? std::string(SourceDir()) + "/examples" : tree.node_dir;
  std::string err = tree.dir / "stderr.txt";
  s.pid = fork();
  if (s.pid == 0) {
    setsid();
    int stdio = host.host_terminal ? terminal_slave : line >= 0 ? line : open("/dev/null", O_RDWR);
    if (isatty(stdio)) ioctl(stdio, TIOCSCTTY, 0);
    dup2(stdio, 0);
    dup2(stdio, 1);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(e, 2);
    if (host.socket) dup2(s.host_copy, host.socket_fd);
    if (stray >= 0) dup2(stray, host.socket_fd);
    for (int fd = 3; fd < 1024; ++fd)
      if (host.socket_fd < 0 || fd != host.socket_fd) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& v : env) putenv(const_cast<char*>(v.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (line >= 0) close(line);
  if (stray >= 0) close(stray);
  if (terminal_slave >= 0) close(terminal_slave);
}

// The caller's side: reads everything, waits for texts in order.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {}
  bool Expect(const std::string& what, double seconds = 15) {
    auto start = SteadyClock::now();
    for (;;) {
      if (size_t at = seen_.find(what, mark_); at != std::string::npos) {
        mark_ = at + what.size();
        return true;
      }
      double left = seconds - Seconds(start);
      if (left <= 0 || ended_) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      ReadSome();
    }
  }
  // True when the line shows the caller an end within `seconds`.
  bool EndsWithin(double seconds) {
    auto start = SteadyClock::now();
    while (!ended_ && Seconds(start) < seconds) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) ReadSome();
    }
    return ended_;
  }
  void Send(const std::string& bytes) { ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd_, bytes.data(), bytes.size())); }
  const std::string& Seen() const { return seen_; }
  std::string Tail() const { return seen_.substr(seen_.size() > 400 ? seen_.size() - 400 : 0); }

 private:
  void ReadSome() {
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) seen_.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) ended_ = true;  // end of file, or EIO on a pty
  }
  int fd_;
  std::string seen_;
  size_t mark_ = 0;
  bool ended_ = false;
};

// The menu, an issue paged to its second page and left, the menu again.
// Reads what has come on a descriptor so far.
std::string Drain(int fd) {
  std::string got;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 0) > 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

void ReachMenuAndPage(Caller& caller, const Host& host) {
  ASSERT_TRUE(caller.Expect(kProbe)) << caller.Tail();
  if (host.telnet_caller) caller.Send(kTerminalType);
  caller.Send(kReport);
  ASSERT_TRUE(caller.Expect(kMenuEnd)) << caller.Tail();
  caller.Send("1\r");
  ASSERT_TRUE(caller.Expect(kContinue)) << caller.Tail();
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect(kLastPageEnd)) << caller.Tail();
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect(kMenuEnd)) << caller.Tail();
}

class HostSession : public ::testing::TestWithParam<std::tuple<Host, Ending>> {};

TEST_P(HostSession, MenuPagingAndTheEnd) {
  const auto& [host, ending] = GetParam();
  HostTree tree(host);
  Session s;
  ASSERT_NO_FATAL_FAILURE(Start(tree, host, s));
  Caller caller(s.caller);
  ASSERT_NO_FATAL_FAILURE(ReachMenuAndPage(caller, host));
  if (host.host_terminal) {
    // A key typed on wwivd's terminal is nobody's: it opens no issue.
    ASSERT_EQ(3, write(s.host_terminal, "2\r\r", 3));
  }

  const std::string hangup_now = tree.node_dir + "/hangup.now";
  int code = -1;
  switch (ending) {
    case Ending::kQuit: {
      caller.Send("Q\r");
      EXPECT_TRUE(caller.Expect(kFarewell)) << caller.Tail();
      code = WaitForExit(s.pid, 10);
      EXPECT_NE(std::string::npos, ReadHostFile(tree.dir / "mag/MAG.LOG").find(" Returned to BBS\r\n"));
      EXPECT_FALSE(fs::exists(hangup_now)) << "Q is back to the BBS";
      break;
    }
    case Ending::kGoodbye: {
      caller.Send("G\r");
      EXPECT_TRUE(caller.Expect(kGoodbye)) << caller.Tail();
      auto farewell_at = SteadyClock::now();
      if (host.goodbye == Goodbye::kSocketShutDown) {
        EXPECT_TRUE(caller.EndsWithin(10)) << "the caller's socket is shut down while the host still holds it";
      }
      code = WaitForExit(s.pid, 10);
      double shown = Seconds(farewell_at);
      EXPECT_NE(std::string::npos, ReadHostFile(tree.dir / "mag/MAG.LOG").find(" Logged off\r\n"));
      EXPECT_EQ(host.goodbye == Goodbye::kHangupNow, fs::exists(hangup_now)) << "hangup.now for Synchronet";
      if (host.goodbye == Goodbye::kHangupNow && host.socket) {
        EXPECT_FALSE(caller.EndsWithin(0.3)) << "Synchronet's socket is never shut down: it would die for every door after";
      }
      if (host.goodbye == Goodbye::kFarewellStays) {
        EXPECT_GE(shown, 1.5) << "the farewell stays on a screen the door cannot hang up";
      }
      break;
    }
    case Ending::kHangUp: {
      close(s.caller);
      s.caller = -1;
      code = WaitForExit(s.pid, 10);
      // The door itself may outlive a shell between it and the host.
      for (auto start = SteadyClock::now(); tree.Diag().find("session end:") == std::string::npos && Seconds(start) < 10;)
        usleep(20000);
      std::string diag = tree.Diag();
      EXPECT_TRUE(diag.find("session end: hang-up") != std::string::npos ||
                  diag.find("session end: signal") != std::string::npos)
          << diag;
      break;
    }
  }
  if (code >= 0) s.pid = -1;
  // The shell of Magicka's system() may stay the door's parent; a pty's
  // hang-up then kills it, while the door ends as it should (its log says how).
  const bool shell_hung_up = ending == Ending::kHangUp && !host.socket && host.shell && code == 128 + SIGHUP;
  if (!shell_hung_up) {
    EXPECT_EQ(0, code) << ReadHostFile(tree.dir / "stderr.txt") << tree.Diag();
  }
  EXPECT_FALSE(fs::exists(tree.dir / ("work/node" + std::to_string(host.node) + "/TESSLY.ERR")));
  EXPECT_NE(std::string::npos, tree.Diag().find("node " + std::to_string(host.node) + ": session start:")) << tree.Diag();
  EXPECT_EQ(std::string::npos, tree.Diag().find(", local")) << "a wrapper's session is never local\n" << tree.Diag();
  // Telnet only where the socket carries it; nothing of it reaches a raw host's caller as text.
  EXPECT_EQ(host.telnet_caller, caller.Seen().find(kTelnetWill) != std::string::npos) << caller.Tail();
  EXPECT_EQ(std::string::npos, caller.Seen().find("Times On=")) << "the sysop's status rows never go to the caller";
  if (host.host_terminal) {
    const std::string drawn = Drain(s.host_terminal);
    EXPECT_EQ(std::string::npos, drawn.find("\x1b[")) << "the host's terminal is not the sysop's console";
    EXPECT_EQ(std::string::npos, caller.Seen().find("Every line of an issue may colour")) << "its keys open nothing";
  }
}

// WWIV writes CHAIN.TXT with no node the door can read, on every node: the
// wrapper's node keeps them apart (two console sockets, both listed).
TEST(Hosts, TwoWwivNodesOnChainTxtAreTwoNodes) {
  Host host = {"WwivSocketChainTxt", 1, {}, "N:\\CHAIN.TXT", true, 5,
               {"TESSALY_TELNET=1 {wrapper_dir}/folvane-node-socket {node} {fd} {node_dir}/chain.txt"}, "/bin/bash",
               {}, "node", true, Goodbye::kSocketShutDown};
  HostTree tree(host);
  Host second = host;
  second.node = 2;
  HostTree other(second);
  const std::string chain = ReadHostFile(std::string(SourceDir()) + "/dropfiles/testdata/CHAIN.TXT");
  WriteHostFile(tree.node_dir + "/chain.txt", chain);
  WriteHostFile(other.node_dir + "/chain.txt", chain);
  Session one, two;
  ASSERT_NO_FATAL_FAILURE(Start(tree, host, one));
  // The second node shares the first's configuration, magazine and console sockets.
  ASSERT_NO_FATAL_FAILURE(Start(other, second, two,
                                {"FOLVANE_CFG=" + tree.dir / "FOLVANE.CFG", "FOLVANE_MAG=" + tree.dir / "mag",
                                 "TESSALY_ATTACH_DIR=" + tree.dir / "sockets"}));
  Caller first(one.caller), next(two.caller);
  for (Caller* c : {&first, &next}) {
    ASSERT_TRUE(c->Expect(kProbe)) << c->Tail();
    c->Send(kReport);
    ASSERT_TRUE(c->Expect(kMenuEnd)) << c->Tail();
  }
  Result listed = RunProgram({Binary(), "--list"}, tree.dir.path(), {"TESSALY_ATTACH_DIR=" + tree.dir / "sockets"}, 10);
  EXPECT_NE(std::string::npos, listed.output.find("Node 1: ")) << listed.output;
  EXPECT_NE(std::string::npos, listed.output.find("Node 2: ")) << listed.output;
  for (Caller* c : {&first, &next}) c->Send("Q\r");
  for (Session* s : {&one, &two}) {
    EXPECT_EQ(0, WaitForExit(s->pid, 10));
    s->pid = -1;
  }
  EXPECT_NE(std::string::npos, tree.Diag().find("node 1: session start: CHAIN.TXT")) << tree.Diag();
  EXPECT_NE(std::string::npos, other.Diag().find("node 2: session start: CHAIN.TXT")) << other.Diag();
}

// ENiGMA½ running the door itself, without a wrapper: DOOR32.SYS handle -1
// makes its pty the caller's line, so it is not the sysop's console too:
// no screen set-up or status rows reach the caller, and a console can attach.
TEST(Hosts, EnigmaWithoutAWrapperKeepsTheConsoleOffTheCallersPty) {
  Host host = {"EnigmaDirect", 1, {{"enigma/door32.sys", "door32.sys"}}, "N:\\DOOR32.SYS", false, -1,
               {"exec {folvane} {cfg}"}, "/bin/sh", {}, "node", false, Goodbye::kFarewellStays};
  HostTree tree(host);
  host.argv = {"exec " + std::string(Binary()) + " " + (tree.dir / "FOLVANE.CFG")};
  Session s;
  ASSERT_NO_FATAL_FAILURE(Start(tree, host, s,
                                {"TESSALY_DRIVE_N=" + tree.node_dir, "TESSALY_DRIVE_M=" + tree.dir / "mag",
                                 "TERM=xterm-256color"}));
  Caller caller(s.caller);
  ASSERT_TRUE(caller.Expect(kProbe)) << caller.Tail();
  caller.Send(kReport);
  ASSERT_TRUE(caller.Expect(kMenuEnd)) << caller.Tail();
  Tmux sysop("TESSALY_ATTACH_DIR=" + tree.dir / "sockets" + " " + Binary() + " --attach 1; echo status=$?",
             tree.dir.path());
  ASSERT_TRUE(sysop.ok());
  EXPECT_TRUE(sysop.WaitFor("^]=Detach", 10)) << "a console attaches: the door has none of its own";
  caller.Send("Q\r");
  EXPECT_TRUE(caller.Expect(kFarewell)) << caller.Tail();
  EXPECT_EQ(0, WaitForExit(s.pid, 10));
  s.pid = -1;
  EXPECT_EQ(std::string::npos, caller.Seen().find("Times On=")) << "the status rows are the console's";
  EXPECT_EQ(std::string::npos, caller.Seen().find("\x1b[?1049h")) << "no curses screen on the caller's pty";
  EXPECT_NE(std::string::npos, tree.Diag().find("line COM1 stdio (the drop file names no handle")) << tree.Diag();
}

// A terminal that answers the ANSI check after it has ended: the answer is
// taken out of what the caller types, so the next key opens the issue.
TEST(Hosts, ACursorReportAfterTheCheckIsNeverTyped) {
  Host host = Hosts()[0];
  HostTree tree(host);
  Session s;
  ASSERT_NO_FATAL_FAILURE(Start(tree, host, s));
  Caller caller(s.caller);
  ASSERT_TRUE(caller.Expect(kProbe)) << caller.Tail();
  ASSERT_TRUE(caller.Expect(kMenuEnd)) << "the menu comes after the check's 2 seconds" << caller.Tail();
  caller.Send(kReport + "1\r");
  EXPECT_TRUE(caller.Expect(kContinue)) << caller.Tail();
  caller.Send("E");
  EXPECT_TRUE(caller.Expect(kMenuEnd)) << caller.Tail();
  caller.Send("Q\r");
  EXPECT_TRUE(caller.Expect(kFarewell)) << caller.Tail();
  EXPECT_EQ(0, WaitForExit(s.pid, 10));
  s.pid = -1;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Host, Ending>>& info) {
  const char* ending[] = {"Quit", "Goodbye", "HangUp"};
  return std::string(std::get<0>(info.param).name) + "_" + ending[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostSession,
                         ::testing::Combine(::testing::ValuesIn(Hosts()),
                                            ::testing::Values(Ending::kQuit, Ending::kGoodbye, Ending::kHangUp)),
                         CaseName);

}  // namespace
}  // namespace folvane::e2e
