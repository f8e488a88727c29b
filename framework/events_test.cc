/*
 * Exercises the path from a key press, a clock time or a session loss to an installed handler,
 * with SafePoint as the place where the handler runs. Each test takes a fresh DoorFixture, sets
 * the shared g_calls to zero, installs a handler, changes the keyboard, clock, line or system,
 * then calls SafePoint and reads the count. A trapped key has both a handler and an enabled event;
 * the other keys end up in door.keys.
 */
#include "framework/events.h"

#include <gtest/gtest.h>

#include "framework/testing/door_fixture.h"

namespace folvane {
namespace {

int g_calls = 0;
void Count(Door&) { ++g_calls; }
// The first run counts 1 and raises F3 again; the second counts 2 and returns at once, so the
// chain stops there.
void Nested(Door& d) {
  if (++g_calls > 1) return;
  d.events.pending[static_cast<int>(EventKind::F3)] = true;
  SafePoint(d);  // must not run itself here
}

TEST(Events, TrappedKeysBecomeEventsOthersQueue) {
  DoorFixture f;
  g_calls = 0;
  InstallHandler(f.door, EventKind::F3, Count);
  EnableEvent(f.door, EventKind::F3, true);
  f.keyboard.Press(CharKey('a'));
  f.keyboard.Press(ExtKey(kScanF3));
  f.keyboard.Press(ExtKey(kScanF10));  // installed nowhere: an ordinary key
  SafePoint(f.door);
  EXPECT_EQ(1, g_calls);
  ASSERT_EQ(2u, f.door.keys.size());
  EXPECT_EQ(CharKey('a'), f.door.keys[0]);
  EXPECT_EQ(ExtKey(kScanF10), f.door.keys[1]);
}

TEST(Events, DisabledKeyReachesInput) {
  DoorFixture f;
  g_calls = 0;
  InstallHandler(f.door, EventKind::F9, Count);
  f.keyboard.Press(ExtKey(kScanF9));
  SafePoint(f.door);
  EXPECT_EQ(0, g_calls);
  EXPECT_EQ(1u, f.door.keys.size());
}

TEST(Events, HandlerNeverRunsInsideItself) {
  DoorFixture f;
  g_calls = 0;
  InstallHandler(f.door, EventKind::F3, Nested);
  EnableEvent(f.door, EventKind::F3, true);
  f.keyboard.Press(ExtKey(kScanF3));
  SafePoint(f.door);
  EXPECT_EQ(2, g_calls) << "the re-raised event runs after the first run ends";
}

TEST(Events, TickEveryThirtySeconds) {
  // The same whether the clock can tell at once that the tick is not due or
  // only close to it (a coarse clock near the tick).
  for (double margin : {0.0, 0.5}) {
    DoorFixture f;
    f.clock.SetSureMargin(margin);
    g_calls = 0;
    InstallHandler(f.door, EventKind::Tick, Count);
    StartTicks(f.door);
    EXPECT_DOUBLE_EQ(30.0, NextTickTime(f.door));
    f.clock.Advance(29.5);
    SafePoint(f.door);
    EXPECT_EQ(0, g_calls) << margin;
    f.clock.Advance(0.5);  // due at the very time
    SafePoint(f.door);
    EXPECT_EQ(1, g_calls) << margin;
    // The clock now stands at 125: the ticks of 60, 90 and 120 give one call, and the next stays
    // on the grid at 150.
    f.clock.Advance(95);  // missed ticks collapse into one
    SafePoint(f.door);
    EXPECT_EQ(2, g_calls) << margin;
    EXPECT_DOUBLE_EQ(150.0, NextTickTime(f.door));
  }
}

TEST(Events, CarrierNoticeRunsHandler) {
  DoorFixture f;
  g_calls = 0;
  f.UseRemoteSession();
  InstallHandler(f.door, EventKind::Carrier, Count);
  f.serial.DropCarrierAt(5);
  SafePoint(f.door);
  EXPECT_EQ(0, g_calls);
  f.clock.Advance(6);
  SafePoint(f.door);
  EXPECT_EQ(1, g_calls);
}

TEST(Events, TerminationEndsALocalSessionLikeCarrierLoss) {
  DoorFixture f;
  g_calls = 0;
  f.UseLocalSession();
  InstallHandler(f.door, EventKind::Carrier, Count);
  SafePoint(f.door);
  EXPECT_EQ(0, g_calls);
  // With no caller's line in use, the system's terminate flag reaches the same Carrier handler.
  f.system.terminate = true;
  SafePoint(f.door);
  EXPECT_EQ(1, g_calls);
}

}  // namespace
}  // namespace folvane
