/*
 * Collects events from keys, tick, carrier and termination as pending marks and runs their
 * handlers at safe points. PumpKeys sorts local keys into events and ordinary input; SafePoint
 * calls it, checks the other sources and then runs handlers until none can run. The marks live in
 * door.events, indexed by kind, and a lower index is served first.
 */
#include "framework/events.h"

#include <limits>

#include "platform/hot_path.h"

namespace folvane {
namespace {

// kCount stands for "no event", so callers test for it before they index with a kind.
int Index(EventKind k) { return static_cast<int>(k); }

// Clears the running mark even when the handler ends the program.
struct RunningGuard {
  bool& flag;
  explicit RunningGuard(bool& f) : flag(f) { flag = true; }
  ~RunningGuard() { flag = false; }
};

}  // namespace

void InstallHandler(Door& door, EventKind kind, Handler handler) {
  door.events.handler[Index(kind)] = handler;
}

void EnableEvent(Door& door, EventKind kind, bool enabled) {
  door.events.enabled[Index(kind)] = enabled;
  // A mark left from before would otherwise run as soon as the kind was enabled again.
  if (!enabled) door.events.pending[Index(kind)] = false;
}

void StartTicks(Door& door) {
  door.events.next_tick = door.platform.clock.Monotonic() + kTickSeconds;
  EnableEvent(door, EventKind::Tick, true);
}

FOLVANE_HOT double NextTickTime(const Door& door) {
  return door.events.enabled[Index(EventKind::Tick)] ? door.events.next_tick
                                                     : std::numeric_limits<double>::infinity();
}

FOLVANE_HOT EventKind EventForKey(Key key) {
  if (!key.extended()) return EventKind::kCount;
  switch (key.scan) {
    case kScanF3: return EventKind::F3;
    case kScanF4: return EventKind::F4;
    case kScanF5: return EventKind::F5;
    case kScanF7: return EventKind::F7;
    case kScanF8: return EventKind::F8;
    case kScanF9: return EventKind::F9;
    case kScanF10: return EventKind::F10;
    case kScanAltX: return EventKind::AltX;
    case kScanAltN: return EventKind::AltN;
    default: return EventKind::kCount;
  }
}

FOLVANE_HOT EventKind TrappedEvent(const Door& door, Key key) {
  EventKind kind = EventForKey(key);
  if (kind == EventKind::kCount) return kind;
  // A key that is armed but has no handler counts as ordinary input, so it is not swallowed.
  return door.events.enabled[Index(kind)] && door.events.handler[Index(kind)] ? kind : EventKind::kCount;
}

void MarkPending(Door& door, EventKind kind) { door.events.pending[Index(kind)] = true; }

FOLVANE_HOT void PumpKeys(Door& door) {
  while (auto key = door.platform.keyboard.NextKey()) {
    EventKind kind = TrappedEvent(door, *key);
    if (kind != EventKind::kCount) MarkPending(door, kind);
    else door.keys.push_back(*key);
  }
}

FOLVANE_HOT void SafePoint(Door& door) {
  Events& ev = door.events;
  PumpKeys(door);
  // Both are asked: a termination signal also hangs the line up, and the
  // diagnostic log tells the two apart.
  bool carrier = door.platform.serial.TakeCarrierNotice();
  // Kept in the door once seen, so each later safe point marks the carrier event again.
  if (door.platform.system.TerminationRequested()) door.termination_seen = true;
  if (carrier || door.termination_seen) ev.pending[Index(EventKind::Carrier)] = true;
  if (ev.enabled[Index(EventKind::Tick)] && !door.platform.clock.SurelyBefore(ev.next_tick)) {
    double now = door.platform.clock.Monotonic();
    if (now >= ev.next_tick) {
      // Missed ticks become one event: with next_tick at 30 and now at 95, the handler runs once
      // and next_tick moves to 120.
      ev.pending[Index(EventKind::Tick)] = true;
      while (ev.next_tick <= now) ev.next_tick += kTickSeconds;
    }
  }
  for (bool ran = true; ran;) {
    ran = false;
    for (int i = 0; i < kEventKinds; ++i) {
      // A kind that is running or has no handler keeps its mark for a later pass or safe point.
      if (!ev.pending[i] || ev.running[i] || !ev.handler[i]) continue;
      // Carrier loss needs no enabling; its handler runs whenever one is installed.
      if (i != Index(EventKind::Carrier) && !ev.enabled[i]) continue;
      // Cleared before the call, so that an event raised again during the handler is not lost.
      ev.pending[i] = false;
      {
        RunningGuard guard(ev.running[i]);
        ev.handler[i](door);
      }
      ran = true;
      break;  // restart from the first kind: a handler may have raised others
    }
  }
}

}  // namespace folvane
