/*
 * Checks the session's time limit, idle time-out, port refresh, carrier loss and sysop keys
 * against a simulated clock, keyboard, serial line and screen. A test sets up a DoorFixture, moves
 * its clock or presses keys, and lets SafePoint, ReadInput or the handler itself do the work
 * inside Run, which returns true when the session ended. Results are read back from the Session,
 * the screen, the serial log or the written DOOR.SYS. Time passes when the fixture's clock is
 * advanced or waited on, so ticks and deadlines fall at exact seconds.
 */
#include "framework/checks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/chat.h"
#include "framework/dos_text.h"
#include "framework/events.h"
#include "framework/exit.h"
#include "framework/input.h"
#include "framework/startup.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
#include "status/status_bar.h"

namespace folvane {
namespace {

void ExitOnF8(Door& door) { ExitDoor(door, "Y"); }

// The sysop keys and the tick as start-up arms them.
void ArmSysopKeys(Door& door) {
  struct { EventKind kind; Handler handler; } keys[] = {
      {EventKind::F3, TogglePrinterKey}, {EventKind::F4, TogglePageBellKey}, {EventKind::F5, DosShell},
      {EventKind::F7, ToggleCallerAlarmKey}, {EventKind::F8, ExitOnF8}, {EventKind::F9, ToggleDisplay},
      {EventKind::F10, SysopChat}, {EventKind::AltX, SysopNextXKey}, {EventKind::AltN, SysopNextNKey}};
  // The handler is installed before its event is enabled, so an enabled key has something to run.
  for (const auto& k : keys) {
    InstallHandler(door, k.kind, k.handler);
    EnableEvent(door, k.kind, true);
  }
  InstallHandler(door, EventKind::Tick, TimeCheck);
  StartTicks(door);
}

// A session whose write-back goes to a real DOOR.SYS in the fixture's directory.
void WithDoorSys(DoorFixture& f) {
  // The path and the kind go together: an exit needs both to write the session back in the right
  // form.
  f.Write("DOOR.SYS", DosLines(SampleDoorSys()));
  f.s.DropFilePath = f.Path("DOOR.SYS");
  f.s.DropFileType = DropFileType::DropDoorSys;
}

// The date is fixed because the cases depend on the time of day alone.
DateTime At(int hour, int minute, double second = 0) { return DateTime{2026, 12, 22, hour, minute, second}; }

// Both sides of the limit: 10 minutes allowed less 8 leaves 2, which is not below 2, and one
// minute more leaves 1.
TEST(TimeCheck, EndsTheSessionWhenFewerThanTwoMinutesAreLeft) {
  DoorFixture f;
  f.UseLocalSession();
  WithDoorSys(f);
  f.s.TimeAllowed = 10;
  ArmSysopKeys(f.door);

  f.clock.Advance(8 * 60);  // 2 minutes left: the session goes on
  EXPECT_FALSE(f.Run(SafePoint));
  EXPECT_EQ(2, f.s.MinutesLeft);
  EXPECT_FALSE(ScreenHas(f.screen, "Sorry, but your time has expired!"));

  f.clock.Advance(60);  // 1 left: the next tick ends it; the figure stays as computed
  EXPECT_TRUE(f.Run(SafePoint));
  EXPECT_EQ(1, f.s.MinutesLeft);
  EXPECT_TRUE(ScreenHas(f.screen, "Sorry, but your time has expired!"));
  EXPECT_TRUE(ScreenHas(f.screen, "Thank you for using Folvane"));
}

// Time taken away has no effect until TimeCheck runs: 20 allowed less 19 leaves 1, yet the safe
// point at 29 seconds passes and the one at 30, where the first tick is due, ends the session.
TEST(TimeCheck, TakenTimeEndsTheSessionAtTheNextTick) {
  DoorFixture f;
  f.UseLocalSession();
  WithDoorSys(f);
  f.s.TimeAllowed = 20;
  ArmSysopKeys(f.door);
  f.s.TimeAdjust = 19;  // the sysop's Down key, four times less one minute
  f.clock.Advance(29);
  EXPECT_FALSE(f.Run(SafePoint));  // no tick yet
  f.clock.Advance(1);
  EXPECT_TRUE(f.Run(SafePoint));
  EXPECT_EQ(1, f.s.MinutesLeft);
}

TEST(TimeCheck, ExpiredTimeGoesBackAsComputedAndTheBarShowsItUsedUp) {
  // DOOR.SYS line 19 is the time allowed. Fewer than 2 minutes left at a
  // tick ends the session: the bar shows 0, the drop file the figure itself.
  struct Case {
    const char* name;
    DateTime start;
    const char* allowed;
    // Minutes are counted by the clock's minute, not by elapsed seconds. From 10:00:45 the first
    // tick falls at 10:01:15, so one allowed minute is already gone after 30 seconds; from 10:00
    // two minutes drop to 1 at the second tick.
    double endsAt;  // seconds after the start
    const char* line19;
  } cases[] = {
      {"1 minute left at the second tick", At(10, 0), "2", 60, "1"},
      {"nothing left at the first tick", At(10, 0, 45), "1", 30, "0"},
  };
  for (const Case& c : cases) {
    DoorFixture f(c.start);
    std::vector<std::string> doorSys = SampleDoorSys();
    doorSys[17] = "120";
    doorSys[18] = c.allowed;
    WriteSessionFiles(f, doorSys, {});
    f.door.command_line = "CONFIG.CFG";
    f.s.DoorTitle = "Folvane";
    // Longer than either case runs, so the idle time-out cannot end the session first.
    f.s.IdleLimit = 300;
    ASSERT_FALSE(f.Run(StartDoor)) << c.name;
    EXPECT_TRUE(f.Run([](Door& d) { ReadInput(d, 2, 0, 7, 0); })) << c.name;
    EXPECT_NEAR(c.endsAt, f.clock.Monotonic(), 0.1) << c.name;
    EXPECT_TRUE(ScreenHas(f.screen, "Sorry, but your time has expired!")) << c.name;
    // Index 70 is column 71 of the bar row; the figure is three wide and right-aligned, so zero
    // reads as two blanks and a 0.
    EXPECT_EQ("  0", f.screen.RowText(25).substr(70, 3)) << c.name << ": the bar shows the time used up";
    std::vector<std::string> lines = DosTextLines(f.Read("DOOR.SYS"));
    ASSERT_GE(lines.size(), 19u) << c.name;
    EXPECT_EQ(c.line19, lines[18]) << c.name;
    EXPECT_EQ("120", lines[17]) << c.name << ": the seconds as read";
    ASSERT_FALSE(f.system.diag.empty()) << c.name;
    EXPECT_EQ("node 1: session end: time expired", f.system.diag.back()) << c.name;
  }
}

// One key press pushes a sum against the end of its type. Up and Down move TimeAdjust by 5, and
// more time means a smaller value: -32766 - 5 would be -32771, so it is held at INT16_MIN. The
// minutes left are the allowance minus the adjustment, held between 0 and 32767.
TEST(TimeSums, StayInsideTheirFields) {
  struct Case {
    const char* name;
    int16_t allowed, adjust;
    int32_t level;
    uint8_t scan;
    int16_t wantAdjust;
    int32_t wantLevel;
    int16_t wantLeft;
  } cases[] = {
      {"32767 allowed, 5 more", 32767, 0, 100, kScanUp, -5, 100, 32767},
      {"extra time at its limit", 60, -32766, 100, kScanUp, INT16_MIN, 100, 32767},
      {"time taken at its limit", 60, 32766, 100, kScanDown, INT16_MAX, 100, 0},
      {"top level, one up", 60, 0, INT32_MAX, kScanRight, 0, INT32_MAX, 60},
      {"bottom level, one down", 60, 0, INT32_MIN, kScanLeft, 0, INT32_MIN, 60},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.UseLocalSession();
    WithDoorSys(f);
    ArmSysopKeys(f.door);
    f.s.TimeAllowed = c.allowed;
    f.s.TimeAdjust = c.adjust;
    f.s.SecurityLevel = c.level;
    // The key comes at second 1, so the tick at 30 computes the minutes left from the changed
    // value before Enter ends the input at 40.
    f.keyboard.Press(ExtKey(c.scan), 1);
    f.keyboard.Press(CharKey(kEnter), 40);  // after the first tick
    f.Run([](Door& d) { ReadInput(d, 2, 0, 7, 0); });
    EXPECT_EQ(c.wantAdjust, f.s.TimeAdjust) << c.name;
    EXPECT_EQ(c.wantLevel, f.s.SecurityLevel) << c.name;
    EXPECT_EQ(c.wantLeft, f.s.MinutesLeft) << c.name;
    // The case with all its time taken is the one that ends here, so the result of Run is not
    // checked; the message tells the cases apart.
    EXPECT_EQ(c.wantLeft < 2, ScreenHas(f.screen, "Sorry, but your time has expired!")) << c.name;
  }
}

TEST(TimeCheck, PutsTheCursorBack) {
  DoorFixture f;
  f.UseLocalSession();
  f.s.CursorRow = 12;
  f.s.CursorColumn = 30;
  // The cursor starts on the bar's row, away from the session's position, so the test fails if
  // TimeCheck merely leaves it where it was.
  f.screen.Locate(24, 1);
  EXPECT_FALSE(f.Run(TimeCheck));
  EXPECT_EQ(12, f.screen.Row());
  EXPECT_EQ(30, f.screen.Column());
  EXPECT_EQ("1 (LOCAL) JANE DOE", f.screen.RowText(24).substr(0, 18));
}

TEST(KeyboardTimeout, MessageText) {
  // Whole minutes show a single 0 after the point, other values two digits. 61 gives 1 * 100 / 60
  // = 1, padded to 01, and 119 gives 59 * 100 / 60 = 98, where rounding a longer remainder such as
  // that of 100 seconds would give 67 and not 66.
  struct { int16_t limit; const char* want; } cases[] = {
      {300, "Keyboard timeout after 5.0 minutes . . ."},  {90, "Keyboard timeout after 1.50 minutes . . ."},
      {65, "Keyboard timeout after 1.08 minutes . . ."},  {61, "Keyboard timeout after 1.01 minutes . . ."},
      {100, "Keyboard timeout after 1.66 minutes . . ."}, {119, "Keyboard timeout after 1.98 minutes . . ."},
      {120, "Keyboard timeout after 2.0 minutes . . ."},  {3600, "Keyboard timeout after 60.0 minutes . . ."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, KeyboardTimeoutText(c.limit)) << c.limit;
}

// The comparison is strict, so 300 idle against 300 goes on. Across midnight, 23:58 is second
// 86280 and five minutes later the clock reads 180; 180 + 86400 - 86280 is 300 again, which must
// give the same answer as in the morning.
TEST(KeyboardTimeout, ExactlyAtTheLimitGoesOnOneMomentLaterEnds) {
  struct Case {
    const char* name;
    DateTime start;
    // The 0.05 in the second case is well above the step of a single-precision time near 36000
    // seconds, about 0.004, so rounding cannot hide it.
    double idle;
    int16_t limit;
    bool ends;
  } cases[] = {
      {"at the limit", At(10, 0), 300, 300, false},
      {"just past", At(10, 0), 300.05, 300, true},
      {"90 s limit, 91 s idle", At(10, 0), 91, 90, true},
      {"limit 30 becomes 300", At(10, 0), 120, 30, false},
      {"across midnight, at the limit", At(23, 58), 300, 300, false},
      {"across midnight, past", At(23, 58), 301, 300, true},
  };
  for (const Case& c : cases) {
    DoorFixture f(c.start);
    f.UseLocalSession();
    WithDoorSys(f);
    f.s.IdleLimit = c.limit;
    float last = f.s.LastActivity;
    f.clock.Advance(c.idle);
    bool ended = f.Run([&](Door& d) { IdleCheck(d, last); });
    EXPECT_EQ(c.ends, ended) << c.name;
    // The message names the limit in force, so a limit of 30 would be announced as 5.0 minutes.
    std::string want = KeyboardTimeoutText(EffectiveIdleLimit(c.limit));
    EXPECT_EQ(c.ends, ScreenHas(f.screen, want)) << c.name;
    EXPECT_EQ(c.ends, std::count(f.serial.Log().begin(), f.serial.Log().end(), "pause 3") == 1) << c.name;
  }
  // IdleCheck also stores the corrected limit in the session, even when nothing times out.
  DoorFixture f;
  f.UseLocalSession();
  f.s.IdleLimit = 30;
  f.Run([&](Door& d) { IdleCheck(d, f.s.LastActivity); });
  EXPECT_EQ(300, f.s.IdleLimit);
}

// LastActivity is single precision; a reading rounded up must not look like a
// time from yesterday (a whole day idle).
TEST(KeyboardTimeout, ActivityRoundedUpIsNotADayAgo) {
  // Near 36000 the single-precision step is 1/256, so 36000.003 is stored as about 36000.0039,
  // later than the clock itself.
  DoorFixture f(At(10, 0, 0.003));
  f.UseLocalSession();
  // Makes sure the start time really was rounded up; otherwise the checks below would prove
  // nothing.
  ASSERT_GT(static_cast<double>(f.s.LastActivity), f.clock.Now().SecondsSinceMidnight());
  float last = f.s.LastActivity;
  EXPECT_FALSE(f.Run([&](Door& d) { IdleCheck(d, last); }));
  // A correct deadline lies about 300 seconds ahead. Taken for a day of idleness, the wait would
  // be 0 and the deadline almost now.
  EXPECT_GT(NextIdleDeadline(f.door, last), f.clock.Monotonic() + 299);
  // The same from readings the caller took (the time of day not yet rounded).
  EXPECT_GT(NextIdleDeadline(f.door, last, f.clock.Now().SecondsSinceMidnight(), f.clock.Monotonic()),
            f.clock.Monotonic() + 299);
}

// From the caller's clock readings the deadline is the one the door reads itself.
TEST(IdleWindows, DeadlineFromGivenReadings) {
  // Covers the start, the wait for a window, the inside of one, the stretch after the last one,
  // and both sides of the limit. At 301 the wait is 0, not negative.
  struct { double idle; bool remote; } cases[] = {
      {0, false}, {0, true}, {49.5, true}, {52, true}, {116, true}, {299, false}, {301, true},
  };
  for (const auto& c : cases) {
    DoorFixture f(At(23, 59, 58));  // the idle times run across midnight
    if (c.remote) f.UseRemoteSession();
    else f.UseLocalSession();
    float last = f.s.LastActivity;
    f.clock.Advance(c.idle);
    const double tod = f.clock.Now().SecondsSinceMidnight(), mono = f.clock.Monotonic();
    // The added 0.01 is the moment past the boundary at which the wait wakes.
    const double want = mono + SecondsToIdleWork(c.idle, f.s.IdleLimit, c.remote) + 0.01;
    EXPECT_NEAR(want, NextIdleDeadline(f.door, last, tod, mono), 0.01) << c.idle << (c.remote ? " remote" : " local");
    // The clock stands still between the two calls, so both overloads see the same readings and
    // must agree exactly.
    EXPECT_DOUBLE_EQ(NextIdleDeadline(f.door, last), NextIdleDeadline(f.door, last, tod, mono)) << c.idle;
  }
}

TEST(KeyboardTimeout, CallerSeesTheMessageCentred) {
  DoorFixture f;
  f.UseRemoteSession();
  WithDoorSys(f);
  f.s.IdleLimit = 90;
  float last = f.s.LastActivity;
  f.clock.Advance(120);
  EXPECT_TRUE(f.Run([&](Door& d) { IdleCheck(d, last); }));
  // Rebuilt from what went out on the serial line, so this checks the caller's side and not the
  // sysop's screen.
  LocalScreen caller = f.serial.CallerScreen();
  std::string text = KeyboardTimeoutText(90);
  ScreenSpot at = FindOnScreen(caller, text);
  ASSERT_NE(0, at.row);
  // The text has 41 characters, so 39 columns remain and halving them gives column 19.
  EXPECT_EQ(static_cast<int>(80 - text.size()) / 2, at.column);
  // The low four bits of the attribute hold the foreground colour.
  EXPECT_EQ(12, caller.Attr(at.row, at.column) & 15);
}

TEST(IdleWindows, SecondsToIdleWork) {
  // Window ends are inclusive, so 55 still gives 0, while 55.5 waits 54.5 for the window at 110.
  // After 115 the limit alone counts: 300 - 116 = 184. A limit of 30 acts as 300, giving 290 at 10
  // idle, and 400 idle is held at 0.
  struct { double idle; int16_t limit; bool remote; double want; } cases[] = {
      {0, 300, false, 300},  {0, 300, true, 50},    {49.5, 300, true, 0.5}, {50, 300, true, 0},
      {52, 300, true, 0},    {55, 300, true, 0},    {55.5, 300, true, 54.5}, {110, 300, true, 0},
      {115, 300, true, 0},   {116, 300, true, 184}, {299, 300, true, 1},   {300, 300, true, 0},
      {10, 30, false, 290},  {56, 60, true, 4},     {400, 300, true, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(c.want, SecondsToIdleWork(c.idle, c.limit, c.remote))
        << c.idle << " s idle, limit " << c.limit << (c.remote ? " remote" : " local");
}

TEST(IdleWindows, PortRefreshSequence) {
  // The order matters: the notice is off before the line closes and on again after it has
  // reopened. The last number of the open entry is the IRQ set on the door below.
  const std::vector<std::string> kRefresh = {"notice off", "close", "pause 2", "open 1 3", "notice on"};
  struct { double idle; bool refresh; } cases[] = {
      {49.9, false}, {50, true}, {52, true}, {55, true}, {55.1, false},
      {109.9, false}, {110, true}, {115, true}, {115.2, false}, {200, false},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.UseRemoteSession();
    f.door.port_irq = 3;
    float last = f.s.LastActivity;
    f.clock.Advance(c.idle);
    EXPECT_FALSE(f.Run([&](Door& d) { IdleCheck(d, last); })) << c.idle;
    EXPECT_EQ(c.refresh ? kRefresh : std::vector<std::string>{}, f.serial.Log()) << c.idle;
    EXPECT_TRUE(f.serial.IsOpen());
  }
  // A local session idle for the same 52 seconds must leave the port alone.
  DoorFixture local;
  local.UseLocalSession();
  float last = local.s.LastActivity;
  local.clock.Advance(52);
  EXPECT_FALSE(local.Run([&](Door& d) { IdleCheck(d, last); }));
  EXPECT_TRUE(local.serial.Log().empty());
}

TEST(IdleWindows, CarrierGoneAtTheRefreshEndsSilently) {
  DoorFixture f;
  f.UseRemoteSession();
  WithDoorSys(f);
  float last = f.s.LastActivity;
  f.clock.Advance(52);
  // One second ahead falls inside the two-second pause of the refresh, while the carrier notice is
  // off, so the loss can be found by the question asked after reopening.
  f.serial.DropCarrierAt(f.clock.Monotonic() + 1);
  EXPECT_TRUE(f.Run([&](Door& d) { IdleCheck(d, last); }));
  std::vector<std::string> log = f.serial.Log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ((std::vector<std::string>{"notice off", "close", "pause 2", "open 1 0"}),
            std::vector<std::string>(log.begin(), log.begin() + 4));
  // The notice must stay off on this path; the final close belongs to the exit.
  EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "notice on"));
  EXPECT_EQ("close", log.back());
  EXPECT_TRUE(ScreenHas(f.screen, "Carrier lost ... Loading Test BBS"));
}

// The input wait as the input engine runs it: IdleCheck, then sleep until the
// next idle deadline or tick. An idle remote node wakes only at its deadlines.
TEST(IdleWindows, IdleRemoteNodeWakesOnlyAtItsDeadlines) {
  DoorFixture f;
  f.UseRemoteSession();
  WithDoorSys(f);
  ArmSysopKeys(f.door);
  float last = f.s.LastActivity;
  int passes = 0;
  bool ended = f.Run([&](Door& d) {
    // The loop has no end of its own; the time-out leaves it through ExitDoor, so passes counts
    // the rounds completed before that.
    for (;; ++passes) {
      SafePoint(d);
      IdleCheck(d, last);
      d.platform.clock.WaitUntil(std::min(NextIdleDeadline(d, last), NextTickTime(d)));
    }
  });
  EXPECT_TRUE(ended);
  const auto& log = f.serial.Log();
  // In a window the refreshes start at about 50.01, 52.02 and 54.03; the next look, after 56, is
  // outside. Two windows make six.
  EXPECT_EQ(6, std::count(log.begin(), log.end(), "close") - 1);  // three per window, and the exit's own
  // The time-out comes just past 300 and pauses 3 seconds; the other 10 leave room for the exit.
  EXPECT_LE(f.clock.Monotonic(), 300 + 3 + 10);
  EXPECT_LE(passes, 20);  // 17: ticks, refreshes, window starts and the time-out
  EXPECT_TRUE(ScreenHas(f.screen, KeyboardTimeoutText(300)));
}

TEST(CarrierLost, LocalMessageThenSilentExit) {
  DoorFixture f;
  f.UseRemoteSession();
  WithDoorSys(f);
  f.s.BbsName = "Night Owl";
  EXPECT_TRUE(f.Run(CarrierLost));
  // Column 20 is index 19. The first part is 16 characters long, so the second colour starts at
  // column 36.
  EXPECT_EQ("Carrier lost ... Loading Night Owl", f.screen.RowText(10).substr(19, 34));
  EXPECT_EQ(AttrFor(12, 0), f.screen.Attr(10, 20));
  EXPECT_EQ(AttrFor(11, 0), f.screen.Attr(10, 36));
  EXPECT_FALSE(ScreenHas(f.serial.CallerScreen(), "Carrier lost"));
  EXPECT_FALSE(ScreenHas(f.serial.CallerScreen(), "Thank you for using"));

  // With the display off the session still ends, but the local screen gets no message.
  DoorFixture dark;
  dark.UseRemoteSession();
  WithDoorSys(dark);
  dark.s.LocalDisplay = kNo16;
  EXPECT_TRUE(dark.Run(CarrierLost));
  EXPECT_FALSE(ScreenHas(dark.screen, "Carrier lost"));
}

TEST(CarrierLost, NoticeReachesTheHandlerAtASafePoint) {
  DoorFixture f;
  f.UseRemoteSession();
  WithDoorSys(f);
  InstallHandler(f.door, EventKind::Carrier, CarrierLost);
  // The first safe point runs at second 0 and finds nothing; after 6 seconds the drop at 5 has
  // happened, and the handler runs at the next safe point rather than at the drop itself.
  f.serial.DropCarrierAt(5);
  EXPECT_FALSE(f.Run(SafePoint));
  f.clock.Advance(6);
  EXPECT_TRUE(f.Run(SafePoint));
  EXPECT_TRUE(ScreenHas(f.screen, "Carrier lost ..."));
}

TEST(SysopKeys, SwitchKeysShowTheHelpWithTheNewState) {
  // Pairs a key with the column of its Y or N in the help on row 25 and the session flag it
  // switches.
  struct { Key key; int column; int16_t Session::*flag; } cases[] = {
      {ExtKey(kScanF3), 12, &Session::PrinterFlag},
      {ExtKey(kScanF4), 24, &Session::PageBellFlag},
      {ExtKey(kScanF7), 47, &Session::CallerAlarmFlag},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.UseLocalSession();
    ArmSysopKeys(f.door);
    UpdateStatusBar(f.door);
    f.keyboard.Press(c.key);
    SafePoint(f.door);
    EXPECT_EQ(kYes16, f.s.*c.flag) << c.column;
    EXPECT_EQ(kOn1, f.s.HelpShown);
    EXPECT_EQ('Y', f.screen.Char(25, c.column));
    EXPECT_EQ(kBarAttr, f.screen.Attr(25, c.column));
    // Pressed again while the help shows: it stays, with N.
    f.keyboard.Press(c.key);
    SafePoint(f.door);
    EXPECT_EQ(kNo16, f.s.*c.flag);
    EXPECT_EQ(kOn1, f.s.HelpShown);
    EXPECT_EQ('N', f.screen.Char(25, c.column));
    // Home brings the bar back.
    ToggleKeyHelp(f.door);
    EXPECT_EQ("HOME=Help", f.screen.RowText(25).substr(59, 9));
    // Trapped keys go to their handlers and must not be left in the queue as input.
    EXPECT_TRUE(f.door.keys.empty());
  }
}

// The same letter twice returns to a space, and the other letter replaces the first without
// passing through it. An empty flag behaves like a space, and with DOOR.SYS the keys change
// nothing.
TEST(SysopKeys, SysopNextOnlyForThePcboardKinds) {
  struct Case {
    DropFileType kind;
    const char* from;
    std::vector<Key> keys;
    const char* want;
  } cases[] = {
      {DropFileType::DropPcboardSys, " ", {ExtKey(kScanAltX), ExtKey(kScanAltX)}, " "},
      {DropFileType::DropPcboardSys, "X", {ExtKey(kScanAltX)}, " "},
      {DropFileType::DropPcboardSys, " ", {ExtKey(kScanAltX), ExtKey(kScanAltN)}, "N"},
      {DropFileType::DropUsersSys, "", {ExtKey(kScanAltN)}, "N"},
      {DropFileType::DropUsersSys, "N", {ExtKey(kScanAltN)}, " "},
      {DropFileType::DropDoorSys, " ", {ExtKey(kScanAltX), ExtKey(kScanAltN)}, " "},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.UseLocalSession();
    f.s.DropFileType = c.kind;
    f.s.SysopNextFlag = c.from;
    ArmSysopKeys(f.door);
    for (Key k : c.keys) {
      f.keyboard.Press(k);
      SafePoint(f.door);
    }
    EXPECT_EQ(c.want, f.s.SysopNextFlag) << static_cast<int>(c.kind) << " from '" << c.from << "'";
  }
  DoorFixture f;
  f.UseLocalSession();
  f.s.DropFileType = DropFileType::DropPcboardSys;
  f.s.SysopNextFlag = " ";
  SysopNextNKey(f.door);
  EXPECT_EQ('N', f.screen.Char(24, 74));
  // Foreground 16 is colour 0 plus the blink offset, so the letter blinks black on background 7.
  EXPECT_EQ(AttrFor(16, 7), f.screen.Attr(24, 74));
}

// Switching the display off also disables F10, so the key pressed next must start no chat.
// Switching it on restores the bar, the cursor and F10, but leaves the text rows as they are.
TEST(ToggleDisplay, OffThenF10DoesNothingOnAgainRestoresTheBar) {
  DoorFixture f;
  f.UseLocalSession();
  ArmSysopKeys(f.door);
  f.screen.PutText(5, 1, "session text", 7);
  UpdateStatusBar(f.door);

  f.keyboard.Press(ExtKey(kScanF9));
  SafePoint(f.door);
  f.keyboard.Press(ExtKey(kScanF10));
  SafePoint(f.door);
  EXPECT_EQ(kNo16, f.s.LocalDisplay);
  EXPECT_EQ(kOff1, f.s.ChatActive);
  EXPECT_EQ(0, f.system.shells);
  for (int row : {5, 24, 25}) EXPECT_EQ(std::string(80, ' '), f.screen.RowText(row)) << row;
  EXPECT_FALSE(f.screen.CursorVisible());
  EXPECT_EQ(1, f.screen.Row());
  // The untrapped F10 is an ordinary key for the input now.
  ASSERT_EQ(1u, f.door.keys.size());
  EXPECT_EQ(ExtKey(kScanF10), f.door.keys.front());

  f.screen.PutText(5, 1, "while off", 7);  // stands for text drawn before the switch
  ToggleDisplay(f.door);
  EXPECT_EQ(kYes16, f.s.LocalDisplay);
  EXPECT_TRUE(f.door.events.enabled[static_cast<int>(EventKind::F10)]);
  EXPECT_EQ("while off", f.screen.RowText(5).substr(0, 9));  // the text area is not cleared
  EXPECT_EQ("1 (LOCAL) JANE DOE", f.screen.RowText(24).substr(0, 18));
  EXPECT_EQ(kBarAttr, f.screen.Attr(24, 30));  // the blank row under the bar
  EXPECT_EQ(kBarAttr, f.screen.Attr(25, 80));
  EXPECT_TRUE(f.screen.CursorVisible());
  // The view ends at row 23 again, which keeps the session's text out of the two bar rows.
  EXPECT_EQ(23, f.screen.ViewBottom());
}

TEST(ToggleDisplay, DisplayOffIsWrittenBackToDoorSys) {
  DoorFixture f(At(10, 0));
  WriteSessionFiles(f, SampleDoorSys(), {});
  f.door.command_line = "CONFIG.CFG";  // relative: a "/" would start the IRQ switch
  f.s.DoorTitle = "Folvane";
  f.s.DoorVersion = "1.01";
  f.s.IdleLimit = 300;
  ASSERT_FALSE(f.Run(StartDoor));
  ASSERT_EQ(kYes16, f.s.LocalDisplay);
  // Both keys wait before the one safe point, which handles them in order: F9 changes the flag,
  // then F8 ends the session and writes it out.
  f.keyboard.Press(ExtKey(kScanF9));
  f.keyboard.Press(ExtKey(kScanF8));
  EXPECT_TRUE(f.Run(SafePoint));
  std::vector<std::string> lines = DosTextLines(f.Read("DOOR.SYS"));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ("N", lines[5]);
}

}  // namespace
}  // namespace folvane
