/*
 * Checks that keys stay hidden until virtual time reaches them and then come out in the order they
 * were queued.
 */
#include "platform/fakes/fake_keyboard.h"

#include <gtest/gtest.h>

namespace folvane {
namespace {

TEST(FakeKeyboard, KeysComeAtTheirTimesInOrder) {
  FakeClock clock;
  FakeKeyboard kb(clock);
  kb.Press(ExtKey(kScanF8), 10);
  kb.Type("ab");  // after what is queued: also at 10
  EXPECT_EQ(std::nullopt, kb.NextKey());
  clock.WaitUntil(100);  // wakes at the first key
  EXPECT_DOUBLE_EQ(10, clock.Monotonic());
  EXPECT_EQ(ExtKey(kScanF8), kb.NextKey());
  EXPECT_EQ(CharKey('a'), kb.NextKey());
  EXPECT_EQ(CharKey('b'), kb.NextKey());
  EXPECT_EQ(std::nullopt, kb.NextKey());
  EXPECT_TRUE(kb.Empty());
}

TEST(FakeKeyboard, AnEarlierTimeAfterALaterKeyWaitsItsTurn) {
  FakeClock clock;
  FakeKeyboard kb(clock);
  kb.Press(CharKey('1'), 5);
  // Press raises this time from 1 to 5, that of the key before it, so nothing is due at 1 and both
  // keys are due at 5.
  kb.Press(CharKey('2'), 1);
  clock.Advance(1);
  EXPECT_EQ(std::nullopt, kb.NextKey());
  clock.Advance(4);
  EXPECT_EQ(CharKey('1'), kb.NextKey());
  EXPECT_EQ(CharKey('2'), kb.NextKey());
}

}  // namespace
}  // namespace folvane
