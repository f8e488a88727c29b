/*
 * Listens on a node's socket and takes one console at a time from connection to detach, using
 * non-blocking sockets. Listen finds a usable directory and binds there; Accept queues connections
 * of the same user in pending_; ServePending reads one packet from each, then answers and closes
 * it or keeps it as attached_fd_. From then on ServeAttached treats any packet or hang-up as the
 * end. Service tries every connection, ServeReady just those the clock's last poll gives reason
 * to. Descriptors held in these members are watched by the clock, so they are closed through Drop.
 */
#include "platform/console/attach_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console/attach_protocol.h"
#include "platform/console/console_socket.h"
#include "platform/hot_path.h"

namespace folvane {
namespace {

std::string Reason(int err) { return std::strerror(err); }

// Someone listens on path (a door that is alive; a full backlog counts).
bool SomeoneListens(const sockaddr_un& addr) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int r;
  do r = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  while (r != 0 && errno == EINTR);
  // A socket file outlives its process, and connecting to such a leftover is refused. EAGAIN
  // instead means a listener exists whose queue is full.
  bool alive = r == 0 || errno == EAGAIN;
  close(fd);
  return alive;
}

}  // namespace

AttachServer::AttachServer(LinuxClock& clock, Hooks hooks) : clock_(clock), hooks_(std::move(hooks)) {}

AttachServer::~AttachServer() { Close(); }

std::string AttachServer::DirProblem(const std::string& dir) {
  // An existing directory is no error here; the checks below run on it just as on a new one.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "cannot create " + dir + ": " + Reason(errno);
  struct stat st;
  // lstat, so that a symbolic link is seen as a link and not as the directory it points to.
  if (lstat(dir.c_str(), &st) != 0) return "cannot use " + dir + ": " + Reason(errno);
  std::string problem = AttachDirProblem(st, geteuid());
  return problem.empty() ? problem : dir + " " + problem;
}

bool AttachServer::Listen(const std::string& dir, int node) { return Listen(std::vector<std::string>{dir}, node); }

bool AttachServer::Listen(const std::vector<std::string>& dirs, int node) {
  // A node that already listens stays where it is, whatever dirs says.
  if (listen_fd_ >= 0) return true;
  for (size_t i = 0; i < dirs.size(); ++i) {
    std::string problem = DirProblem(dirs[i]);
    if (problem.empty()) {
      if (i > 0) hooks_.log("console socket: node " + std::to_string(node) + " listens in " + dirs[i]);
      // Only a directory problem leads on to the next choice; when binding in a usable directory
      // fails, the search ends with that failure.
      return ListenIn(dirs[i], node);
    }
    if (i + 1 == dirs.size()) {
      hooks_.log("console socket: " + problem + "; no console can attach to node " + std::to_string(node));
      return false;
    }
    hooks_.log("console socket: " + problem + "; trying " + dirs[i + 1]);
  }
  // Reached only when dirs is empty.
  return false;
}

bool AttachServer::ListenIn(const std::string& dir, int node) {
  auto fail = [&](const std::string& what) {
    hooks_.log("console socket: " + what + "; no console can attach to node " + std::to_string(node));
    return false;
  };
  struct stat st;
  std::string path = dir + "/" + NodeSocketName(node);
  sockaddr_un addr;
  if (!SocketAddress(path, addr)) return fail(path + ": the path is too long for a socket");
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail("cannot make a socket: " + Reason(errno));
  // The socket file is created with mode 0600. The mask belongs to the whole process, so each way
  // out below has to restore it.
  mode_t old_mask = umask(0177);
  int r = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (r != 0 && errno == EADDRINUSE) {
    // A socket left by a door that was killed is replaced; a live one is not.
    struct stat old;
    if (lstat(path.c_str(), &old) == 0 && !S_ISSOCK(old.st_mode)) {
      umask(old_mask);
      close(fd);
      return fail(path + " is in the way (not a socket)");
    }
    // This must come before the unlink: removing a live door's file would leave it listening where
    // no client can find it.
    if (SomeoneListens(addr)) {
      umask(old_mask);
      close(fd);
      return fail("another door is listening on " + path);
    }
    // bind does not replace an existing file, so the leftover has to go first.
    unlink(path.c_str());
    r = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  }
  int bind_err = errno;
  umask(old_mask);
  if (r != 0 || listen(fd, kMaxPending) != 0 || stat(path.c_str(), &st) != 0) {
    // When bind succeeded, the failing call was listen or stat, and errno is still its own.
    int err = r != 0 ? bind_err : errno;
    close(fd);
    return fail("cannot listen on " + path + ": " + Reason(err));
  }
  // Set only on success, so listen_fd_ >= 0 implies that path_, dev_ and ino_ describe the socket
  // file made here. Close relies on this.
  node_ = node;
  path_ = path;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  listen_fd_ = fd;
  clock_.Watch(listen_fd_);
  return true;
}

// The result is ignored because each caller closes the connection right afterwards. The OK reply,
// whose failure matters, uses SendPacket directly.
void AttachServer::Send(int fd, const std::string& packet) { SendPacket(fd, packet, -1, /*wait=*/false); }

void AttachServer::Drop(int fd) {
  // Unwatched before closing, since the system may give the same number to the next descriptor
  // opened.
  clock_.Unwatch(fd);
  close(fd);
}

void AttachServer::Accept() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // These two concern a single attempt, so the loop goes on; any other error, including an
      // empty queue, ends it.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::optional<uid_t> uid = PeerUid(fd);
    // An empty optional equals no uid, so a peer whose uid cannot be read is refused too.
    if (uid != geteuid()) {
      hooks_.log("console socket: refused a connection from uid " + std::to_string(uid.value_or(0)));
      Send(fd, EncodeReply({ConsoleReply::kNo, 0, 0, "node " + std::to_string(node_) + " belongs to another user"}));
      // A plain close, as the clock does not watch this descriptor yet.
      close(fd);
      continue;
    }
    // The oldest waiting connection makes room, so clients that connect and stay silent cannot
    // keep new ones out.
    if (static_cast<int>(pending_.size()) >= kMaxPending) {
      Drop(pending_.front());
      pending_.erase(pending_.begin());
    }
    pending_.push_back(fd);
    clock_.Watch(fd);
  }
}

// True means no packet yet and the connection stays pending. False means it has left the queue,
// either closed or become attached_fd_.
bool AttachServer::ServePending(int fd) {
  // One byte over the limit, so that a packet of 513 bytes reaches ParseRequest at its excess size
  // and is refused.
  char buf[kMaxConsolePacket + 1];
  std::vector<int> fds;
  ReceivedPacket got = ReceivePacket(fd, buf, sizeof buf, &fds, /*wait=*/false);
  if (got.size < 0 && (got.error == EAGAIN || got.error == EWOULDBLOCK)) return true;
  const ssize_t n = got.size;
  // Descriptors that came with a packet are open in this process, so every refusal before the
  // attach hook has to close them.
  auto close_fds = [&] {
    for (int f : fds) close(f);
    fds.clear();
  };
  if (n <= 0 && fds.empty()) {  // gone without a word (a door checking for a live socket)
    Drop(fd);
    return false;
  }
  std::optional<ConsoleRequest> request;
  if (n > 0 && !got.cut)
    request = ParseRequest(std::string_view(buf, static_cast<size_t>(n)));
  // An attach carries exactly one descriptor, the terminal; a query carries none.
  bool fits = request && fds.size() == (request->kind == ConsoleRequest::kAttach ? 1u : 0u);
  if (!fits) {
    hooks_.log("console socket: a message that is not the console protocol; connection closed");
    close_fds();
    Drop(fd);
    return false;
  }
  // Handled before the check for an attached console, so a busy node still answers queries.
  if (request->kind == ConsoleRequest::kQuery) {
    NodeInfo info = hooks_.info();
    Send(fd, EncodeReply({ConsoleReply::kInfo, info.node, info.minutes_left, info.name}));
    Drop(fd);
    return false;
  }
  if (attached_fd_ >= 0) {
    close_fds();
    Send(fd, EncodeReply({ConsoleReply::kNo, 0, 0, "node " + std::to_string(node_) + " has a console attached already"}));
    Drop(fd);
    return false;
  }
  std::string refused = hooks_.attach(fds[0], request->term);
  // Cleared without closing: from the call on, the descriptor is the hook's, even when it refuses.
  fds.clear();
  if (!refused.empty()) {
    Send(fd, EncodeReply({ConsoleReply::kNo, 0, 0, refused}));
    Drop(fd);
    return false;
  }
  // The hook has already taken the terminal, so an OK that cannot be sent is undone with detach.
  if (!SendPacket(fd, EncodeReply({ConsoleReply::kOk, 0, 0, {}}), -1, /*wait=*/false)) {  // the attaching side gave up
    hooks_.detach();
    Drop(fd);
    return false;
  }
  hooks_.log("console attached (TERM=" + request->term + ")");
  attached_fd_ = fd;
  return false;
}

void AttachServer::ServeAttached() {
  char buf[kMaxConsolePacket + 1];
  ReceivedPacket got = ReceivePacket(attached_fd_, buf, sizeof buf, nullptr, /*wait=*/false);
  if (got.size < 0 && (got.error == EAGAIN || got.error == EWOULDBLOCK)) return;
  const ssize_t n = got.size;
  // The attaching side says nothing more: anything it sends, or its going, ends the console.
  if (n > 0) hooks_.log("console socket: a message that is not the console protocol; connection closed");
  // The terminal is released before EndAttached sends BYE, which tells the other side that it has
  // it back.
  hooks_.detach();
  EndAttached(n > 0 ? "the console protocol was broken" : "detached");
}

void AttachServer::Service() {
  if (listen_fd_ < 0) return;
  Accept();
  // Survivors are gathered separately, so pending_ is not altered while it is being walked.
  std::vector<int> still;
  for (int fd : pending_)
    if (ServePending(fd)) still.push_back(fd);
  pending_ = std::move(still);
  if (attached_fd_ >= 0) ServeAttached();
}

FOLVANE_HOT void AttachServer::ServeReady() {
  // Each poll's events are acted on once; without a new poll there is nothing to do.
  if (listen_fd_ < 0 || clock_.Polls() == polls_seen_) return;
  polls_seen_ = clock_.Polls();
  // Counted before Accept adds connections that the last poll knew nothing about.
  const size_t known = pending_.size();
  if (clock_.LastEvents(listen_fd_) != 0) Accept();
  if (!pending_.empty()) ServePendingReady(known);
  // A console attached a moment ago may still show the event of its own ATTACH packet;
  // ServeAttached then finds nothing to read and returns.
  if (attached_fd_ >= 0 && clock_.LastEvents(attached_fd_) != 0) ServeAttached();
}

void AttachServer::ServePendingReady(size_t known) {
  std::vector<int> still;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const int fd = pending_[i];
    // From index known on, no events can have been recorded, so those connections are tried at
    // once; their request may already be there.
    if (i < known && clock_.LastEvents(fd) == 0) still.push_back(fd);
    else if (ServePending(fd)) still.push_back(fd);
  }
  pending_ = std::move(still);
}

void AttachServer::EndAttached(const std::string& why) {
  // Lets Close call this whether or not a console is attached. The detach hook is not called from
  // here.
  if (attached_fd_ < 0) return;
  Send(attached_fd_, EncodeReply({ConsoleReply::kBye, 0, 0, why}));
  Drop(attached_fd_);
  attached_fd_ = -1;
  hooks_.log("console detached: " + why);
}

void AttachServer::Close() {
  EndAttached("the session has ended");
  for (int fd : pending_) Drop(fd);
  pending_.clear();
  if (listen_fd_ < 0) return;
  Drop(listen_fd_);
  listen_fd_ = -1;
  struct stat st;
  // Removed only if it is still the file bound by ListenIn; another door may have put its own
  // socket at this path since.
  if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) unlink(path_.c_str());
}

}  // namespace folvane
