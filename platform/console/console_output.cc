#include "platform/console/console_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/hot_path.h"

namespace folvane {
namespace {

// The terminal a descriptor reaches: for /dev/tty, the one it stood for
// where it was opened (0: not known).
unsigned RealDevice(int fd) {
  unsigned dev = 0;
  return ioctl(fd, TIOCGDEV, &dev) == 0 ? dev : 0;
}

// The same terminal opened again, so O_NONBLOCK stays off the description
// the caller and its parent share; -1 when it cannot be. Opened again,
// /dev/tty would be this process's own terminal: the device must match.
int ReopenNonBlocking(int fd) {
  struct stat was;
  const unsigned device = RealDevice(fd);
  if (fstat(fd, &was) != 0 || !S_ISCHR(was.st_mode) || device == 0) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own;
  do own = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (own < 0 && errno == EINTR);
  if (own < 0) return -1;
  if (RealDevice(own) != device) {
    close(own);
    return -1;
  }
  return own;
}

FOLVANE_HOT double MonotonicNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

}  // namespace

ConsoleOutput::ConsoleOutput(int fd, double stall_seconds) : stall_seconds_(stall_seconds) {
  fd_ = ReopenNonBlocking(fd);
  own_fd_ = fd_ >= 0;
  if (own_fd_) return;
  fd_ = fd;
  old_flags_ = fcntl(fd, F_GETFL);
  if (old_flags_ >= 0 && !(old_flags_ & O_NONBLOCK)) fcntl(fd, F_SETFL, old_flags_ | O_NONBLOCK);
}

ConsoleOutput::~ConsoleOutput() {
  if (own_fd_) close(fd_);
  else if (old_flags_ >= 0 && !(old_flags_ & O_NONBLOCK)) fcntl(fd_, F_SETFL, old_flags_);
}

FOLVANE_HOT void ConsoleOutput::Write(std::string_view data) {
  if (given_up_ || data.empty()) return;
  if (pending_.size() + data.size() > kMaxPending) {
    given_up_ = true;
    pending_.clear();
    return;
  }
  if (!pending_.empty()) {
    pending_ += data;
    Flush();
    return;
  }
  // Nothing waits: straight from data, and only what the terminal leaves is
  // queued; its wait begins now.
  const size_t done = WriteSome(data);
  if (given_up_ || done == data.size()) return;
  pending_.assign(data.substr(done));
  waiting_since_ = MonotonicNow();
}

FOLVANE_HOT size_t ConsoleOutput::WriteSome(std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd_, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      given_up_ = true;  // gone (EIO, hung up): nobody will see it
      pending_.clear();
      break;
    }
  }
  // The time of progress matters only while something is left to wait.
  if (done > 0 && done < data.size()) waiting_since_ = MonotonicNow();
  return done;
}

FOLVANE_HOT void ConsoleOutput::Flush() {
  if (pending_.empty() || given_up_) return;
  const size_t done = WriteSome(pending_);
  if (!given_up_) pending_.erase(0, done);
}

void ConsoleOutput::Drain(double seconds) {
  const double end = MonotonicNow() + seconds;
  for (double now = MonotonicNow(); Pending() && !given_up_; now = MonotonicNow()) {
    Flush();
    if (!Pending() || now >= end) return;
    pollfd p{fd_, POLLOUT, 0};
    int ms = static_cast<int>((end - now) * 1000) + 1;
    if (poll(&p, 1, ms) < 0 && errno != EINTR) return;
  }
}

FOLVANE_HOT bool ConsoleOutput::Stalled() const {
  return given_up_ || (Pending() && MonotonicNow() - waiting_since_ >= stall_seconds_);
}

}  // namespace folvane
