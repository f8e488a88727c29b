/*
 * Turns the clock's minute into the caller's time figures and looks up kept drop-file values;
 * UpdateTime needs LogonMinute, DoorEntryMinute, TimeAllowed and TimeAdjust filled beforehand.
 */
#include "framework/session.h"

#include <algorithm>
#include <cstdint>

#include "framework/door.h"

namespace folvane {

const KeptValue& KeptValues::At(DropFileType kind, int line) const {
  // Static because At returns a reference that must outlive the call; find is used so that a miss
  // adds no entry.
  static const KeptValue kEmpty;
  auto k = by_kind.find(kind);
  if (k == by_kind.end()) return kEmpty;
  auto v = k->second.find(line);
  return v == k->second.end() ? kEmpty : v->second;
}

void UpdateTime(Session& s, int minuteOfDay) {
  int now = minuteOfDay;
  // With a start at 1435, a minute of 5 becomes 1445, so DoorMinutes is 10.
  if (s.DoorEntryMinute > now) now += 1440;
  s.NowMinute = static_cast<int16_t>(now);
  s.DoorMinutes = static_cast<int16_t>(s.NowMinute - s.DoorEntryMinute);
  int used = MinutesSince(s.LogonMinute, s.NowMinute);
  s.MinutesUsed = static_cast<int16_t>(std::min(used, int{INT16_MAX}));
  // A negative TimeAdjust adds time: 5 allowed, -10 adjusted and 3 spent leave 12.
  int left = s.TimeAllowed - s.TimeAdjust - s.DoorMinutes;  // 32767 + 5 extra stays 32767
  s.MinutesLeft = static_cast<int16_t>(std::clamp(left, 0, int{INT16_MAX}));
}

int MinutesSince(int logonMinute, int minuteOfDay) {
  int used = minuteOfDay - logonMinute;
  return used < 0 ? used + 1440 : used;
}

bool TimeOfCallPlausible(int logonMinute, int entryMinute, int timeAllowed) {
  const int used = MinutesSince(logonMinute, entryMinute);
  if (used <= timeAllowed) return true;
  // Past what is left, only a call of the same day and under half a day.
  return logonMinute <= entryMinute && used < kHalfADayMinutes;
}

void UpdateTimeFigures(Door& door) {
  UpdateTime(door.session, door.platform.clock.Now().MinuteOfDay());
}

}  // namespace folvane
