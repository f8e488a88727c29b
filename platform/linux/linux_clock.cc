#include "platform/linux/linux_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace folvane {

DateTime LinuxClock::Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  tm local;
  localtime_r(&secs, &local);
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = std::min(local.tm_sec, 59) + ts.tv_nsec / 1e9;
  return t;
}

double LinuxClock::Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

void LinuxClock::Watch(int fd) {
  if (fd >= 0 && std::find(fds_.begin(), fds_.end(), fd) == fds_.end()) fds_.push_back(fd);
}

void LinuxClock::Unwatch(int fd) { fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end()); }

void LinuxClock::BeforeWait() {
  for (auto& e : extra_) e.second();
  if (before_wait_) before_wait_();
}

void LinuxClock::WaitUntil(double deadline) {
  BeforeWait();
  if (wake_) {
    wake_ = false;
    return;
  }
  double left = deadline - Monotonic();
  if (left <= 0) return;
  int timeout = std::isinf(left) || left > 86400 ? 86400 * 1000 : static_cast<int>(std::ceil(left * 1000));
  std::vector<pollfd> p;
  for (int fd : fds_) p.push_back(pollfd{fd, POLLIN, 0});
  ++wakeups_;
  poll(p.data(), p.size(), timeout);  // EINTR (a signal) just ends the wait early
}

void LinuxClock::Sleep(double seconds) {
  if (seconds <= 0) return;
  BeforeWait();
  double end = Monotonic() + seconds;
  for (double left = seconds; left > 0; left = end - Monotonic()) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(left);
    ts.tv_nsec = static_cast<long>((left - ts.tv_sec) * 1e9);
    nanosleep(&ts, nullptr);
  }
}

}  // namespace folvane
