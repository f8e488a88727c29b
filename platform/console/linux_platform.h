// The Linux platform bundle: the operating system's services (clock, files,
// line, system) and the sysop's console on top of them. It sits in the
// console wing because it is the one place that needs both; the OS services
// never include the wing.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/console/console_host.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/posix_file_system.h"
#include "platform/local_screen.h"
#include "platform/platform.h"
#include "platform/serial_port.h"

namespace folvane {

class LinuxPlatform {
 public:
  LinuxPlatform();
  ~LinuxPlatform();
  Platform& Get() { return *platform_; }
  // Gives the terminal back (idempotent; safe when there is no console).
  void Shutdown() { console_.Shutdown(); }
  bool HasConsole() const { return console_.HasConsole(); }
  bool Attached() const { return console_.Attached(); }
  void Present() { console_.Present(); }
  // What the console socket tells of the session (see ConsoleHost). Set by main.
  void SetSessionInfo(std::function<std::optional<AttachServer::NodeInfo>()> info) {
    console_.SetSessionInfo(std::move(info));
  }
  void SetBarWord(BarWord word) { console_.SetBarWord(std::move(word)); }

 private:
  LinuxClock clock_;
  LocalScreen screen_;
  PosixFileSystem files_;
  LinuxSystem system_{screen_, clock_};
  std::unique_ptr<SerialPort> serial_;
  ConsoleHost console_{clock_, screen_, system_};
  std::unique_ptr<Platform> platform_;
};

}  // namespace folvane
