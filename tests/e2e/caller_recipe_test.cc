// The README's way to try the door as a remote caller without a BBS: socat
// listens on 127.0.0.1 and runs the door on each connection with the sample
// DOOR32.SYS of examples/ (telnet, the socket as standard input); a TCP
// client here stands for the telnet client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/fakes/host_files.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

// A port on 127.0.0.1 that was free a moment ago.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    return -1;
  }
  close(s);
  return ntohs(a.sin_port);
}

int Connect(int port, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Reads from s into got until it holds text; false after seconds or at the end.
bool ReadUntil(int s, std::string& got, const std::string& text, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (got.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t n = read(s, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

TEST(CallerRecipe, SocatAndTheSampleDoor32SysMakeARemoteCall) {
  if (Shell("command -v socat").empty()) GTEST_SKIP() << "socat is not installed";
  TempDir dir;
  CopyDemo(dir.path());
  std::filesystem::copy_file(std::string(SourceDir()) + "/examples/DOOR32.SYS", dir / "DOOR32.SYS");
  // The recipe's one change to the demo's configuration: line 1 names DOOR32.SYS.
  Shell("sed -i '1s/DOOR.SYS/DOOR32.SYS/' " + dir / "FOLVANE.CFG");
  const int port = FreePort();
  ASSERT_GT(port, 0);

  Result socat;
  std::thread host([&] {
    socat = RunProgram({"/usr/bin/socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                        std::string("EXEC:") + Binary() + " " + dir / "FOLVANE.CFG" + ",nofork"},
                       dir.path(), {"TESSALY_DRIVE_C=" + dir.path(), "TESSALY_LOG=" + dir / "diag.log"}, 30);
  });
  int caller = Connect(port, 10);
  ASSERT_GE(caller, 0);
  std::string got;
  EXPECT_TRUE(ReadUntil(caller, got, "\xff\xfb\x01", 10)) << "the door opens the line as a telnet server";
  EXPECT_TRUE(ReadUntil(caller, got, "[Q]uit back to BBS", 10)) << got;
  EXPECT_NE(std::string::npos, got.find("The Folvane Gazette"));
  const std::string quit = "q\r";
  ASSERT_EQ(static_cast<ssize_t>(quit.size()), write(caller, quit.data(), quit.size()));
  EXPECT_TRUE(ReadUntil(caller, got, "Thank you for using Folvane", 10)) << got;
  close(caller);
  host.join();
  EXPECT_EQ(0, socat.exit_code) << socat.output;
  EXPECT_NE(std::string::npos, ReadHostFile(dir / "MAG.LOG").find(" Joined\r\n"));
  EXPECT_NE(std::string::npos, ReadHostFile(dir / "diag.log").find("node 1: session end: quit"));
  EXPECT_EQ(ReadHostFile(std::string(SourceDir()) + "/examples/DOOR32.SYS"), ReadHostFile(dir / "DOOR32.SYS"))
      << "DOOR32.SYS is never written back";
}

}  // namespace
}  // namespace folvane::e2e
