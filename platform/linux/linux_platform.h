// The Linux platform bundle: real clock, files, line and, when stdin and
// stdout are a terminal (and not the caller's line), the ncurses console and
// keyboard; otherwise headless (the screen model is kept, nothing is drawn).
#pragma once

#include <memory>

#include "platform/ansi_console.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_serial_port.h"
#include "platform/linux/posix_file_system.h"
#include "platform/platform.h"

namespace folvane {

class LinuxSystem : public System {
 public:
  explicit LinuxSystem(LocalScreen& screen) : console_(screen) {}
  DosVersionInfo DosVersion() override { return {7, 0}; }
  void DosConsoleWrite(std::string_view text) override { console_.Feed(text); }
  bool RunShell() override { return false; }

 private:
  AnsiConsole console_;
};

class NoKeyboard : public Keyboard {
 public:
  std::optional<Key> NextKey() override { return std::nullopt; }
};

class LinuxPlatform {
 public:
  LinuxPlatform();
  ~LinuxPlatform();
  Platform& Get() { return *platform_; }
  // Gives the terminal back (idempotent).
  void Shutdown();

 private:
  LinuxClock clock_;
  LocalScreen screen_;
  PosixFileSystem files_;
  LinuxSystem system_{screen_};
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<SerialPort> serial_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace folvane
