/*
 * Plays both ends of the console socket in one process: an AttachServer listens in a temporary
 * directory and a Peer connects to it over a real AF_UNIX socket. Nothing runs in the background,
 * so what a Peer sends waits in the kernel until the test calls Service() or ServeReady(), and the
 * answer is read afterwards. The fixture's hooks take the console's place and record terminal
 * types, detaches and log lines in its fields. The tests can therefore compare what crossed the
 * socket with what the server asked of its host.
 */
#include "platform/console/attach_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fakes/host_files.h"
#include "platform/console/attach_protocol.h"

namespace folvane {
namespace {

// Copies the terminating NUL as well, so the path and that byte together have to fit in sun_path.
sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// The attaching side, played by the test over the real socket.
struct Peer {
  int fd = -1;
  explicit Peer(const std::string& path) {
    // SOCK_SEQPACKET keeps packet boundaries, so one recv() in Read() gives one whole packet and
    // never parts of two.
    fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr = AddressOf(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      // A refused connection leaves fd at -1, which is how the tests tell that nobody listens; the
      // destructor then has nothing to close.
      close(fd);
      fd = -1;
    }
  }
  ~Peer() {
    if (fd >= 0) close(fd);
  }
  void Send(const std::string& packet, std::vector<int> fds = {}) {
    iovec iov{const_cast<char*>(packet.data()), packet.size()};
    // Room for four descriptors, more than the two the largest case passes. The alignment is
    // needed because a cmsghdr is written straight into these bytes.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Without descriptors the message carries no control data at all. With them, CMSG_SPACE counts
    // the trailing padding and CMSG_LEN does not, so the buffer length and the header's length use
    // different macros.
    if (!fds.empty()) {
      msg.msg_control = control;
      msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      // The receiver gets duplicates of these descriptors, so the caller still owns its own and
      // must close them.
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    // MSG_NOSIGNAL turns a send to a closed connection into a failed assertion; without it SIGPIPE
    // could end the whole test program.
    ASSERT_EQ(static_cast<ssize_t>(packet.size()), sendmsg(fd, &msg, MSG_NOSIGNAL));
  }
  // The next packet ("" at the end of the connection, nullopt when none is there).
  std::optional<std::string> Read() {
    pollfd p{fd, POLLIN, 0};
    // The one-second limit makes a missing answer fail as nullopt, where a bare recv() would hang
    // the test.
    if (poll(&p, 1, 1000) <= 0) return std::nullopt;
    char buf[1024];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    return n <= 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
  }
};

class AttachServerTest : public ::testing::Test {
 protected:
  AttachServerTest() { dir = tmp / "sock"; }
  // The hooks capture the fixture, so a server must not outlive it; servers local to a test body
  // are destroyed first. Changes to refusal also reach a server that is already running.
  AttachServer::Hooks Hooks() {
    AttachServer::Hooks h;
    h.info = [] { return AttachServer::NodeInfo{3, 57, "JANE DOE"}; };
    h.attach = [this](int fd, const std::string& term) {
      attaches.push_back(term);
      // The hook owns fd from the moment it is called: a refusal has to close it here, and
      // otherwise it stays in terminal until a detach, a later attach or the fixture's end.
      if (!refusal.empty()) {
        close(fd);
        return refusal;
      }
      if (terminal >= 0) close(terminal);
      terminal = fd;
      return std::string();
    };
    h.detach = [this] {
      ++detaches;
      if (terminal >= 0) close(terminal);
      // Back to -1, or the destructor would close the same number a second time.
      terminal = -1;
    };
    h.log = [this](const std::string& line) { log.push_back(line); };
    return h;
  }
  ~AttachServerTest() override {
    if (terminal >= 0) close(terminal);
  }
  std::string Reply(const ConsoleReply& r) { return EncodeReply(r); }

  TempDir tmp;
  // Only a path: the directory itself is not made here, so a test can leave that to Listen() or
  // put something else in its place first.
  std::string dir;
  LinuxClock clock;
  std::vector<std::string> attaches, log;
  std::string refusal;
  int terminal = -1;
  int detaches = 0;
};

TEST_F(AttachServerTest, AnswersAQueryAndRemovesItsSocket) {
  {
    AttachServer server(clock, Hooks());
    ASSERT_TRUE(server.Listen(dir, 3)) << (log.empty() ? "" : log.back());
    EXPECT_EQ(dir + "/node3", server.Path());
    struct stat st;
    ASSERT_EQ(0, lstat(dir.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    ASSERT_EQ(0, lstat(server.Path().c_str(), &st));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // connect() succeeds before the server has accepted, because the kernel queues the connection
    // on the listening socket; the single Service() below accepts and answers.
    Peer peer(server.Path());
    ASSERT_GE(peer.fd, 0);
    peer.Send(EncodeRequest({ConsoleRequest::kQuery, {}}));
    server.Service();
    EXPECT_EQ(Reply({ConsoleReply::kInfo, 3, 57, "JANE DOE"}), peer.Read());
    EXPECT_EQ("", peer.Read()) << "one answer, then the connection closes";
  }
  // The server's destructor has run by now, with no call to Close().
  struct stat st;
  EXPECT_NE(0, lstat((dir + "/node3").c_str(), &st)) << "the socket goes with the server";
}

TEST_F(AttachServerTest, ARequestNotYetArrivedIsServedOnALaterWait) {
  AttachServer server(clock, Hooks());
  ASSERT_TRUE(server.Listen(dir, 3));
  Peer peer(server.Path());
  server.Service();  // accepted; nothing to read yet
  peer.Send(EncodeRequest({ConsoleRequest::kQuery, {}}));
  server.Service();
  EXPECT_EQ(Reply({ConsoleReply::kInfo, 3, 57, "JANE DOE"}), peer.Read());
}

// Before a wait only what that wait's poll() saw is served: nobody calling
// costs nothing, and a caller is served after the wait that saw it.
TEST_F(AttachServerTest, BeforeAWaitOnlyWhatTheWaitSawIsServed) {
  AttachServer server(clock, Hooks());
  ASSERT_TRUE(server.Listen(dir, 3));
  Peer peer(server.Path());
  peer.Send(EncodeRequest({ConsoleRequest::kQuery, {}}));
  server.ServeReady();  // no wait has looked yet
  pollfd p{peer.fd, POLLIN, 0};
  EXPECT_EQ(0, poll(&p, 1, 50)) << "nothing answered before a wait saw the caller";
  const double start = clock.Monotonic();
  clock.WaitUntil(start + 5);
  // The deadline was five seconds off, so returning in under one shows that the listening socket
  // woke the clock's poll.
  EXPECT_LT(clock.Monotonic() - start, 1.0) << "the caller ends the wait";
  server.ServeReady();
  EXPECT_EQ(Reply({ConsoleReply::kInfo, 3, 57, "JANE DOE"}), peer.Read());
}

TEST_F(AttachServerTest, StaleSocketIsReplacedALiveOneIsNot) {
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  {  // a door killed while listening leaves its socket behind
    // Closing a bound socket does not unlink its path, and connecting to what is left is refused.
    // That is the difference between this leftover and a live door's socket.
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr = AddressOf(dir + "/node3");
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    close(s);
  }
  AttachServer first(clock, Hooks());
  ASSERT_TRUE(first.Listen(dir, 3)) << (log.empty() ? "" : log.back());
  Peer probe(first.Path());
  EXPECT_GE(probe.fd, 0);

  AttachServer second(clock, Hooks());
  EXPECT_FALSE(second.Listen(dir, 3));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(std::string::npos, log.back().find("another door is listening on " + dir + "/node3")) << log.back();
  // The second server never owned the path, so closing it must not unlink the first one's socket;
  // the new connection below proves that.
  second.Close();
  Peer still(first.Path());
  EXPECT_GE(still.fd, 0) << "the live door's socket is left alone";
}

TEST_F(AttachServerTest, UnsafeDirectoriesAndPathsAreRefused) {
  ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
  AttachServer open_dir(clock, Hooks());
  EXPECT_FALSE(open_dir.Listen(dir, 3));
  EXPECT_NE(std::string::npos, log.back().find("open to other users")) << log.back();

  std::string link = tmp / "link";
  // The target gets correct permissions first, so the link itself is the one thing left to refuse.
  ASSERT_EQ(0, chmod(dir.c_str(), 0700));
  ASSERT_EQ(0, symlink(dir.c_str(), link.c_str()));
  AttachServer linked(clock, Hooks());
  EXPECT_FALSE(linked.Listen(link, 3));
  EXPECT_NE(std::string::npos, log.back().find("symbolic link")) << log.back();

  WriteHostFile(dir + "/node4", "not a socket");
  AttachServer in_the_way(clock, Hooks());
  EXPECT_FALSE(in_the_way.Listen(dir, 4));
  EXPECT_EQ("not a socket", ReadHostFile(dir + "/node4")) << "a file in the way is never removed";

  AttachServer missing_parent(clock, Hooks());
  // The parent directories no/such do not exist either, and Listen() is expected not to build the
  // whole chain.
  EXPECT_FALSE(missing_parent.Listen(tmp / "no/such/dir", 3));
  EXPECT_NE(std::string::npos, log.back().find("cannot create")) << log.back();
}

// Every way another user can hold the first place: the next one is taken,
// and the log names both; the first is left as it was.
TEST_F(AttachServerTest, AFirstPlaceTakenFallsBackToTheNext) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    const char* said;
  };
  // A directory that would be acceptable by itself, so the link case fails for being a link and
  // not for where it points.
  const std::string elsewhere = tmp / "elsewhere";
  ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0700));
  const Case kCases[] = {
      {"a link", [&](const std::string& p) { ASSERT_EQ(0, symlink(elsewhere.c_str(), p.c_str())); }, "is a symbolic link"},
      {"a file", [](const std::string& p) { WriteHostFile(p, ""); }, "is not a directory"},
      {"open to all", [](const std::string& p) { ASSERT_EQ(0, mkdir(p.c_str(), 0700)); ASSERT_EQ(0, chmod(p.c_str(), 0777)); },
       "is open to other users (it must be 0700)"},
      {"another user's", [](const std::string& p) {
         ASSERT_EQ(0, mkdir(p.c_str(), 0700));
         if (geteuid() == 0) {
           ASSERT_EQ(0, chown(p.c_str(), 65534, 65534));
         }
       }, geteuid() == 0 ? "belongs to another user" : nullptr},
  };
  // Numbers the pairs of places, first0 with second0 and so on, so no case meets what an earlier
  // one planted.
  int n = 0;
  for (const auto& c : kCases) {
    if (!c.said) continue;  // only root can give a folder away
    const std::string first = tmp / ("first" + std::to_string(n)), second = tmp / ("second" + std::to_string(n));
    ++n;
    c.plant(first);
    log.clear();
    {
      AttachServer server(clock, Hooks());
      ASSERT_TRUE(server.Listen({first, second}, 3)) << c.what;
      EXPECT_EQ(second + "/node3", server.Path()) << c.what;
      ASSERT_EQ(2u, log.size()) << c.what;
      EXPECT_EQ("console socket: " + first + " " + c.said + "; trying " + second, log[0]) << c.what;
      EXPECT_EQ("console socket: node 3 listens in " + second, log[1]) << c.what;
      Peer peer(server.Path());
      EXPECT_GE(peer.fd, 0) << c.what;
    }
    struct stat st;
    // lstat() does not follow links, so in the link case this looks at the link and not at its
    // target.
    EXPECT_EQ(0, lstat(first.c_str(), &st)) << c.what << ": left as it was";
  }

  // The last place taken too: no console, said once.
  const std::string file = tmp / "file";
  WriteHostFile(file, "");
  log.clear();
  AttachServer server(clock, Hooks());
  // With the same bad place given twice, the first log line says it tries the next and the second
  // says there is no console.
  EXPECT_FALSE(server.Listen({file, file}, 3));
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("console socket: " + file + " is not a directory; no console can attach to node 3", log[1]);
}

TEST_F(AttachServerTest, AnythingButTheProtocolIsClosedAndLogged) {
  AttachServer server(clock, Hooks());
  ASSERT_TRUE(server.Listen(dir, 3));
  // Any open descriptor will do here, since these packets have to be turned down before the attach
  // hook could look at it.
  int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  struct Case {
    const char* name;
    std::string packet;
    int fds;
  };
  const Case kCases[] = {
      {"junk", "GET / HTTP/1.0\r\n\r\n", 0},
      {"attach without a terminal", EncodeRequest({ConsoleRequest::kAttach, "xterm"}), 0},
      {"query with a descriptor", EncodeRequest({ConsoleRequest::kQuery, {}}), 1},
      {"attach with two descriptors", EncodeRequest({ConsoleRequest::kAttach, "xterm"}), 2},
      {"an oversized packet", "FVC1 QUERY" + std::string(2000, ' '), 0},
  };
  for (const auto& c : kCases) {
    size_t logged = log.size();
    Peer peer(server.Path());
    // Makes c.fds copies of the one descriptor; a count of 0 gives an empty list and so a packet
    // without control data.
    peer.Send(c.packet, std::vector<int>(static_cast<size_t>(c.fds), devnull));
    server.Service();
    EXPECT_EQ("", peer.Read()) << c.name << ": closed without an answer";
    ASSERT_EQ(logged + 1, log.size()) << c.name;
    EXPECT_NE(std::string::npos, log.back().find("not the console protocol")) << c.name;
  }
  EXPECT_TRUE(attaches.empty());
  close(devnull);
  // The server goes on serving.
  Peer peer(server.Path());
  peer.Send(EncodeRequest({ConsoleRequest::kQuery, {}}));
  server.Service();
  EXPECT_EQ(Reply({ConsoleReply::kInfo, 3, 57, "JANE DOE"}), peer.Read());
}

TEST_F(AttachServerTest, OneConsoleAtATimeUntilItsSideGoes) {
  AttachServer server(clock, Hooks());
  ASSERT_TRUE(server.Listen(dir, 3));
  // A pseudo-terminal gives a real terminal descriptor to pass. The server receives a duplicate of
  // slave, so the same one can be sent again for the second and third attach.
  int master, slave;
  ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));

  // Held by pointer so that the reset() further down can hang up in the middle of the test.
  auto first = std::make_unique<Peer>(server.Path());
  first->Send(EncodeRequest({ConsoleRequest::kAttach, "xterm-256color"}), {slave});
  server.Service();
  EXPECT_EQ(Reply({ConsoleReply::kOk, 0, 0, {}}), first->Read());
  EXPECT_TRUE(server.Attached());
  ASSERT_EQ(std::vector<std::string>{"xterm-256color"}, attaches);
  EXPECT_GE(terminal, 0);

  Peer second(server.Path());
  second.Send(EncodeRequest({ConsoleRequest::kAttach, "vt100"}), {slave});
  server.Service();
  EXPECT_EQ(Reply({ConsoleReply::kNo, 0, 0, "node 3 has a console attached already"}), second.Read());
  EXPECT_EQ(1u, attaches.size()) << "the second terminal never reaches the console";
  EXPECT_EQ(0, detaches);

  first.reset();  // the attaching side is gone
  server.Service();
  EXPECT_EQ(1, detaches);
  EXPECT_FALSE(server.Attached());

  // The console is free again, so this refusal comes from the hook, and its text must reach the
  // peer unchanged.
  refusal = "this node has a console of its own";
  Peer third(server.Path());
  third.Send(EncodeRequest({ConsoleRequest::kAttach, "vt100"}), {slave});
  server.Service();
  EXPECT_EQ(Reply({ConsoleReply::kNo, 0, 0, refusal}), third.Read());
  EXPECT_FALSE(server.Attached());
  close(master);
  close(slave);
}

TEST_F(AttachServerTest, EndingTheConsoleTellsTheAttachedSideWhy) {
  int master, slave;
  ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
  Peer* peer;
  // Declared outside the server's scope so that the peer is still connected when the destructor
  // says goodbye.
  std::unique_ptr<Peer> owner;
  {
    AttachServer server(clock, Hooks());
    ASSERT_TRUE(server.Listen(dir, 3));
    owner = std::make_unique<Peer>(server.Path());
    peer = owner.get();
    peer->Send(EncodeRequest({ConsoleRequest::kAttach, "xterm"}), {slave});
    server.Service();
    EXPECT_EQ(Reply({ConsoleReply::kOk, 0, 0, {}}), peer->Read());
    server.EndAttached("detached");
    EXPECT_EQ(Reply({ConsoleReply::kBye, 0, 0, "detached"}), peer->Read());
    EXPECT_EQ("", peer->Read());

    // Attaching again works only if EndAttached() has freed the one console place.
    owner = std::make_unique<Peer>(server.Path());
    peer = owner.get();
    peer->Send(EncodeRequest({ConsoleRequest::kAttach, "xterm"}), {slave});
    server.Service();
    EXPECT_EQ(Reply({ConsoleReply::kOk, 0, 0, {}}), peer->Read());
  }  // the session ends with the console attached
  // A packet already queued stays readable after the sender has closed, so the farewell can be
  // read once the server is gone.
  EXPECT_EQ(Reply({ConsoleReply::kBye, 0, 0, "the session has ended"}), peer->Read());
  close(master);
  close(slave);
}

}  // namespace
}  // namespace folvane
