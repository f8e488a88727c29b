// The System service on Linux: DOS version 7.0, the ANSI console driver onto
// the screen model, the diagnostic log, the termination signals, and the
// sysop's shell as the console (when there is one) runs it.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ansi_console.h"
#include "platform/linux/diag_log.h"
#include "platform/linux/linux_clock.h"
#include "platform/local_screen.h"
#include "platform/system.h"

namespace folvane {

// TESSALY_NODE's node number: 1 to 32767 in digits, else 0.
int NodeOfText(const char* text);
// Where Synchronet looks for the hang-up request: hangup.now in the node
// directory `node_dir` (SBBSNODE, with or without its closing slash).
std::string HangUpRequestPath(const std::string& node_dir);

class LinuxSystem : public System {
 public:
  LinuxSystem(LocalScreen& screen, LinuxClock& clock) : console_(screen), clock_(clock) {}
  DosVersionInfo DosVersion() override { return {7, 0}; }
  void DosConsoleWrite(std::string_view text) override { console_.Feed(text); }
  bool RunShell() override { return shell_ ? shell_() : false; }
  // What RunShell does (set by the platform that owns the console).
  void SetShell(std::function<bool()> shell) { shell_ = std::move(shell); }
  // SIGHUP, SIGTERM, SIGINT or SIGQUIT arrived. Once seen, the signal pipe
  // stops waking the clock and the next wait returns at once.
  bool TerminationRequested() override;
  void DiagLog(std::string_view line) override { diag_.Write(line); }
  int WrapperNode() override;
  bool HostHangUp() override;

 private:
  DiagLogWriter diag_{std::getenv("TESSALY_LOG")};
  AnsiConsole console_;
  LinuxClock& clock_;
  std::function<bool()> shell_;
};

}  // namespace folvane
