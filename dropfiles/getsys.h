// Module GETSYS: the drop-file readers and the choice among them by name.
// Each reader reads DropFilePath (and the files its kind names), fills the
// session, sets DropFileType, or throws RunTimeError / ends the program.
#pragma once

#include <string>
#include <string_view>

#include "framework/door.h"

namespace folvane {

void ReadPcboardSys(Door& door);
void ReadUsersSys(Door& door);
void ReadDoorSys(Door& door);
void ReadCallinfo(Door& door);
void ReadChainTxt(Door& door);
void ReadDorinfo(Door& door);
void ReadSfdoors(Door& door);
void ReadUserinfo(Door& door);
// DOOR32.SYS: the line (CommType, CommHandle), the caller, level, minutes,
// emulation and node; a local session for comm type 0, else COM1 at the baud.
void ReadDoor32(Door& door);

// The kind the drop-file path selects (None for a configuration error).
DropFileType DropFileTypeForPath(std::string_view upperPath);
// Runs the reader(s) for that kind under the readers' error trap, which hands
// any run-time error to ReportError (no big "ERROR!").
void RunDropFileReader(Door& door, DropFileType kind);
// The speed a DOOR32.SYS or DOOR.SYS gave for a call it took as local
// (empty for other kinds), for a session that is remote after all.
std::string SpeedOfLocalCall(const Session& s);
// The sibling DOOR.SYS path of a USERINFO.DAT path (last 12 characters replaced).
std::string SiblingDoorSysPath(std::string_view userinfoPath);

}  // namespace folvane
