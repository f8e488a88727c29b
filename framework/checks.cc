/*
 * Ends a session when its minutes are used up, the keyboard stays silent too long or the carrier
 * drops, and carries out the sysop's switch keys. IdleCheck and NextIdleDeadline share the same
 * idle and limit arithmetic, so the input wait can sleep until IdleCheck has work. An ending sets
 * door.end_reason first and then calls ExitDoor. The key handlers change the shared Session and
 * then redraw what the sysop sees of it.
 */
#include "framework/checks.h"

#include <algorithm>
#include <limits>

#include "framework/events.h"
#include "framework/exit.h"
#include "framework/output.h"
#include "platform/hot_path.h"
#include "status/status_bar.h"

namespace folvane {
namespace {

constexpr double kDaySeconds = 86400.0;
constexpr int16_t kDefaultIdleLimit = 300;
// How far past a boundary the idle wait wakes, so the check then sees it crossed.
constexpr double kJustPast = 0.01;

struct Window {
  double from, to;
};
// Kept in ascending order: SecondsToIdleWork stops at the first window that has not begun.
constexpr Window kRefreshWindows[] = {{50, 55}, {110, 115}};

// The clock in the form LastActivity is stored in, so that a reading is never
// below an earlier one that was rounded to single precision.
FOLVANE_HOT double NowSeconds(Door& door) {
  return static_cast<float>(door.platform.clock.Now().SecondsSinceMidnight());
}

// A value other than kYes16 counts as off, so the first press turns it on.
void Toggle(int16_t& flag) { flag = flag == kYes16 ? kNo16 : kYes16; }

// HelpShown is cleared first, so ToggleKeyHelp shows the help with the new state; without that a
// second press would hide it.
void ToggleSwitchKey(Door& door, int16_t& flag) {
  Toggle(flag);
  door.session.HelpShown = kOff1;
  ToggleKeyHelp(door);
}

// A second press of the same letter clears the flag to a space; the other letter replaces it.
void SysopNextKey(Door& door, const char* letter) {
  Session& s = door.session;
  if (!IsPcboardKind(s.DropFileType)) return;
  s.SysopNextFlag = s.SysopNextFlag == letter ? " " : letter;
  if (s.LocalDisplay == kYes16) UpdateStatusBar(door);
}

// Closes and reopens the caller's line after a silence, with the notice off meanwhile.
void RefreshPort(Door& door) {
  SerialPort& port = door.platform.serial;
  port.SetCarrierNotice(false);
  port.ComClose();
  door.platform.clock.PauseSeconds(2);
  port.ComOpen(LinePort(door), door.port_irq, 8, 0, 0, 2);
  // A carrier that dropped during the pause raised no notice, so it is asked for here.
  if (port.ComCarrierLost()) {
    CarrierLost(door);  // does not return
  } else {
    port.SetCarrierNotice(true);
  }
}

}  // namespace

// The fraction is cut, not rounded: 65 leaves 5 * 100 / 60 = 8, padded to give 1.08.
std::string KeyboardTimeoutText(int16_t idleLimit) {
  int hundredths = idleLimit % 60 * 100 / 60;
  std::string fraction = hundredths == 0 ? "0" : (hundredths < 10 ? "0" : "") + std::to_string(hundredths);
  return "Keyboard timeout after " + std::to_string(idleLimit / 60) + "." + fraction + " minutes . . .";
}

// A reading below lastActivity counts as the next day: 10 after 86390 is 20 seconds.
FOLVANE_HOT double IdleSeconds(double nowSeconds, double lastActivity) {
  return nowSeconds >= lastActivity ? nowSeconds - lastActivity : nowSeconds + kDaySeconds - lastActivity;
}

FOLVANE_HOT int16_t EffectiveIdleLimit(int16_t idleLimit) { return idleLimit < 60 ? kDefaultIdleLimit : idleLimit; }

// The nearer of time-out and window wins: at 56 idle with limit 60 the time-out is 4 away, the
// next window 54.
FOLVANE_HOT double SecondsToIdleWork(double idle, int16_t idleLimit, bool remote) {
  double wait = std::max(0.0, EffectiveIdleLimit(idleLimit) - idle);
  if (remote) {
    for (const Window& w : kRefreshWindows) {
      if (idle >= w.from && idle <= w.to) return 0;
      if (idle < w.from) {
        wait = std::min(wait, w.from - idle);
        break;
      }
    }
  }
  return wait;
}

void TimeCheck(Door& door) {
  Session& s = door.session;
  UpdateStatusBar(door);
  if (s.MinutesLeft < 2) {
    // Fewer than 2 minutes is the time used up: the caller is told so and
    // the bar shows 0; the drop file gets the minutes as computed.
    door.time_expired = true;
    UpdateStatusBar(door);
    door.end_reason = EndReason::kTimeExpired;
    NewLines(door, 1);
    WriteText(door, "Sorry, but your time has expired!", 12, 0, 0, 1, 0, 0, 1, 1, 0);
    ExitDoor(door, "Y");
  }
  door.platform.screen.Locate(s.CursorRow, s.CursorColumn);
}

// The message is printed on the local screen directly, not through WriteText, so its text stays
// off the caller's line.
void CarrierLost(Door& door) {
  Session& s = door.session;
  door.end_reason = door.termination_seen ? EndReason::kSignal : EndReason::kHangUp;
  if (s.LocalDisplay == kYes16) {
    ClearScreen(door);
    LocalScreen& screen = door.platform.screen;
    screen.Locate(10, 20);
    screen.SetColor(12, 0);
    screen.Print("Carrier lost ...");
    screen.SetColor(11, 0);
    screen.Print(" Loading " + s.BbsName);
    screen.NewLine();
  }
  ExitDoor(door, "N");
}

// Being exactly at the limit does not end the session. A refresh leaves LastActivity alone, so one
// window can bring several refreshes, two seconds apart.
FOLVANE_HOT void IdleCheck(Door& door, float lastActivity) {
  Session& s = door.session;
  double idle = IdleSeconds(NowSeconds(door), lastActivity);
  s.IdleLimit = EffectiveIdleLimit(s.IdleLimit);
  if (idle > s.IdleLimit) {
    NewLines(door, 2);
    WriteText(door, KeyboardTimeoutText(s.IdleLimit), 12, 0, 0, 1, 0, 0, 1, 1, 0);
    door.platform.clock.PauseSeconds(3);
    door.end_reason = EndReason::kKeyboardTimeout;
    ExitDoor(door, "Y");
  }
  if (s.LocalMode != kOff1) return;
  for (const Window& w : kRefreshWindows) {
    if (idle >= w.from && idle <= w.to) {
      RefreshPort(door);
      return;
    }
  }
}

double NextIdleDeadline(Door& door, float lastActivity) {
  const double now = NowSeconds(door);
  return NextIdleDeadline(door, lastActivity, now, door.platform.clock.Monotonic());
}

FOLVANE_HOT double NextIdleDeadline(Door& door, float lastActivity, double timeOfDay, double monotonic) {
  Session& s = door.session;
  // Rounded like LastActivity; an unrounded reading could fall below it and look a day old.
  double idle = IdleSeconds(static_cast<float>(timeOfDay), lastActivity);
  double wait = SecondsToIdleWork(idle, s.IdleLimit, s.LocalMode == kOff1);
  // At idle 300 the wait is 0 but IdleCheck does not yet time out, hence the added moment.
  return monotonic + wait + kJustPast;
}

void TogglePrinterKey(Door& door) { ToggleSwitchKey(door, door.session.PrinterFlag); }
void TogglePageBellKey(Door& door) { ToggleSwitchKey(door, door.session.PageBellFlag); }
void ToggleCallerAlarmKey(Door& door) { ToggleSwitchKey(door, door.session.CallerAlarmFlag); }

void ToggleDisplay(Door& door) {
  Session& s = door.session;
  LocalScreen& screen = door.platform.screen;
  if (s.LocalDisplay == kYes16) {
    s.LocalDisplay = kNo16;
    EnableEvent(door, EventKind::F10, false);  // no chat while the display is off
    screen.SetView(1, kScreenRows);
    screen.SetColor(7, 0);
    screen.Locate(1, 1);
    screen.ShowCursor(false);
    screen.Clear();
    return;
  }
  // A chat running now re-enables F10 itself when it ends.
  if (s.ChatActive != kOn1) EnableEvent(door, EventKind::F10, true);
  s.LocalDisplay = kYes16;
  // The full view is needed to reach the bar's rows; the narrower one then keeps text off them.
  screen.SetView(1, kScreenRows);
  BlankStatusBar(screen);
  screen.SetColor(7, 0);
  screen.SetView(1, kTextRows);
  screen.Locate(1, 1);
  screen.ShowCursor(true);
  UpdateStatusBar(door);
}

void SysopNextXKey(Door& door) { SysopNextKey(door, "X"); }
void SysopNextNKey(Door& door) { SysopNextKey(door, "N"); }

}  // namespace folvane
