// The diagnostic log: one line per session start, session end and failure,
// so a sysop without a screen can see why a door ended. The platform adds
// the date, time and process id; each line here starts with the node.
// Lines carry paths, line descriptions and system reasons, never the
// caller's password or anything from the caller's line.
#pragma once

#include <string>
#include <string_view>

#include "framework/door.h"

namespace folvane {

// "quit", "goodbye", "hang-up", "time expired", ... ("unknown" for kNone).
const char* EndReasonText(EndReason reason);
// The drop-file kind's name as the configuration names it ("DOOR.SYS", ...).
const char* DropFileKindName(DropFileType kind);

// "node 1: session start: DOOR.SYS C:\BBS\DOOR.SYS (/srv/bbs/door.sys), local"
// (or the line's description).
std::string SessionStartLine(const Door& door);
// "node 1: session end: quit".
std::string SessionEndLine(const Door& door);
// "node 1: error 53 File not found: QZ.CFG: No such file or directory".
std::string FailureLine(const Door& door, int code, const std::string& detail);

// "node N: " + text, for what fits none of the forms above (a start-up end).
std::string NoteLine(const Door& door, const std::string& text);

// "node 1: C:\MAG4 (/srv/folvane/MAG4) is not there: the caller was shown
// \"File not found!\"", or "is not a regular file" for one that exists.
std::string MissingFileLine(const Door& door, std::string_view dosPath);

void LogSessionStart(Door& door);
void LogSessionEnd(Door& door);
void LogFailure(Door& door, int code, const std::string& detail);
void LogNote(Door& door, const std::string& text);
// The missing file's line, once per file and session.
void LogMissingFile(Door& door, std::string_view dosPath);

}  // namespace folvane
