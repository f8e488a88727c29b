/*
 * Picks a drop-file reader from the end of a path and runs it on the door's session. The kind
 * DropFileTypeForPath returns is what RunDropFileReader switches on. Readers get no path argument
 * but take DropFilePath from the session, so it must be set first.
 */
#include "dropfiles/getsys.h"

#include "framework/errors.h"

namespace folvane {
namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
  // The size test comes first because the unsigned subtraction would wrap for a tail longer than
  // s.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// Matching is case-sensitive, so a lower-case path yields None.
DropFileType DropFileTypeForPath(std::string_view p) {
  if (EndsWith(p, "PCBOARD.SYS")) return DropFileType::DropPcboardSys;
  if (EndsWith(p, "USERS.SYS")) return DropFileType::DropUsersSys;
  if (EndsWith(p, "DOOR.SYS")) return DropFileType::DropDoorSys;
  if (EndsWith(p, "DOOR32.SYS")) return DropFileType::DropDoor32;
  if (EndsWith(p, "CALLINFO.BBS")) return DropFileType::DropCallinfo;
  if (EndsWith(p, "CHAIN.TXT")) return DropFileType::DropChainTxt;
  // DORINFO is searched for within the last 12 characters, the length of DORINFO1.DEF, so the
  // digit may vary and a directory name further left does not match.
  std::string_view last12 = p.size() > 12 ? p.substr(p.size() - 12) : p;
  if (last12.find("DORINFO") != std::string_view::npos) return DropFileType::DropDorinfo;
  if (EndsWith(p, "SFDOORS.DAT")) return DropFileType::DropSfdoors;
  if (EndsWith(p, "USERINFO.DAT")) return DropFileType::DropUserinfo;
  return DropFileType::None;
}

std::string SpeedOfLocalCall(const Session& s) {
  constexpr int kDoor32SpeedLine = 3, kDoorSysSpeedLine = 2;
  switch (s.DropFileType) {
    case DropFileType::DropDoor32: return s.Kept.At(s.DropFileType, kDoor32SpeedLine).text;
    case DropFileType::DropDoorSys: return s.Kept.At(s.DropFileType, kDoorSysSpeedLine).text;
    default: return {};
  }
}

std::string SiblingDoorSysPath(std::string_view p) {
  // USERINFO.DAT has 12 characters: "C:\BBS\USERINFO.DAT" gives "C:\BBS\DOOR.SYS", and a bare file
  // name gives "DOOR.SYS".
  std::string_view head = p.size() > 12 ? p.substr(0, p.size() - 12) : std::string_view();
  return std::string(head) + "DOOR.SYS";
}

void RunDropFileReader(Door& door, DropFileType kind) {
  Session& s = door.session;
  try {
    switch (kind) {
      case DropFileType::DropPcboardSys: ReadPcboardSys(door); break;
      case DropFileType::DropUsersSys: ReadUsersSys(door); break;
      case DropFileType::DropDoorSys: ReadDoorSys(door); break;
      case DropFileType::DropCallinfo: ReadCallinfo(door); break;
      case DropFileType::DropChainTxt: ReadChainTxt(door); break;
      case DropFileType::DropDorinfo: ReadDorinfo(door); break;
      case DropFileType::DropSfdoors: ReadSfdoors(door); break;
      case DropFileType::DropUserinfo: {
        std::string saved = s.DropFilePath;
        // ReadDoorSys reads whatever DropFilePath names, so the path points at the sibling for
        // that call and is put back before ReadUserinfo needs it.
        s.DropFilePath = SiblingDoorSysPath(saved);
        ReadDoorSys(door);
        s.DropFilePath = saved;
        ReadUserinfo(door);
        break;
      }
      case DropFileType::DropDoor32: ReadDoor32(door); break;
      case DropFileType::None: break;
    }
  } catch (const RunTimeError& e) {
    ReportError(door, e);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler must precede the general one to
    // keep its own error code.
    ReportError(door, kErrOutOfMemory, 0);
  } catch (const std::exception&) {
    ReportError(door, kErrIllegalFunctionCall, 0);
  }
}

}  // namespace folvane
