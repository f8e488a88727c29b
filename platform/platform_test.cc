#include "platform/platform.h"

#include <gtest/gtest.h>

#include "platform/fakes/fake_platform.h"

namespace folvane {
namespace {

TEST(WaitOrKey, ALocalKeyEndsTheWaitEarly) {
  FakePlatform p;
  p.keyboard.Press(CharKey('x'), 2.0);
  WaitOrKey(p.platform, 5);
  EXPECT_DOUBLE_EQ(2.0, p.clock.Monotonic());
  EXPECT_TRUE(p.keyboard.Empty());  // the key is consumed
  WaitOrKey(p.platform, 5);
  EXPECT_NEAR(2.0 + 5 * 18 / 18.2, p.clock.Monotonic(), 1e-9);
  WaitOrKey(p.platform, 0);
  EXPECT_NEAR(2.0 + 5 * 18 / 18.2, p.clock.Monotonic(), 1e-9);
}

// Caller's bytes left unread wake every wait on the line; the wait for a
// local key still runs its time (and, on the real line, does not spin).
TEST(WaitOrKey, UnreadCallerBytesDoNotHoldTheWait) {
  FakePlatform p;
  p.serial.ComOpen(1, 0, 8, 0, 0, 2);
  p.serial.CallerSends("abc");
  WaitOrKey(p.platform, 5);
  EXPECT_NEAR(5 * 18 / 18.2, p.clock.Monotonic(), 0.1);
  p.keyboard.Press(CharKey('x'), 7.0);
  EXPECT_EQ(CharKey('x'), WaitForKey(p.platform, 5));
  EXPECT_NEAR(7.0, p.clock.Monotonic(), 0.1);
  EXPECT_EQ('a', p.serial.ComReadChar());  // left for the input engine
}

// A hang-up or termination signal from the host ends the wait at once: the
// error screen's waits and the start-up messages do not hold the door.
TEST(WaitOrKey, TerminationEndsTheWait) {
  FakePlatform p;
  p.system.terminate = true;
  EXPECT_EQ(std::nullopt, WaitForKey(p.platform, 5));
  EXPECT_DOUBLE_EQ(0.0, p.clock.Monotonic());
}

}  // namespace
}  // namespace folvane
