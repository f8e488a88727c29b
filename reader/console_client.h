// `folvane --list` and `folvane --attach NODE`: ask the doors running under
// this user about their callers, or lend this terminal to one as its sysop's
// console until Ctrl-] (or the end of the session) gives it back, with its
// settings as they were.
#pragma once

#include <string_view>

namespace folvane {

// The argument starts one of these commands instead of a session.
bool IsConsoleCommand(std::string_view arg);
// Runs the command; returns the exit code (0 done, 1 refused or not running,
// 2 a bad command line).
int RunConsoleCommand(int argc, char** argv);

}  // namespace folvane
