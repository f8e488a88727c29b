// The console socket's packets, as both ends send and take them: one
// message a packet on a Unix seqpacket socket, a descriptor passed along
// with it, and who is at the other end.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvane {

// The address of the socket at path; false when the path is too long for one.
bool SocketAddress(const std::string& path, sockaddr_un& addr);

// Sends packet as one message, with pass_fd along when it is not -1; wait:
// block while the socket is full. True when all of it went.
bool SendPacket(int sock, std::string_view packet, int pass_fd = -1, bool wait = true);

struct ReceivedPacket {
  ssize_t size = -1;  // the bytes in the buffer; 0: the other end has gone; -1: see error
  int error = 0;      // errno for size -1 (EAGAIN: nothing there yet)
  bool cut = false;   // the message or its descriptors did not fit
};
// Takes one message into buf; the descriptors passed with it go to *fds
// (close-on-exec), or are closed when fds is null. wait: block until one
// comes, or a signal ends the wait (error EINTR, for the caller to look at
// what the signal asked).
ReceivedPacket ReceivePacket(int sock, char* buf, size_t size, std::vector<int>* fds, bool wait);

// The user at the other end of a connected Unix socket.
std::optional<uid_t> PeerUid(int sock);

}  // namespace folvane
