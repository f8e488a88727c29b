#include "platform/linux/linux_clock.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/hot_path.h"

namespace folvane {
namespace {

constexpr double kLongestPoll = 86400;
// How far the coarse clock may trail the steady one: its resolution is a
// kernel timer tick (1 to 10 ms); this leaves room for a tick or two missed.
constexpr double kCoarseSlack = 0.05;

double Seconds(const timespec& ts) { return ts.tv_sec + ts.tv_nsec / 1e9; }

int TimeoutMs(double seconds) {
  if (seconds <= 0) return 0;
  if (std::isinf(seconds) || seconds > kLongestPoll) return static_cast<int>(kLongestPoll * 1000);
  return static_cast<int>(std::ceil(seconds * 1000));
}

}  // namespace

FOLVANE_HOT DateTime LinuxClock::Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // The local date and time change only with the minute (zone offsets and
  // their changes are whole minutes), so one conversion serves a minute.
  if (ts.tv_sec < minute_start_ || ts.tv_sec >= minute_start_ + 60) {
    time_t secs = ts.tv_sec;
    tm local;
    localtime_r(&secs, &local);
    const int sec = std::min(local.tm_sec, 59);
    minute_start_ = ts.tv_sec - sec;
    minute_ = DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, 0};
  }
  DateTime t = minute_;
  t.second = static_cast<double>(ts.tv_sec - minute_start_) + ts.tv_nsec / 1e9;
  return t;
}

FOLVANE_HOT double LinuxClock::Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Seconds(ts);
}

FOLVANE_HOT bool LinuxClock::SurelyBefore(double t) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return Seconds(ts) + kCoarseSlack < t || Monotonic() < t;
}

void LinuxClock::Watch(int fd) {
  if (fd >= 0 && std::find(fds_.begin(), fds_.end(), fd) == fds_.end()) fds_.push_back(fd);
}

void LinuxClock::Unwatch(int fd) {
  fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
  std::erase_if(polled_, [fd](const pollfd& p) { return p.fd == fd; });
}

FOLVANE_HOT short LinuxClock::LastEvents(int fd) const {
  for (const pollfd& p : polled_)
    if (p.fd == fd) return p.revents;
  return 0;
}

FOLVANE_HOT double LinuxClock::BeforeWait() {
  for (auto& e : extra_) e.second();
  return before_wait_ ? before_wait_() : std::numeric_limits<double>::infinity();
}

FOLVANE_HOT void LinuxClock::WaitUntil(double deadline) {
  for (;;) {
    const double again = BeforeWait();
    if (wake_) {
      wake_ = false;
      return;
    }
    const double now = Monotonic();
    if (deadline - now <= 0) return;
    const bool for_hook = again < deadline;
    polled_.clear();
    for (int fd : fds_) polled_.push_back(pollfd{fd, POLLIN | POLLRDHUP, 0});
    ++wakeups_;
    ++polls_;
    const int n = poll(polled_.data(), polled_.size(), TimeoutMs((for_hook ? again : deadline) - now));
    last_poll_time_ = Monotonic();
    // Input, a hang-up or a signal (EINTR) ends the wait; so does its deadline.
    if (n != 0 || !for_hook) return;
  }
}

void LinuxClock::Sleep(double seconds) {
  if (seconds <= 0) return;
  const double end = Monotonic() + seconds;
  for (double again = BeforeWait();; again = BeforeWait()) {
    const double until = std::min(end, again);
    for (double left = until - Monotonic(); left > 0; left = until - Monotonic()) {
      timespec ts;
      ts.tv_sec = static_cast<time_t>(left);
      ts.tv_nsec = static_cast<long>((left - ts.tv_sec) * 1e9);
      nanosleep(&ts, nullptr);
    }
    if (until >= end) return;
  }
}

}  // namespace folvane
