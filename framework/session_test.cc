/*
 * Checks the time accounting with two tables: one fills a Session and runs UpdateTime, the other
 * calls TimeOfCallPlausible directly. Minutes are passed in and no clock is read, so the results
 * depend on the table alone. The cases gather around midnight, where a plain subtraction turns
 * negative, and around the exact limits.
 */
#include "framework/session.h"

#include <gtest/gtest.h>

namespace folvane {
namespace {

// NowMinute passes 1439 only when the door itself ran across midnight: entry 1435 and now 5 give
// 1445, while entry 2 and now 5 stay at 5. Both count 15 minutes from the logon at 1430.
TEST(TimeAccounting, AcrossMidnightAndLimits) {
  struct Case {
    const char* name;
    int logon, entry, now;  // minutes of the day
    int16_t allowed, adjust;
    int16_t nowMinute, doorMinutes, used, left;
  } cases[] = {
      {"plain", 9 * 60 + 45, 600, 10 * 60 + 7, 60, 0, 607, 7, 22, 53},
      {"logon 23:50, start 23:55, now 00:05", 1430, 1435, 5, 60, 0, 1445, 10, 15, 50},
      {"logon 23:50, start 00:02, now 00:05", 1430, 2, 5, 60, 0, 5, 3, 15, 57},
      {"start 23:58 with 30, now 00:03", 1438, 1438, 3, 30, 0, 1443, 5, 5, 25},
      {"logon 23:50, start 00:05, now 00:10", 1430, 5, 10, 60, 0, 10, 5, 20, 55},
      {"extra time given", 600, 600, 10 * 60 + 3, 5, -10, 603, 3, 3, 12},
      {"never below 0", 600, 600, 10 * 60 + 9, 5, 0, 609, 9, 9, 0},
      {"exactly used up", 600, 600, 10 * 60 + 5, 5, 0, 605, 5, 5, 0},
  };
  for (const Case& c : cases) {
    Session s;
    s.LogonMinute = static_cast<int16_t>(c.logon);
    s.DoorEntryMinute = static_cast<int16_t>(c.entry);
    s.TimeAllowed = c.allowed;
    s.TimeAdjust = c.adjust;
    UpdateTime(s, c.now);
    EXPECT_EQ(c.nowMinute, s.NowMinute) << c.name;
    EXPECT_EQ(c.doorMinutes, s.DoorMinutes) << c.name;
    EXPECT_EQ(c.used, s.MinutesUsed) << c.name;
    EXPECT_EQ(c.left, s.MinutesLeft) << c.name;
  }
}

// Beyond the allowance a same-day call is believed up to 719 minutes, so 45 used with 15 left
// passes and 720 fails. From 1380 to 600 is 660 minutes across midnight, over the 60 allowed.
TEST(TimeAccounting, ATimeOfCallIsBelievedWithinTheTimeAllowedOrHalfADay) {
  struct Case {
    const char* name;
    int logon, entry, allowed;
    bool plausible;
  } cases[] = {
      {"a quarter of an hour ago", 9 * 60 + 45, 600, 60, true},
      {"as long ago as allowed", 540, 600, 60, true},
      {"a long call with little left: 45 used, 15 left", 555, 600, 15, true},
      {"eleven hours in, an hour left", 0, 660, 60, true},
      {"half a day, more than is left", 0, 720, 60, false},
      {"across midnight", 1430, 5, 60, true},
      {"12-hour form in the afternoon: 06:06 at 18:06", 6 * 60 + 6, 18 * 60 + 6, 256, false},
      {"after the time of day", 23 * 60, 10 * 60, 60, false},
      {"nothing left, called this minute", 600, 600, 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.plausible, TimeOfCallPlausible(c.logon, c.entry, c.allowed)) << c.name;
}

}  // namespace
}  // namespace folvane
