// Time of day, date, and the one way the door waits. WaitUntil blocks until the
// deadline or until a key or a received byte arrives, so nothing ever spins.
#pragma once

#include <cstdint>

namespace folvane {

struct DateTime {
  int year = 0, month = 0, day = 0;  // 1-based month and day
  int hour = 0, minute = 0;
  double second = 0;  // with fractions
  int MinuteOfDay() const { return hour * 60 + minute; }
  double SecondsSinceMidnight() const { return hour * 3600.0 + minute * 60.0 + second; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local wall-clock date and time.
  virtual DateTime Now() = 0;
  // Seconds on a steady clock; all deadlines are on this scale.
  virtual double Monotonic() = 0;
  // True when Monotonic() is still short of t; false may come a little early.
  // For a check made often against a far deadline: cheaper than Monotonic().
  virtual bool SurelyBefore(double t) { return Monotonic() < t; }
  // Blocks until Monotonic() >= deadline or input (a key, a received byte, a
  // hang-up) may be there. May return early; callers re-check.
  virtual void WaitUntil(double deadline) = 0;
  // A plain wait: returns after the time, whatever arrives meanwhile.
  virtual void Sleep(double seconds) = 0;
  // n units of 18 PC timer ticks (18.2 a second); 0 or less returns at once.
  virtual void PauseSeconds(int n) {
    if (n > 0) Sleep(PauseUnitSeconds(n));
  }
  // How long n of those units last.
  static constexpr double PauseUnitSeconds(int n) { return n * 18 / 18.2; }
};

}  // namespace folvane
