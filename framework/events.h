// Pending events and safe points. Event sources (trapped local keys, the
// 30-second tick, the carrier-lost notice) only mark an event pending;
// SafePoint runs the pending handlers, each guarded so it never runs inside
// itself. Only the framework core calls SafePoint.
#pragma once

#include "framework/door.h"

namespace folvane {

// Installs a handler (not yet enabled).
void InstallHandler(Door& door, EventKind kind, Handler handler);
// Enables or disables a trapped key or the tick. A disabled key reaches the
// input as an ordinary extended key.
void EnableEvent(Door& door, EventKind kind, bool enabled);
// Arms the 30-second tick from now.
void StartTicks(Door& door);

// Moves local keys from the keyboard into the door: trapped keys become
// pending events, all others queue in door.keys.
void PumpKeys(Door& door);
// Notes what the sources say (keys, tick, carrier notice) and runs every
// pending handler that is not already running.
void SafePoint(Door& door);
// The monotonic time of the next tick, or +inf when the tick is not armed.
double NextTickTime(const Door& door);

// The trapped event for a key, or kCount when the key is not one of them.
EventKind EventForKey(Key key);
// The event this key raises now (trapped and armed), or kCount.
EventKind TrappedEvent(const Door& door, Key key);
// Marks an event pending, to run at the next safe point.
void MarkPending(Door& door, EventKind kind);

}  // namespace folvane
