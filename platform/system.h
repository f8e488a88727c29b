// Operating-system services the door uses beyond files: the version query,
// console output through an ANSI-aware console driver, and the command shell.
#pragma once

#include <string_view>

namespace folvane {

struct DosVersionInfo {
  int major = 0, minor = 0;
};

class System {
 public:
  virtual ~System() = default;
  // The operating system's version; a major of 0 is reported as 1.0 by the caller.
  virtual DosVersionInfo DosVersion() = 0;
  // Writes text to the local console through an ANSI-interpreting console driver.
  virtual void DosConsoleWrite(std::string_view text) = 0;
  // Runs the command shell interactively until the sysop leaves it. Returns
  // false when no shell can run here (headless, or it could not start).
  virtual bool RunShell() = 0;
  // The host asked the door to end (a hang-up or termination signal); the
  // framework ends the session as after a carrier loss.
  virtual bool TerminationRequested() { return false; }
  // The node a host's wrapper runs (TESSALY_NODE, 1-32767), 0 when none:
  // the node of a drop file that carries none.
  virtual int WrapperNode() { return 0; }
  // Asks the host to hang up, where it offers a way of its own (Synchronet:
  // a file hangup.now in its node directory, SBBSNODE). True under such a
  // host, asked or not (a failure is logged): its line is then left alone.
  virtual bool HostHangUp() { return false; }
  // One line for the diagnostic log (the system log or TESSALY_LOG); the
  // platform adds the date, time and process id. Never the caller's line.
  virtual void DiagLog(std::string_view line) { (void)line; }
};

}  // namespace folvane
