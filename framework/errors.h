// Module ERRORS: the error screen, the error log "TESSLY.ERR" and the end.
#pragma once

#include <cstdint>
#include <string>

#include "framework/door.h"
#include "framework/program_end.h"
#include "platform/run_time_error.h"

namespace folvane {

// The two log line forms (without the line end).
std::string ErrorLogLine(int code, int location, const DateTime& when);     // "... in Line ..."
std::string ErrorExitLogLine(int code, int location, const DateTime& when); // "... AT LINE ..."
// Appends one line to TESSLY.ERR; a failure to write loses the line only.
void AppendErrorLog(Door& door, const std::string& line);

// The error screen's wait of n units, ended early by a local key: one typed
// before the failure and still queued in door.keys, or one pressed meanwhile.
// A trapped sysop key ends it too and becomes its pending event.
void ErrorWait(Door& door, int units);

// The framework's trap: big "ERROR!", 5-second wait, then ReportError; a
// sysop key of the wait runs at the safe point after it.
[[noreturn]] void ErrorTrap(Door& door, const RunTimeError& error);
// Error text on the local screen, log line, the drop file written back once it
// was read (door.write_back, unless that is what failed), port closed, end.
[[noreturn]] void ReportError(Door& door, int16_t code, int16_t location);
// The same for a caught error: what failed (a path and the system's reason)
// is shown to the sysop on the line below; the log line keeps its form.
[[noreturn]] void ReportError(Door& door, const RunTimeError& error);

}  // namespace folvane
