// The per-node wrappers in examples/, run as a host runs them: the caller on
// a pty that is the wrapper's standard input and output, or on a socket the
// wrapper inherits as a descriptor. The test plays the caller through a whole
// session and looks at what the host sees afterwards.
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
using Clock = std::chrono::steady_clock;

const std::string kMenuPrompt = "[Q]uit back to BBS";
const std::string kFarewell = "Thank you for using";

// A host's tree: the node's drop-file directory, the magazine, the
// configuration every node shares and the wrappers' working directory.
struct HostTree {
  TempDir dir;
  HostTree() {
    fs::create_directories(dir / "nodes/node3");
    fs::create_directories(dir / "mag");
    CopyDemo(dir / "mag");
    // The demo's DOOR.SYS is a local session; on COM1 it is a caller's.
    std::string door_sys = ReadHostFile(dir / "mag/DOOR.SYS");
    WriteHostFile(dir / "nodes/node3/door.sys", "COM1:" + door_sys.substr(door_sys.find("\r\n")));
    WriteHostFile(dir / "FOLVANE.CFG", "N:\\DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\nM:\\MAG\r\n0\r\n");
  }
  // The node's drop file is a DOOR32.SYS; the configuration is the sample
  // one installed with the door, or this tree's with line 1 naming DOOR32.SYS.
  void UseDoor32(const std::string& bytes, bool sample_config) const {
    fs::remove(dir / "nodes/node3/door.sys");
    WriteHostFile(dir / "nodes/node3/door32.sys", bytes);
    WriteHostFile(dir / "FOLVANE.CFG", sample_config ? ReadHostFile(std::string(SourceDir()) + "/examples/FOLVANE.CFG")
                                                     : "N:\\DOOR32.SYS\r\nTest BBS\r\nSam\r\nSysop\r\nM:\\MAG\r\n0\r\n");
  }
  std::vector<std::string> Env() const {
    return {"FOLVANE=" + std::string(Binary()), "FOLVANE_CFG=" + dir / "FOLVANE.CFG", "FOLVANE_MAG=" + dir / "mag",
            "FOLVANE_NODE_DIR=" + dir / "nodes/node%N", "FOLVANE_WORK=" + dir / "work"};
  }
};

std::string Wrapper(const char* name) { return std::string(SourceDir()) + "/examples/" + name; }

// Runs argv with stdin and stdout on `line` (when not -1) or /dev/null, the
// descriptor `pass` kept open as itself, stderr into err.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int line, int pass,
            const std::string& err) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  int in = line >= 0 ? line : open("/dev/null", O_RDWR);
  if (line >= 0) ioctl(in, TIOCSCTTY, 0);
  dup2(in, 0);
  dup2(in, 1);
  int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(e, 2);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != pass) close(fd);
  }
  for (const auto& v : env) putenv(const_cast<char*>(v.c_str()));
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// The caller's side of the line: answers the door's ANSI probe, waits for
// the menu, answers it with `quit`; returns what arrived.
std::string PlayCallerWhoQuits(int fd, const std::string& quit_keys = "Q\r") {
  std::string seen;
  bool answered = false, quit = false;
  auto end = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;  // the door closed its end
    seen.append(buf, static_cast<size_t>(n));
    if (!answered && seen.find("\x1b[6n") != std::string::npos) {
      answered = write(fd, "\x1b[1;1R", 6) == 6;
    }
    if (!quit && seen.find(kMenuPrompt) != std::string::npos) {
      quit = write(fd, quit_keys.data(), quit_keys.size()) == static_cast<ssize_t>(quit_keys.size());
    }
    if (seen.find(kFarewell) != std::string::npos && seen.find(" reloads.") != std::string::npos) break;
  }
  return seen;
}

int WaitExit(pid_t pid) {
  auto end = Clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() > end) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(20000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the host and the sysop see after a session that quit back to the BBS.
void ExpectQuitSession(const HostTree& tree, const std::string& seen, int exit_code) {
  EXPECT_NE(std::string::npos, seen.find(kMenuPrompt)) << seen;
  EXPECT_NE(std::string::npos, seen.find(kFarewell)) << seen;
  EXPECT_EQ(0, exit_code) << ReadHostFile(tree.dir / "err.txt");
  std::string log = ReadHostFile(tree.dir / "mag/MAG.LOG");
  EXPECT_NE(std::string::npos, log.find(" Returned to BBS\r\n")) << log;
  EXPECT_TRUE(fs::is_directory(tree.dir / "work/node3")) << "the node's working directory";
  EXPECT_FALSE(fs::exists(tree.dir / "work/node3/TESSLY.ERR")) << ReadHostFile(tree.dir / "work/node3/TESSLY.ERR");
}

// A session through folvane-node-pty, called with node 3 and the drop file
// as ENiGMA½ calls a door; what the caller saw, and the exit code in *code.
std::string PtySession(const HostTree& tree, const std::string& drop_file, int* code) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  pid_t pid =
      Start({"/bin/sh", Wrapper("folvane-node-pty"), "3", tree.dir / drop_file}, tree.Env(), slave, -1, tree.dir / "err.txt");
  close(slave);
  std::string seen = PlayCallerWhoQuits(master);
  *code = WaitExit(pid);
  close(master);
  return seen;
}

TEST(Wrappers, PtyHostRunsASessionOnStandardInputAndOutput) {
  HostTree tree;
  int code = -1;
  std::string seen = PtySession(tree, "nodes/node3/door.sys", &code);
  ExpectQuitSession(tree, seen, code);
}

TEST(Wrappers, PtyHostWithDoor32AsEnigmaWritesIt) {
  HostTree tree;
  // Comm type 2 with handle -1: the caller is on the door's standard I/O.
  const std::string door32 = "2\r\n-1\r\n38400\r\nENiGMA 0.0.14\r\n1\r\nJane Doe\r\njdoe\r\n30\r\n60\r\n1\r\n3\r\n";
  tree.UseDoor32(door32, false);
  int code = -1;
  std::string seen = PtySession(tree, "nodes/node3/door32.sys", &code);
  ExpectQuitSession(tree, seen, code);
  EXPECT_EQ(door32, ReadHostFile(tree.dir / "nodes/node3/door32.sys")) << "DOOR32.SYS is never written";
}

TEST(Wrappers, SocketHostRunsATelnetSessionOnTheInheritedDescriptor) {
  HostTree tree;
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  // The DOOR32.SYS Magicka writes, read by the sample configuration.
  const std::string door32 = "2\r\n" + std::to_string(sv[1]) +
                             "\r\n38400\r\nMagicka 0.9\r\n1\r\nJane Doe\r\njdoe\r\n30\r\n60\r\n1\r\n3\r\n";
  tree.UseDoor32(door32, true);
  // As Magicka calls a door: the node number and the socket, no drop-file path.
  // Magicka's socket is the caller's telnet connection: the sysop says so.
  std::vector<std::string> env = tree.Env();
  env.push_back("TESSALY_TELNET=1");
  pid_t pid = Start({"/bin/sh", Wrapper("folvane-node-socket"), "3", std::to_string(sv[1])}, env, -1, sv[1],
                    tree.dir / "err.txt");
  close(sv[1]);
  // A telnet client's terminal-type report comes before the Q: only a line
  // that speaks telnet takes it out, anywhere else "VT100" would be the answer.
  std::string seen = PlayCallerWhoQuits(sv[0], std::string("\xff\xfa\x18\x00VT100\xff\xf0", 11) + "Q\r");
  int code = WaitExit(pid);
  close(sv[0]);
  ExpectQuitSession(tree, seen, code);
  EXPECT_EQ(door32, ReadHostFile(tree.dir / "nodes/node3/door32.sys")) << "DOOR32.SYS is never written";
}

TEST(Wrappers, RefuseANodeOrSocketThatIsNoNumber) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } const kCases[] = {
      {{Wrapper("folvane-node-pty"), "3;touch x"}, "NODE must be a number"},
      {{Wrapper("folvane-node-pty"), "../3"}, "NODE must be a number"},
      {{Wrapper("folvane-node-pty")}, "usage:"},
      {{Wrapper("folvane-node-socket"), "3", "5 -x"}, "SOCKET must be a descriptor number"},
      {{Wrapper("folvane-node-socket"), "3"}, "usage:"},
      {{Wrapper("folvane-node-pty"), "4"}, "no drop-file directory"},
      // ENiGMA's {dropFile} is a bare name in another directory.
      {{Wrapper("folvane-node-pty"), "4", "door32.sys"}, "'door32.sys' is no file here: pass its whole path"},
  };
  for (const Case& c : kCases) {
    HostTree tree;
    std::vector<std::string> argv = {"/bin/sh"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Result r = RunProgram(argv, tree.dir.path(), tree.Env(), 10);
    EXPECT_EQ(64, r.exit_code) << c.args.back();
    EXPECT_NE(std::string::npos, r.output.find(c.says)) << c.args.back() << ": " << r.output;
    EXPECT_FALSE(fs::exists(tree.dir / "work")) << c.args.back() << ": the door must not start";
    EXPECT_FALSE(fs::exists(tree.dir / "x")) << c.args.back();
  }
}

}  // namespace
}  // namespace folvane::e2e
