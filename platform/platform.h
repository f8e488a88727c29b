// The bundle of platform services. main builds the Linux one; tests build fakes.
#pragma once

#include <optional>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/local_screen.h"
#include "platform/serial_port.h"
#include "platform/system.h"

namespace folvane {

struct Platform {
  Clock& clock;
  LocalScreen& screen;
  Keyboard& keyboard;
  SerialPort& serial;
  FileSystem& files;
  System& system;
};

// Waits n PauseSeconds units; a local key ends the wait early and is
// returned (consumed), and a termination request ends it with none.
// Caller's bytes that arrive meanwhile stay unread.
std::optional<Key> WaitForKey(Platform& platform, int units);
inline void WaitOrKey(Platform& platform, int units) { WaitForKey(platform, units); }

}  // namespace folvane
