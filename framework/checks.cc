#include "framework/checks.h"

#include <limits>

namespace folvane {
// Placeholder until the watchdogs are built.
void UpdateTime(Door&) {}
void TimeCheck(Door&) {}
void CarrierLost(Door&) {}
void IdleCheck(Door&, float) {}
double NextIdleDeadline(Door&, float) { return std::numeric_limits<double>::infinity(); }
void TogglePrinterKey(Door&) {}
void TogglePageBellKey(Door&) {}
void ToggleCallerAlarmKey(Door&) {}
void ToggleDisplay(Door&) {}
void SysopNextXKey(Door&) {}
void SysopNextNKey(Door&) {}
}  // namespace folvane
