// Hang-up and termination signals as a line event. SIGHUP, SIGTERM, SIGINT
// and SIGQUIT only set a flag and write a byte to a self-pipe whose read end
// the clock watches, so a wait wakes at once; the line then reports carrier
// loss and the session ends through the carrier path. SIGPIPE is ignored.
#pragma once

namespace folvane {

class LinuxClock;

// Installs the handlers once (later calls do nothing).
void InstallLineSignals();
// Read end of the self-pipe, -1 before InstallLineSignals.
int LineSignalFd();
// The first signal that arrived (SIGHUP, SIGTERM, SIGINT or SIGQUIT), 0 while none has.
int LineSignalRaised();
// Empties the self-pipe; the flag stays raised.
void DrainLineSignalPipe();
// Whether a line signal has arrived: the one answer the line and the system
// share. The first look that finds one empties the pipe, stops `clock`
// watching it and wakes the next wait once (the pipe no longer does).
bool LineSignalSeen(LinuxClock& clock);
// The console's SIGWINCH and SIGTSTP, installed before ncurses starts so that
// it leaves both to the program (ncurses only catches a signal still at its
// default, and then brackets every update with a pair of sigaction calls).
// Each handler only sets a flag; a wait in progress returns (EINTR) and the
// clock's before-wait hook takes the flag. Remove puts both back to their
// defaults, carrying out a stop that was asked for and not yet taken.
void InstallConsoleSignals();
void RemoveConsoleSignals();
// True once after a SIGWINCH.
bool TakeResizeNotice();
// True once after a SIGTSTP.
bool TakeStopRequest();
// Stops the process as SIGTSTP's default would; returns when it is continued.
void StopAsAsked();
// For tests: forgets a raised signal, and that it was seen.
void ClearLineSignalForTest();

}  // namespace folvane
