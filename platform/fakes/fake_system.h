// Records system calls; DosConsoleWrite interprets ANSI onto the given screen.
#pragma once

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
    return shell_works;
  }

  bool TerminationRequested() override { return terminate; }

  DosVersionInfo version{7, 0};
  bool terminate = false;
  bool shell_works = true;
  int shells = 0;
  std::string console_text;

 private:
  AnsiConsole console_;
};

}  // namespace folvane
