// The real clock: local time, a steady clock, and waits in poll() on the
// descriptors that can bring input (keyboard, line, signal pipe).
#pragma once

#include <functional>
#include <utility>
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
  // Wake-ups of WaitUntil so far (for the benchmarks).
  long Wakeups() const { return wakeups_; }

 private:
  std::vector<int> fds_;
  void BeforeWait();
  std::function<void()> before_wait_;
  std::vector<std::pair<int, std::function<void()>>> extra_;
  int last_id_ = 0;
  bool wake_ = false;
  long wakeups_ = 0;
};

}  // namespace folvane
