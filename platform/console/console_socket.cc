/*
 * Carries one message per call over a connected socket, with an optional descriptor travelling
 * beside the bytes as SCM_RIGHTS ancillary data. The functions share no state: SendPacket builds
 * the control block that ReceivePacket walks, and each failure comes back in the result.
 * SocketAddress and PeerUid serve the connection itself, giving its address and the user behind
 * it.
 */
#include "platform/console/console_socket.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace folvane {
namespace {

constexpr int kMaxPassedFds = 4;

}  // namespace

bool SocketAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  // The terminating null needs a byte too: a 108-byte sun_path takes 107 characters at most.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool SendPacket(int sock, std::string_view packet, int pass_fd, bool wait) {
  iovec iov{const_cast<char*>(packet.data()), packet.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  if (pass_fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pass_fd, sizeof pass_fd);
  }
  ssize_t n;
  // MSG_NOSIGNAL turns a vanished peer into a false return instead of a SIGPIPE that would end the
  // process.
  do n = sendmsg(sock, &msg, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(packet.size());
}

ReceivedPacket ReceivePacket(int sock, char* buf, size_t size, std::vector<int>* fds, bool wait) {
  iovec iov{buf, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ReceivedPacket got;
  do got.size = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  while (got.size < 0 && errno == EINTR && !wait);
  if (got.size < 0) {
    got.error = errno;
    return got;
  }
  // Descriptors that did arrive are still handed over when cut is set, so the caller must close
  // them even if it rejects the packet.
  got.cut = (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The header is subtracted first: with a 16-byte header, cmsg_len 20 leaves 4 bytes, one
    // descriptor.
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int passed;
      std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
      if (fds) fds->push_back(passed);
      else close(passed);
    }
  }
  return got;
}

std::optional<uid_t> PeerUid(int sock) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  return cred.uid;
}

}  // namespace folvane
