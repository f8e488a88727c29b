#include "platform/console/linux_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace folvane {

LinuxKeyboard::LinuxKeyboard(int fd, LinuxClock* clock) : fd_(fd), clock_(clock) {
  if (clock_) clock_->Watch(fd_);
}

LinuxKeyboard::~LinuxKeyboard() {
  if (clock_ && !at_end_) clock_->Unwatch(fd_);
  RestoreModes();
}

bool LinuxKeyboard::MakeRaw() {
  termios t;
  if (tcgetattr(fd_, &t) != 0) return false;
  if (!have_modes_) {
    saved_ = t;
    have_modes_ = true;
  }
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  while (tcsetattr(fd_, TCSANOW, &t) != 0) {
    if (errno != EINTR) return false;
  }
  raw_ = true;
  return true;
}

void LinuxKeyboard::RestoreModes() {
  if (!have_modes_ || !raw_) return;
  while (tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
  raw_ = false;
}

bool LinuxKeyboard::ReadSome(int wait_ms) {
  if (at_end_) return false;
  pollfd p{fd_, POLLIN, 0};
  int n;
  do n = poll(&p, 1, wait_ms);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  bool gone = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (p.revents & POLLIN) {
    char buf[256];
    ssize_t got;
    do got = read(fd_, buf, sizeof buf);
    while (got < 0 && errno == EINTR);
    if (got > 0) {
      if (static_cast<size_t>(got) == sizeof buf) ready_ = true;  // more may wait
      std::vector<Key> out;
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(got)), out);
      keys_.insert(keys_.end(), out.begin(), out.end());
      return true;
    }
    gone = !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }
  if (gone) {
    // End of file, a hang-up or an error: the console has gone for good, so
    // stop watching it rather than wake on it forever.
    at_end_ = true;
    if (clock_) clock_->Unwatch(fd_);
  }
  return false;
}

bool LinuxKeyboard::WorthALook() {
  if (!clock_ || at_end_) return true;
  if (clock_->Polls() != polls_seen_) {
    // The wait that just ended looked at the descriptor: its answer holds.
    polls_seen_ = clock_->Polls();
    last_look_ = clock_->LastPollTime();
    if (clock_->LastEvents(fd_) != 0) ready_ = true;
  }
  const double now = clock_->Monotonic();
  if (!ready_ && now - last_look_ < kLookSeconds) return false;
  ready_ = false;
  last_look_ = now;
  return true;
}

std::optional<Key> LinuxKeyboard::NextKey() {
  if (keys_.empty() && WorthALook()) {
    ReadSome(0);
    // A sequence cut short: its rest follows within moments, or the ESC was a key.
    for (int tries = 0; tries < 8 && decoder_.Pending() && keys_.empty() && ReadSome(kEscWaitMs); ++tries) {
    }
    if (decoder_.Pending() && keys_.empty()) {
      std::vector<Key> out;
      decoder_.Flush(out);
      keys_.insert(keys_.end(), out.begin(), out.end());
    }
  }
  if (keys_.empty()) return std::nullopt;
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

}  // namespace folvane
