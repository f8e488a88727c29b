// The real clock: local time, a steady clock, and waits in poll() on the
// descriptors that can bring input (keyboard, line, signal pipe).
#pragma once

#include <functional>
#include <vector>

#include "platform/clock.h"

namespace folvane {

class LinuxClock : public Clock {
 public:
  DateTime Now() override;
  double Monotonic() override;
  void WaitUntil(double deadline) override;
  void Sleep(double seconds) override;

  // Descriptors whose readiness ends a wait early.
  void Watch(int fd);
  void Unwatch(int fd);
  // Runs before every blocking wait or sleep (the console mirror draws there).
  void SetBeforeWait(std::function<void()> f) { before_wait_ = std::move(f); }
  // Wake-ups of WaitUntil so far (for the benchmarks).
  long Wakeups() const { return wakeups_; }

 private:
  std::vector<int> fds_;
  std::function<void()> before_wait_;
  long wakeups_ = 0;
};

}  // namespace folvane
