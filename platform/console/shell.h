// The sysop's command shell ($SHELL, or /bin/sh) on the console's terminal.
// On the door's own controlling terminal the shell simply inherits it. On
// any other terminal (one named by TESSALY_CONSOLE, which is some other
// session's) the shell gets a pseudo-terminal of its own, relayed to the
// console, so that it has job control and Ctrl-C reaches its command; when
// no pseudo-terminal can be had, the console is told so and the shell runs
// without job control.
#pragma once

#include <string>

namespace folvane {

struct ShellConsole {
  int in_fd = -1, out_fd = -1;
};

// Clears the console, runs the shell interactively and waits until the
// sysop leaves it. The console's modes are as the shell should find them
// (cooked) when called, and are the same again on return. SIGINT and SIGQUIT
// are ignored by the door meanwhile. False when the shell could not start.
bool RunSysopShell(const ShellConsole& console, const std::string& shell);

// The shell to run: $SHELL when set and not empty, else /bin/sh.
std::string SysopShellPath();

// The console is not the door's controlling terminal: the shell needs a
// terminal of its own to have job control.
bool ConsoleNeedsOwnTerminal(int fd);

}  // namespace folvane
