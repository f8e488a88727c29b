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

}  // namespace
}  // namespace folvane
