/*
 * Moves a clock by hand, by scripted arrivals and by pauses, then checks where virtual time ends
 * up.
 */
#include "platform/fakes/fake_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace folvane {
namespace {

TEST(FakeClock, WallClockFollowsVirtualTimeAcrossMidnight) {
  FakeClock clock(DateTime{2026, 12, 31, 23, 59, 30});
  EXPECT_EQ(23 * 60 + 59, clock.Now().MinuteOfDay());
  clock.Advance(45.5);
  DateTime t = clock.Now();
  EXPECT_EQ(2027, t.year);
  EXPECT_EQ(1, t.month);
  EXPECT_EQ(1, t.day);
  EXPECT_EQ(0, t.hour);
  EXPECT_EQ(0, t.minute);
  EXPECT_DOUBLE_EQ(15.5, t.second);
  EXPECT_DOUBLE_EQ(45.5, clock.Monotonic());
}

TEST(FakeClock, WaitsJumpToTheNextArrivalOrTheDeadline) {
  FakeClock clock;
  double arrival = 12;
  clock.AddSource([&] { return arrival; });
  clock.WaitUntil(300);
  EXPECT_DOUBLE_EQ(12, clock.Monotonic());
  // A huge time means no further arrival, so the deadline of 300 is now the earliest stop.
  arrival = 1e300;
  clock.WaitUntil(300);
  EXPECT_DOUBLE_EQ(300, clock.Monotonic());
  clock.WaitUntil(100);  // a deadline already passed: time stays
  EXPECT_DOUBLE_EQ(300, clock.Monotonic());
  // The wait on the passed deadline counts too, because the counter goes up before any time is
  // compared.
  EXPECT_EQ(3, clock.Waits());
  // Waiting with nothing to wait for is a test bug, not a hang.
  EXPECT_THROW(clock.WaitUntil(1e300), std::runtime_error);
}

TEST(FakeClock, SleepsAndLoggedPauses) {
  FakeClock clock;
  std::vector<std::string> log;
  clock.SetLog(&log);
  clock.Sleep(2.5);
  clock.PauseSeconds(2);
  clock.PauseSeconds(0);
  // A pause of 2 adds 36 / 18.2, about 1.978 seconds; a pause of 0 adds nothing but is still
  // logged.
  EXPECT_NEAR(2.5 + 36 / 18.2, clock.Monotonic(), 1e-9);
  EXPECT_EQ((std::vector<std::string>{"pause 2", "pause 0"}), log);
}

}  // namespace
}  // namespace folvane
