/*
 * Keeps virtual time as seconds in now_ since the start date and moves it on without really
 * waiting. Now turns the start date into a day number and back, so midnights, month ends and leap
 * years carry over. The waiting methods run the before-wait hooks first, because a hook may add
 * input that shortens the wait.
 */
#include "platform/fakes/fake_clock.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace folvane {
namespace {

// Days since 1970-01-01 for a civil date, and back.
long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 becomes day 306 of
  // 1969, and the sum 719468 - 719468 gives 0.
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

FakeClock::FakeClock(DateTime start) : start_(start) {}

DateTime FakeClock::Now() {
  double total = start_.SecondsSinceMidnight() + now_;
  // A total of 90000 s gives one day and 3600 s left, so 01:00 on the next date.
  long days = static_cast<long>(std::floor(total / 86400.0));
  double sod = total - days * 86400.0;
  DateTime t;
  CivilFromDays(DaysFromCivil(start_.year, start_.month, start_.day) + days, t.year, t.month, t.day);
  int whole = static_cast<int>(std::floor(sod));
  t.hour = whole / 3600;
  t.minute = whole / 60 % 60;
  t.second = sod - t.hour * 3600.0 - t.minute * 60.0;
  return t;
}

void FakeClock::WaitUntil(double deadline) {
  BeforeWait();
  ++waits_;
  double next = deadline;
  for (auto& s : sources_) next = std::min(next, s());
  // A wait that nothing would end within seven days throws, so a test fails instead of jumping
  // ahead without limit.
  if (next == std::numeric_limits<double>::infinity() || next > now_ + 7 * 86400.0)
    throw std::runtime_error("FakeClock: waiting with no input and no deadline");
  // A deadline or arrival already past leaves the time alone; a wait never turns the clock back.
  if (next > now_) now_ = next;
}

void FakeClock::Sleep(double seconds) {
  BeforeWait();
  if (seconds > 0) now_ += seconds;
}

void FakeClock::PauseSeconds(int n) {
  BeforeWait();
  if (log_) log_->push_back("pause " + std::to_string(n));
  if (n > 0) now_ += PauseUnitSeconds(n);
}

}  // namespace folvane
