// The watchdogs and the sysop keys: time accounting, the 30-second
// TimeCheck, CarrierLost, IdleCheck with the port refresh, the F3/F4/F7
// toggles, ToggleDisplay (F9), and the sysop-next keys (Alt+X, Alt+N).
#pragma once

#include "framework/door.h"

namespace folvane {

// NowMinute, DoorMinutes, MinutesUsed, MinutesLeft from the clock.
void UpdateTime(Door& door);
// Timer handler: UpdateStatusBar; fewer than 2 minutes left ends the session ("Y").
void TimeCheck(Door& door);
// Carrier handler: the local message, then ExitDoor "N".
void CarrierLost(Door& door);
// Called by ReadInput on every pass with a copy of LastActivity: keyboard
// time-out, and the port refresh in the idle windows of a remote session.
void IdleCheck(Door& door, float lastActivity);
// The monotonic time at which IdleCheck next has something to do for this
// LastActivity (the time-out or the next refresh window), so the input wait
// can sleep until then.
double NextIdleDeadline(Door& door, float lastActivity);
// Key handlers.
void TogglePrinterKey(Door& door);
void TogglePageBellKey(Door& door);
void ToggleCallerAlarmKey(Door& door);
void ToggleDisplay(Door& door);
void SysopNextXKey(Door& door);
void SysopNextNKey(Door& door);

}  // namespace folvane
