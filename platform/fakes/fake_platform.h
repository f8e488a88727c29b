// A whole platform of fakes for in-process tests: virtual clock, scripted
// keyboard and caller's line, the real screen model and the real file system.
#pragma once

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_keyboard.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/fake_system.h"
#include "platform/linux/posix_file_system.h"
#include "platform/platform.h"

namespace folvane {

struct FakePlatform {
  explicit FakePlatform(DateTime start = DateTime{2026, 12, 22, 10, 0, 0}) : clock(start) {}
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  FakeClock clock;
  LocalScreen screen;
  FakeKeyboard keyboard{clock};
  FakeSerialPort serial{clock};
  PosixFileSystem files;
  FakeSystem system{screen};
  Platform platform{clock, screen, keyboard, serial, files, system};
};

}  // namespace folvane
