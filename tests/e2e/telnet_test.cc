// A real telnet client (inetutils telnet, in tmux) calling the built door
// over TCP. The test accepts the connection, hands the socket to the door as
// its line and relays the bytes, so it sees what each side said.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "tests/e2e/e2e_util.h"
#include "tests/e2e/remote_door.h"

namespace folvane::e2e {
namespace {

const std::string kIac = "\xff", kDo = "\xfd", kWill = "\xfb";
const std::string kOptEcho = "\x01", kOptSga = "\x03", kOptBinary = std::string(1, '\0');

// Copies bytes both ways between the client's socket and the door's, and
// keeps what the client sent.
class Relay {
 public:
  Relay(int client, int door) : client_(client), door_(door), thread_([this] { Run(); }) {}
  ~Relay() {
    stop_ = true;
    thread_.join();
  }
  std::string FromClient() {
    std::lock_guard<std::mutex> lock(mu_);
    return from_client_;
  }
  // Waits until the client has sent `what` (after `after` bytes); false after `seconds`.
  bool ClientSent(const std::string& what, size_t after, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::string s = FromClient();
      if (s.size() > after && s.find(what, after) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  void Run() {
    pollfd p[2] = {{client_, POLLIN, 0}, {door_, POLLIN, 0}};
    while (!stop_) {
      if (poll(p, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = read(p[i].fd, buf, sizeof buf);
        int to = i == 0 ? door_ : client_;
        if (n <= 0) {
          shutdown(to, SHUT_WR);  // pass the end of file on
          p[i].fd = -1;
          continue;
        }
        if (i == 0) {
          std::lock_guard<std::mutex> lock(mu_);
          from_client_.append(buf, static_cast<size_t>(n));
        }
        for (ssize_t done = 0; done < n;) {
          ssize_t w = write(to, buf + done, static_cast<size_t>(n - done));
          if (w <= 0) break;
          done += w;
        }
      }
    }
  }
  int client_, door_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string from_client_;
  std::thread thread_;
};

// The client connects; a host that negotiates first (as some hand the socket
// on only then) has its answers read before the door gets the socket.
void CallTheDoor(bool host_negotiates_first) {
  Tree tree;
  tree.Put("MAG.IDX", Dos({"  The Test Gazette", "", "   3   The third issue"}));
  tree.Put("MAG3", Dos({"Third issue, first line", "Third issue, last line"}));

  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  ASSERT_EQ(0, listen(listener, 1));
  socklen_t len = sizeof addr;
  ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len));
  std::string port = std::to_string(ntohs(addr.sin_port));

  Tmux term("telnet 127.0.0.1 " + port, tree.dir.string());
  ASSERT_TRUE(term.ok());
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 10000)) << "telnet did not connect";
  int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(client, 0);
  close(listener);
  std::string answered_host;
  if (host_negotiates_first) {
    std::string opening = kIac + kWill + kOptEcho + kIac + kWill + kOptSga + kIac + kWill + kOptBinary + kIac + kDo +
                          kOptBinary + kIac + kDo + "\x1f";  // and the window size, which the door never asks for
    ASSERT_EQ(static_cast<ssize_t>(opening.size()), write(client, opening.data(), opening.size()));
    Caller host(client);
    host.Expect("never comes", 1);
    answered_host = host.Seen();
  }
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  Door door(tree, {{"TESSALY_COM1=fd:3", "TESSALY_TELNET=1"}, "", sv[1]});
  close(sv[1]);
  {
    Relay relay(client, sv[0]);
    // ANSI found: the prompt stands where its position sequence puts it (row 20).
    ASSERT_TRUE(term.WaitFor("[#]Number to read", 15)) << tree.Get("stderr.txt");
    std::vector<std::string> screen = term.Screen();
    ASSERT_GE(screen.size(), 20u);
    EXPECT_NE(std::string::npos, screen[19].find("[#]Number to read")) << screen[19];
    // The client agreed to the door's echo, go-ahead suppression and binary both ways.
    std::string said = answered_host + relay.FromClient();
    for (const auto& answer : {kIac + kDo + kOptEcho, kIac + kDo + kOptSga, kIac + kDo + kOptBinary,
                               kIac + kWill + kOptBinary})
      EXPECT_NE(std::string::npos, said.find(answer)) << "answer missing";
    // Character mode: a key goes over without Enter, and the terminal shows it once.
    size_t mark = relay.FromClient().size();
    term.Keys({"3"});
    EXPECT_TRUE(relay.ClientSent("3", mark, 5)) << "the key waited for Enter (line mode)";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    screen = term.Screen();
    std::string answer = screen[19].substr(screen[19].rfind('>') + 1);
    answer.erase(0, answer.find_first_not_of(' '));
    answer.erase(answer.find_last_not_of(' ') + 1);
    EXPECT_EQ("3", answer) << screen[19];
    term.Keys({"Enter"});
    EXPECT_TRUE(term.WaitFor("Third issue, last line", 10));
    term.Keys({"Enter"});
    ASSERT_TRUE(term.WaitFor("[#]Number to read", 10));
    term.Keys({"Q", "Enter"});
    EXPECT_TRUE(term.WaitFor("Thank you for using", 10));
    EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
    // Negotiation settled: a handful of commands from the client, no loop.
    size_t commands = 0;
    for (char c : relay.FromClient()) commands += c == '\xff';
    EXPECT_LT(commands, 20u);
  }
  close(sv[0]);
  close(client);
  ExpectWrittenBack(tree);
}

// A process's resident set (VmRSS) or its peak (VmHWM) in kB; -1 once it is gone.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// A peer that toggles its BINARY option as fast as it can and never reads
// what the door sends. The answers it is owed cannot go out: the door holds
// at most one per option, takes the flood for a lost line, and ends the
// session as after a hang-up, with its drop file written back.
TEST(TelnetPeer, TogglingWithoutReadingIsALostLineAndMemoryStaysBounded) {
  Tree tree;
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv));
  Door door(tree, {{"TESSALY_COM1=fd:3", "TESSALY_TELNET=1"}, "", sv[1]});
  close(sv[1]);
  Caller caller(sv[0]);
  ReachMenu(caller);
  long resting = StatusKb(door.pid(), "VmRSS");
  ASSERT_GT(resting, 0);

  std::atomic<bool> stop{false};
  std::thread flood([&] {
    std::string toggles;
    for (int i = 0; i < 512; ++i) toggles += kIac + "\xfb" + kOptBinary + kIac + "\xfc" + kOptBinary;
    while (!stop && send(sv[0], toggles.data(), toggles.size(), MSG_NOSIGNAL) > 0) {
    }
  });
  // Growth well beyond what a session holds is the fault: stop there rather than let it run on.
  constexpr long kGrowthKb = 16 * 1024;
  long peak = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int code = -1;
  while (std::chrono::steady_clock::now() < end) {
    long hwm = StatusKb(door.pid(), "VmHWM");
    peak = std::max(peak, hwm);
    if (hwm - resting > 4 * kGrowthKb) break;
    if ((code = door.Wait(0.05)) >= 0) break;
  }
  stop = true;
  shutdown(sv[0], SHUT_RDWR);
  flood.join();
  close(sv[0]);
  EXPECT_LT(peak - resting, kGrowthKb) << "resting " << resting << " kB, peak " << peak << " kB";
  ASSERT_EQ(0, code) << "the door did not end" << tree.Get("stderr.txt");
  ExpectWrittenBack(tree);
}

bool ToolsMissing() { return Shell("command -v telnet").empty() || Shell("command -v tmux").empty(); }

TEST(TelnetClient, GetsCharacterModeAndReadsAnIssue) {
  if (ToolsMissing()) GTEST_SKIP() << "needs telnet (inetutils-telnet) and tmux";
  CallTheDoor(false);
}

// The door's opening again after the host's does no harm.
TEST(TelnetClient, AfterAHostThatNegotiatedFirst) {
  if (ToolsMissing()) GTEST_SKIP() << "needs telnet (inetutils-telnet) and tmux";
  CallTheDoor(true);
}

}  // namespace
}  // namespace folvane::e2e
