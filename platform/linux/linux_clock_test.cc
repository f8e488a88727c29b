#include "platform/linux/linux_clock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <limits>
#include <vector>

namespace folvane {
namespace {

TEST(LinuxClock, WaitEndsWhenAWatchedDescriptorIsReady) {
  LinuxClock clock;
  int p[2];
  ASSERT_EQ(0, pipe(p));
  clock.Watch(p[0]);
  clock.Watch(p[0]);  // once is enough
  int hooks = 0;
  clock.SetBeforeWait([&] {
    ++hooks;
    return std::numeric_limits<double>::infinity();
  });
  ASSERT_EQ(1, write(p[1], "x", 1));
  double start = clock.Monotonic();
  clock.WaitUntil(start + 30);
  EXPECT_LT(clock.Monotonic() - start, 10);
  EXPECT_EQ(1, hooks);
  EXPECT_EQ(1, clock.Wakeups());
  EXPECT_EQ(POLLIN, clock.LastEvents(p[0]) & POLLIN) << "the wait tells what it saw";
  EXPECT_EQ(0, clock.LastEvents(p[1])) << "not watched";
  clock.Unwatch(p[0]);
  start = clock.Monotonic();
  clock.WaitUntil(start + 0.05);  // readable but no longer watched: the full wait
  EXPECT_GE(clock.Monotonic() - start, 0.04);
  close(p[0]);
  close(p[1]);
}

// A hook that wants to run again later (a frame held back) gets its turn
// within the wait or sleep, which still lasts its whole time.
TEST(LinuxClock, WaitsAndSleepsWakeForTheHookThenGoOn) {
  LinuxClock clock;
  std::vector<double> runs;
  clock.SetBeforeWait([&] {
    runs.push_back(clock.Monotonic());
    return runs.size() == 1 ? runs[0] + 0.03 : std::numeric_limits<double>::infinity();
  });
  for (bool sleep : {false, true}) {
    runs.clear();
    double start = clock.Monotonic();
    if (sleep) clock.Sleep(0.1);
    else clock.WaitUntil(start + 0.1);
    double end = clock.Monotonic();
    ASSERT_EQ(2u, runs.size()) << sleep;
    EXPECT_GE(runs[1] - runs[0], 0.029) << sleep;
    EXPECT_LT(runs[1] - runs[0], 0.06) << sleep;
    EXPECT_GE(end - start, 0.099) << sleep;
  }
}

void Nothing(int) {}

TEST(LinuxClock, SleepLastsItsTimeThroughSignals) {
  LinuxClock clock;
  struct sigaction sa {}, old{};
  sa.sa_handler = Nothing;
  sigaction(SIGALRM, &sa, &old);
  itimerval every{{0, 10000}, {0, 10000}};
  setitimer(ITIMER_REAL, &every, nullptr);
  double start = clock.Monotonic();
  clock.Sleep(0.1);
  double slept = clock.Monotonic() - start;
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GE(slept, 0.099);
}

TEST(LinuxClock, WallClockIsSane) {
  LinuxClock clock;
  DateTime t = clock.Now();
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_LT(t.second, 60);
  EXPECT_GE(t.MinuteOfDay(), 0);
  EXPECT_LT(t.MinuteOfDay(), 1440);
}

TEST(LinuxClock, SurelyBeforeNeverPassesADeadlineThatIsDue) {
  LinuxClock clock;
  EXPECT_TRUE(clock.SurelyBefore(clock.Monotonic() + 60));
  EXPECT_FALSE(clock.SurelyBefore(clock.Monotonic()));
  EXPECT_FALSE(clock.SurelyBefore(clock.Monotonic() - 60));
  // Deadlines close by, well inside the coarse clock's tick: once the steady
  // clock has reached one, it is never said to be ahead.
  for (double ahead : {0.0005, 0.003, 0.02}) {
    const double deadline = clock.Monotonic() + ahead;
    for (;;) {
      const double before = clock.Monotonic();
      const bool ahead_still = clock.SurelyBefore(deadline);
      if (before < deadline) continue;
      EXPECT_FALSE(ahead_still) << ahead;
      break;
    }
  }
}

}  // namespace
}  // namespace folvane
