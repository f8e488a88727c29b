// Records system calls; DosConsoleWrite interprets ANSI onto the given screen.
// The diagnostic log's lines are kept in `diag`; `during_shell` runs while the
// shell would (a test looks at what the caller has seen by then).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ansi_console.h"
#include "platform/system.h"

namespace folvane {

class FakeSystem : public System {
 public:
  explicit FakeSystem(LocalScreen& screen) : console_(screen) {}
  DosVersionInfo DosVersion() override { return version; }
  void DosConsoleWrite(std::string_view text) override {
    console_text += text;
    console_.Feed(text);
  }
  bool RunShell() override {
    ++shells;
    if (during_shell) during_shell();
    return shell_works;
  }
  void DiagLog(std::string_view line) override { diag.emplace_back(line); }

  bool TerminationRequested() override { return terminate; }
  int WrapperNode() override { return wrapper_node; }
  bool HostHangUp() override {
    if (host_hangs_up) ++host_hangups;
    return host_hangs_up;
  }

  DosVersionInfo version{7, 0};
  bool terminate = false;
  int wrapper_node = 0;
  bool host_hangs_up = false;  // a host with a hang-up of its own (Synchronet)
  int host_hangups = 0;
  bool shell_works = true;
  int shells = 0;
  std::function<void()> during_shell;
  std::vector<std::string> diag;
  std::string console_text;

 private:
  AnsiConsole console_;
};

}  // namespace folvane
