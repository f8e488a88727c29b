/*
 * Exercises both ends of the packet functions inside one process, over a connected socket pair, so
 * no path or listening socket is needed. Real pipes serve as the passed descriptors, because their
 * identity and end-of-file show whether a descriptor arrived or was closed. The last test checks
 * peer lookup and the address length limit.
 */
#include "platform/console/console_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace folvane {
namespace {

// Owns both ends; a test that closes one early sets it to -1, so the destructor cannot close a
// reused number.
struct Pair {
  int a = -1, b = -1;
  Pair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0) {
      a = fds[0];
      b = fds[1];
    }
  }
  ~Pair() {
    close(a);
    close(b);
  }
};

// A passed descriptor gets a new number on arrival, so device and inode are compared instead.
bool SameFile(int x, int y) {
  struct stat sx, sy;
  return fstat(x, &sx) == 0 && fstat(y, &sy) == 0 && sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

TEST(ConsoleSocket, APacketAndTheDescriptorPassedWithIt) {
  Pair p;
  ASSERT_GE(p.a, 0);
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  ASSERT_TRUE(SendPacket(p.a, "FVC1 ATTACH xterm", pipe_fds[0]));
  ASSERT_TRUE(SendPacket(p.a, "FVC1 QUERY"));
  char buf[64];
  std::vector<int> fds;
  ReceivedPacket got = ReceivePacket(p.b, buf, sizeof buf, &fds, /*wait=*/false);
  ASSERT_EQ(17, got.size);
  EXPECT_EQ("FVC1 ATTACH xterm", std::string(buf, 17));
  EXPECT_FALSE(got.cut);
  ASSERT_EQ(1u, fds.size());
  EXPECT_TRUE(SameFile(pipe_fds[0], fds[0])) << "the same pipe arrives";
  EXPECT_EQ(FD_CLOEXEC, fcntl(fds[0], F_GETFD) & FD_CLOEXEC);
  // One message a packet: the next is the query alone, with nothing passed.
  fds.clear();
  got = ReceivePacket(p.b, buf, sizeof buf, &fds, false);
  EXPECT_EQ("FVC1 QUERY", std::string(buf, static_cast<size_t>(got.size)));
  EXPECT_TRUE(fds.empty());
  // Nothing more there: EAGAIN without waiting; the other end gone: size 0.
  got = ReceivePacket(p.b, buf, sizeof buf, &fds, false);
  EXPECT_EQ(-1, got.size);
  EXPECT_EQ(EAGAIN, got.error);
  close(p.a);
  p.a = -1;
  // Waiting is fine here: with the peer closed, the receive returns at once.
  EXPECT_EQ(0, ReceivePacket(p.b, buf, sizeof buf, &fds, true).size);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(ConsoleSocket, ALongPacketIsCutAndUnwantedDescriptorsAreClosed) {
  Pair p;
  ASSERT_GE(p.a, 0);
  int pipe_fds[2];
  // Non-blocking, so a write end left open would fail the read below instead of hanging the test.
  ASSERT_EQ(0, pipe2(pipe_fds, O_NONBLOCK));
  ASSERT_TRUE(SendPacket(p.a, std::string(100, 'x'), pipe_fds[1]));
  // From here the copy inside the queued packet is the only write end.
  close(pipe_fds[1]);
  char buf[10];
  ReceivedPacket got = ReceivePacket(p.b, buf, sizeof buf, nullptr, false);
  EXPECT_EQ(10, got.size);
  EXPECT_TRUE(got.cut);
  // The passed write end was closed on receipt: the pipe reads its end (not EAGAIN).
  char c;
  EXPECT_EQ(0, read(pipe_fds[0], &c, 1));
  close(pipe_fds[0]);
}

TEST(ConsoleSocket, ThePeerIsThisUser) {
  Pair p;
  ASSERT_GE(p.a, 0);
  EXPECT_EQ(geteuid(), PeerUid(p.b));
  EXPECT_FALSE(PeerUid(-1).has_value());
  sockaddr_un addr;
  EXPECT_TRUE(SocketAddress("/tmp/node1", addr));
  EXPECT_STREQ("/tmp/node1", addr.sun_path);
  // Exactly as long as sun_path, which leaves no byte for the terminating null: the shortest
  // length refused.
  EXPECT_FALSE(SocketAddress(std::string(sizeof addr.sun_path, 'a'), addr)) << "too long for a socket";
}

}  // namespace
}  // namespace folvane
