/*
 * Loops over write, dropping from the view what each call accepted, until nothing is left or an
 * error ends it.
 */
#include "platform/linux/terminal_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace folvane {

void WriteToTerminal(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Waits without a time limit until the descriptor is writable or reports an error.
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      return;
    }
  }
}

}  // namespace folvane
