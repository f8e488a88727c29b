// The Linux platform bundle: real clock, files and line, and the sysop's
// console: stdin/stdout when both are terminals and not the caller's line,
// the terminal named by TESSALY_CONSOLE when the line is standard I/O, or
// none (headless: the screen model is kept, nothing is drawn, no keys).
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/ansi_console.h"
#include "platform/linux/curses_console.h"
#include "platform/linux/diag_log.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_keyboard.h"
#include "platform/linux/linux_serial_port.h"
#include "platform/linux/posix_file_system.h"
#include "platform/platform.h"

namespace folvane {

class LinuxSystem : public System {
 public:
  LinuxSystem(LocalScreen& screen, LinuxClock& clock) : console_(screen), clock_(clock) {}
  DosVersionInfo DosVersion() override { return {7, 0}; }
  void DosConsoleWrite(std::string_view text) override { console_.Feed(text); }
  bool RunShell() override { return shell_ ? shell_() : false; }
  // What RunShell does (set by the platform that owns the console).
  void SetShell(std::function<bool()> shell) { shell_ = std::move(shell); }
  // SIGHUP or SIGTERM arrived (the signal pipe stops waking the clock once seen).
  bool TerminationRequested() override;
  void DiagLog(std::string_view line) override { diag_.Write(line); }

 private:
  DiagLogWriter diag_{std::getenv("TESSALY_LOG")};
  AnsiConsole console_;
  LinuxClock& clock_;
  std::function<bool()> shell_;
};

class NoKeyboard : public Keyboard {
 public:
  std::optional<Key> NextKey() override { return std::nullopt; }
};

// Where the sysop's console is, by the environment and what stdin/stdout are.
struct ConsoleChoice {
  enum Kind { kNone, kStdio, kNamed } kind = kNone;
  std::string path;  // the terminal for kNamed
};
// getenv is the environment to consult; stdio_is_tty: stdin and stdout are terminals.
ConsoleChoice ChooseConsole(const std::function<const char*(const char*)>& getenv, bool stdio_is_tty);

class LinuxPlatform {
 public:
  LinuxPlatform();
  ~LinuxPlatform();
  Platform& Get() { return *platform_; }
  // Gives the terminal back (idempotent; safe when there is no console).
  void Shutdown();
  // A console is drawn and read (false when headless).
  bool HasConsole() const { return in_fd_ >= 0; }
  // Draws the mirror now (it is drawn before every wait anyway).
  void Present();

 private:
  bool RunShell();

  LinuxClock clock_;
  LocalScreen screen_;
  PosixFileSystem files_;
  LinuxSystem system_{screen_, clock_};
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<SerialPort> serial_;
  std::unique_ptr<Platform> platform_;

  int in_fd_ = -1, out_fd_ = -1;  // the console's descriptors
  bool own_fd_ = false;            // opened from TESSALY_CONSOLE
  FILE* in_file_ = nullptr;
  FILE* out_file_ = nullptr;
  std::unique_ptr<CursesConsole> mirror_;
  LinuxKeyboard* linux_keyboard_ = nullptr;
  bool shut_down_ = false;
};

}  // namespace folvane
