// The watchdogs and the sysop keys: the 30-second TimeCheck, CarrierLost,
// IdleCheck with the port refresh, the F3/F4/F7 toggles, ToggleDisplay (F9),
// and the sysop-next keys (Alt+X, Alt+N).
#pragma once

#include <string>

#include "framework/door.h"

namespace folvane {

// The line of the keyboard time-out: "Keyboard timeout after 5.0 minutes . . .".
std::string KeyboardTimeoutText(int16_t idleLimit);
// Seconds since lastActivity, counting one midnight crossing.
double IdleSeconds(double nowSeconds, double lastActivity);
// The idle limit in force: below 60 seconds it is 300.
int16_t EffectiveIdleLimit(int16_t idleLimit);
// From an idle time, the seconds until IdleCheck next has work: the limit, or
// the start of the next port-refresh window (50-55 s, 110-115 s) of a remote
// session; 0 inside a window. NextIdleDeadline wakes a moment past that.
double SecondsToIdleWork(double idle, int16_t idleLimit, bool remote);

// Timer handler: UpdateStatusBar; fewer than 2 minutes left ends the session ("Y").
void TimeCheck(Door& door);
// Carrier handler: the local message, then ExitDoor "N".
[[noreturn]] void CarrierLost(Door& door);
// Called by ReadInput on every pass with a copy of LastActivity: keyboard
// time-out, and the port refresh in the idle windows of a remote session.
void IdleCheck(Door& door, float lastActivity);
// The monotonic time at which IdleCheck next has something to do for this
// LastActivity (the time-out or the next refresh window), so the input wait
// can sleep until then.
double NextIdleDeadline(Door& door, float lastActivity);
// The same from clock readings the caller has just taken (the time of day and
// the monotonic clock).
double NextIdleDeadline(Door& door, float lastActivity, double timeOfDay, double monotonic);
// Key handlers.
void TogglePrinterKey(Door& door);
void TogglePageBellKey(Door& door);
void ToggleCallerAlarmKey(Door& door);
void ToggleDisplay(Door& door);
void SysopNextXKey(Door& door);
void SysopNextNKey(Door& door);

}  // namespace folvane
