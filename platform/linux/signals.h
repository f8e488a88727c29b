// Hang-up and termination signals as a line event. SIGHUP, SIGTERM, SIGINT
// and SIGQUIT only set a flag and write a byte to a self-pipe whose read end
// the clock watches, so a wait wakes at once; the line then reports carrier
// loss and the session ends through the carrier path. SIGPIPE is ignored.
#pragma once

namespace folvane {

// Installs the handlers once (later calls do nothing).
void InstallLineSignals();
// Read end of the self-pipe, -1 before InstallLineSignals.
int LineSignalFd();
// The first signal that arrived (SIGHUP, SIGTERM, SIGINT or SIGQUIT), 0 while none has.
int LineSignalRaised();
// Empties the self-pipe; the flag stays raised.
void DrainLineSignalPipe();
// For tests: forgets a raised signal.
void ClearLineSignalForTest();

}  // namespace folvane
