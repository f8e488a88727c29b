// The real clock: local time, a steady clock, and waits in poll() on the
// descriptors that can bring input (keyboard, line, signal pipe). What that
// poll() said of each descriptor is kept, so their readers need not ask again.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace folvane {

class LinuxClock : public Clock {
 public:
  DateTime Now() override;
  double Monotonic() override;
  // By the coarse steady clock, which trails Monotonic() by at most a tick of
  // the kernel's timer.
  bool SurelyBefore(double t) override;
  void WaitUntil(double deadline) override;
  void Sleep(double seconds) override;

  // Descriptors whose readiness ends a wait early.
  void Watch(int fd);
  void Unwatch(int fd);
  // Runs before every blocking wait or sleep (the console mirror draws
  // there); returns when it wants to run again (a frame held back), or +inf.
  // A wait or sleep wakes at that time to run it, then goes on waiting.
  void SetBeforeWait(std::function<double()> f) { before_wait_ = std::move(f); }
  // More work to do before every wait, run ahead of that hook (a line
  // flushes what it holds); the id removes it again.
  int AddBeforeWait(std::function<void()> f) {
    extra_.push_back({++last_id_, std::move(f)});
    return last_id_;
  }
  void RemoveBeforeWait(int id) { std::erase_if(extra_, [id](const auto& e) { return e.first == id; }); }
  // Makes the next WaitUntil return at once: something was noticed outside
  // poll() (a line found hung up while sending) that the caller must see.
  void Wake() { wake_ = true; }
  // Wake-ups of WaitUntil so far.
  long Wakeups() const { return wakeups_; }

  // The waits' poll() calls so far, when the last one returned, and what it
  // reported for a watched descriptor (0: nothing, or not among those polled).
  uint64_t Polls() const { return polls_; }
  double LastPollTime() const { return last_poll_time_; }
  short LastEvents(int fd) const;

 private:
  double BeforeWait();

  std::vector<int> fds_;
  std::vector<pollfd> polled_;  // the last poll's set, with its results
  std::function<double()> before_wait_;
  std::vector<std::pair<int, std::function<void()>>> extra_;
  int last_id_ = 0;
  bool wake_ = false;
  long wakeups_ = 0;
  uint64_t polls_ = 0;
  double last_poll_time_ = -std::numeric_limits<double>::infinity();
  // The local minute Now() last converted, and its first second.
  DateTime minute_;
  long long minute_start_ = -1000;
};

}  // namespace folvane
