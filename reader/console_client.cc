#include "reader/console_client.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/attach_protocol.h"
#include "platform/console/console_socket.h"

namespace folvane {
namespace {

constexpr int kReplyWaitMs = 5000;
// After asking the door to let go (a signal), how long to wait for it.
constexpr int kLetGoWaitMs = 3000;

volatile std::sig_atomic_t let_go = 0;
void OnSignal(int) { let_go = 1; }

void Say(FILE* to, const std::string& text) { std::fprintf(to, "%s\n", text.c_str()); }

// The sockets' directory, if it is there and safe; *problem says why not.
std::optional<std::string> SocketDir(const std::string& dir, std::string* problem) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) *problem = dir + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string p = AttachDirProblem(st, geteuid());
  if (!p.empty()) {
    *problem = dir + " " + p;
    return std::nullopt;
  }
  return dir;
}

// Every place a node may listen, each safe one that is there; an unsafe one
// is said on stderr.
std::vector<std::string> SocketDirs(bool* unsafe) {
  std::vector<std::string> found;
  for (const std::string& dir : AttachDirs(std::getenv, geteuid())) {
    std::string problem;
    if (auto d = SocketDir(dir, &problem)) found.push_back(*d);
    if (!problem.empty()) {
      Say(stderr, "folvane: " + problem);
      *unsafe = true;
    }
  }
  return found;
}

// " (looked in A, B and C)": where no node was found.
std::string LookedIn() {
  std::vector<std::string> dirs = AttachDirs(std::getenv, geteuid());
  std::string out;
  for (size_t i = 0; i < dirs.size(); ++i) out += (i == 0 ? "" : i + 1 == dirs.size() ? " and " : ", ") + dirs[i];
  return " (looked in " + out + ")";
}

// Connects to a node's socket; -1 when nobody listens there. A socket whose
// listener is another user is refused (*problem says so).
int ConnectNode(const std::string& dir, int node, std::string* problem) {
  std::string path = dir + "/" + NodeSocketName(node);
  sockaddr_un addr;
  if (!SocketAddress(path, addr)) {
    *problem = path + ": the path is too long for a socket";
    return -1;
  }
  // Not blocking: a door whose queue is full (busy in a shell) counts as not answering.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int r;
  do r = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  while (r != 0 && errno == EINTR);
  if (r != 0 && errno == EAGAIN) *problem = "node " + std::to_string(node) + " does not answer (busy)";
  if (r == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (r == 0 && PeerUid(fd) != geteuid()) {
    *problem = path + " is served by another user";
    r = -1;
  }
  if (r != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The next reply within wait_ms (-1: no limit); nullopt on time-out, end or junk.
// A signal that asks to let go ends an unlimited wait by shutting the
// sending side, so that the door lets the terminal go and says so.
std::optional<ConsoleReply> ReadReply(int sock, int wait_ms, bool* ended = nullptr) {
  bool asked = false;
  for (;;) {
    if (let_go && !asked && wait_ms < 0) {
      shutdown(sock, SHUT_WR);
      asked = true;
      wait_ms = kLetGoWaitMs;
    }
    pollfd p{sock, POLLIN, 0};
    int r = poll(&p, 1, wait_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char buf[kMaxConsolePacket + 1];
    ReceivedPacket got = ReceivePacket(sock, buf, sizeof buf, nullptr, /*wait=*/true);
    const ssize_t n = got.size;
    // A door that refuses without reading closes on our request: the
    // connection reports the reset first and then still holds the refusal.
    if (n < 0 && (got.error == EINTR || got.error == ECONNRESET)) continue;
    if (n <= 0) {
      if (ended) *ended = true;
      return std::nullopt;
    }
    return ParseReply(std::string_view(buf, static_cast<size_t>(n)));
  }
}

std::optional<int> NodeArgument(const char* arg) {
  std::string s = arg ? arg : "";
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int node = std::atoi(s.c_str());
  if (node < 1) return std::nullopt;
  return node;
}

int List() {
  bool unsafe = false;
  // Each node with the directory it listens in; one number may listen in two.
  std::vector<std::pair<int, std::string>> nodes;
  for (const std::string& dir : SocketDirs(&unsafe)) {
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (int node = NodeOfSocketName(e->d_name)) nodes.emplace_back(node, dir);
      closedir(d);
    }
  }
  std::sort(nodes.begin(), nodes.end());
  int shown = 0;
  for (const auto& [node, dir] : nodes) {
    std::string why;
    int sock = ConnectNode(dir, node, &why);
    if (sock < 0) {
      if (!why.empty()) Say(stderr, "folvane: " + why);
      continue;  // a socket left behind by a door that was killed
    }
    std::optional<ConsoleReply> reply;
    if (SendPacket(sock, EncodeRequest({ConsoleRequest::kQuery, {}}))) reply = ReadReply(sock, kReplyWaitMs);
    close(sock);
    if (!reply || reply->kind != ConsoleReply::kInfo) {
      if (reply && reply->kind == ConsoleReply::kNo) {
        Say(stderr, "folvane: " + PrintableText(reply->text));
      } else {
        Say(stdout, "Node " + std::to_string(node) + ": does not answer (busy, or in a shell)");
        ++shown;
      }
      continue;
    }
    char line[160];
    std::snprintf(line, sizeof line, "Node %d: %s, %d minutes left", reply->node, PrintableText(reply->text).c_str(),
                  reply->minutes_left);
    Say(stdout, line);
    ++shown;
  }
  if (shown == 0) Say(stdout, "No node is running" + LookedIn() + ".");
  return unsafe ? 1 : 0;
}

// The terminal this command runs on, opened for reading and writing.
int OpenTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && isatty(fd)) return fd;
  if (fd >= 0) close(fd);
  if (isatty(STDIN_FILENO)) {
    const char* name = ttyname(STDIN_FILENO);
    if (name) fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && isatty(fd)) return fd;
    if (fd >= 0) close(fd);
  }
  return -1;
}

int Attach(int node) {
  std::string problem;
  bool unsafe = false;
  std::string node_text = "node " + std::to_string(node);
  int sock = -1;
  for (const std::string& dir : SocketDirs(&unsafe)) {
    sock = ConnectNode(dir, node, &problem);
    if (sock >= 0) break;
  }
  if (sock < 0) {
    if (problem.empty()) problem = "Node " + std::to_string(node) + " is not running" + LookedIn() + ".";
    Say(stderr, "folvane: " + problem);
    return 1;
  }
  int tty = OpenTerminal();
  if (tty < 0) {
    close(sock);
    Say(stderr, "folvane: --attach needs a terminal to lend the door");
    return 1;
  }
  winsize ws{};
  std::string small = ioctl(tty, TIOCGWINSZ, &ws) == 0 ? ConsoleSizeProblem(ws.ws_row, ws.ws_col) : std::string();
  if (!small.empty()) {
    close(sock);
    close(tty);
    Say(stderr, "folvane: " + small + "; enlarge it and attach again");
    return 1;
  }
  const char* term = std::getenv("TERM");
  if (!term || !ValidTermName(term) || std::string_view(term) == "dumb") {
    close(sock);
    close(tty);
    Say(stderr, "folvane: TERM does not name a terminal type the console can be drawn on");
    return 1;
  }
  termios saved;
  bool have_modes = tcgetattr(tty, &saved) == 0;

  // While the door has the terminal, keys the sysop types into a shell it
  // runs there (Ctrl-C, Ctrl-Z) must not take this process away from under
  // it; a termination or a hang-up asks the door to let go first.
  struct sigaction on{}, ignore{};
  on.sa_handler = OnSignal;
  sigemptyset(&on.sa_mask);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const int kLetGo[] = {SIGTERM, SIGHUP};
  const int kIgnored[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};
  struct sigaction old_let_go[std::size(kLetGo)], old_ignored[std::size(kIgnored)];
  for (size_t i = 0; i < std::size(kLetGo); ++i) sigaction(kLetGo[i], &on, &old_let_go[i]);
  for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &ignore, &old_ignored[i]);

  int code = 1;
  std::string farewell;
  if (!SendPacket(sock, EncodeRequest({ConsoleRequest::kAttach, term}), tty)) {
    farewell = "folvane: " + node_text + " did not take the request";
  } else {
    auto reply = ReadReply(sock, kReplyWaitMs);
    if (!reply) {
      farewell = "folvane: " + node_text + " does not answer";
    } else if (reply->kind == ConsoleReply::kNo) {
      farewell = "folvane: " + PrintableText(reply->text);
    } else if (reply->kind != ConsoleReply::kOk) {
      farewell = "folvane: " + node_text + " gave an answer that is not the console protocol";
    } else {
      // The terminal is the door's until it says otherwise (or goes).
      bool ended = false;
      auto bye = ReadReply(sock, -1, &ended);
      code = 0;
      if (bye && bye->kind == ConsoleReply::kBye) farewell = "Console of " + node_text + ": " + PrintableText(bye->text) + ".";
      else farewell = "The door on " + node_text + " has gone.";
    }
  }
  close(sock);
  // The door has let go of the terminal (or is gone): its settings as they were.
  if (have_modes) {
    while (tcsetattr(tty, TCSANOW, &saved) != 0 && errno == EINTR) {
    }
  }
  close(tty);
  for (size_t i = 0; i < std::size(kLetGo); ++i) sigaction(kLetGo[i], &old_let_go[i], nullptr);
  for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &old_ignored[i], nullptr);
  Say(code == 0 ? stdout : stderr, farewell);
  return code;
}

}  // namespace

bool IsConsoleCommand(std::string_view arg) { return arg == "--attach" || arg == "--list"; }

int RunConsoleCommand(int argc, char** argv) {
  std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "--list" && argc == 2) return List();
  if (command == "--attach" && argc == 3) {
    if (auto node = NodeArgument(argv[2])) return Attach(*node);
    Say(stderr, std::string("folvane: not a node number: ") + argv[2]);
    return 2;
  }
  Say(stderr, "usage: folvane --list | folvane --attach NODE");
  return 2;
}

}  // namespace folvane
