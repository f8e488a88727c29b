// Virtual time for tests: WaitUntil jumps to the next scripted input or the
// deadline, so a 300-second time-out costs nothing. Pauses are logged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace folvane {

class FakeClock : public Clock {
 public:
  // Starts at the given local date and time (default 2026-12-22 10:00:00).
  explicit FakeClock(DateTime start = DateTime{2026, 12, 22, 10, 0, 0});

  DateTime Now() override;
  double Monotonic() override { return now_; }
  // Says "not yet sure" from `margin` before t on, as a coarse clock does.
  bool SurelyBefore(double t) override { return now_ + sure_margin_ < t; }
  void SetSureMargin(double margin) { sure_margin_ = margin; }
  void WaitUntil(double deadline) override;
  void Sleep(double seconds) override;
  void PauseSeconds(int n) override;

  // A scripted source: returns the monotonic time of its next arrival (or a
  // huge value when none). WaitUntil stops there.
  void AddSource(std::function<double()> next_arrival) { sources_.push_back(std::move(next_arrival)); }
  // Runs before every wait, sleep and pause (the fake line writes what it gathered).
  void AddBeforeWait(std::function<void()> f) { before_wait_.push_back(std::move(f)); }
  void Advance(double seconds) { now_ += seconds; }
  // Where "pause n" lines go (shared with the fake port), or nullptr.
  void SetLog(std::vector<std::string>* log) { log_ = log; }
  int Waits() const { return waits_; }

 private:
  void BeforeWait() {
    for (auto& f : before_wait_) f();
  }

  DateTime start_;
  double now_ = 0;
  double sure_margin_ = 0;
  std::vector<std::function<double()>> sources_;
  std::vector<std::function<void()>> before_wait_;
  std::vector<std::string>* log_ = nullptr;
  int waits_ = 0;
};

}  // namespace folvane
