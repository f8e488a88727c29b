/*
 * Builds the diagnostic log's lines and writes them. The functions that return a string only read
 * the door, so a line can be had without logging it; the Log functions pass the same string to the
 * platform's DiagLog. Each line starts with the node number held in the session at that moment, so
 * a line logged before the drop file gave one carries whatever the session started with.
 */
#include "framework/diag.h"

#include "platform/run_time_error.h"

namespace folvane {
namespace {

std::string Node(const Door& door) { return "node " + std::to_string(door.session.NodeNumber) + ": "; }

void Log(Door& door, const std::string& line) { door.platform.system.DiagLog(line); }

}  // namespace

// There is no default label, so a compiler that warns about unhandled enumerators can point out a
// new reason that has no text here.
const char* EndReasonText(EndReason reason) {
  switch (reason) {
    case EndReason::kQuit: return "quit";
    case EndReason::kGoodbye: return "goodbye";
    case EndReason::kHangUp: return "hang-up";
    case EndReason::kTimeExpired: return "time expired";
    case EndReason::kKeyboardTimeout: return "keyboard time-out";
    case EndReason::kSysop: return "sysop";
    case EndReason::kSignal: return "signal";
    case EndReason::kError: return "error";
    case EndReason::kNone: break;
  }
  return "unknown";
}

const char* DropFileKindName(DropFileType kind) {
  switch (kind) {
    case DropFileType::DropPcboardSys: return "PCBOARD.SYS";
    case DropFileType::DropUsersSys: return "USERS.SYS";
    case DropFileType::DropDoorSys: return "DOOR.SYS";
    case DropFileType::DropCallinfo: return "CALLINFO.BBS";
    case DropFileType::DropChainTxt: return "CHAIN.TXT";
    case DropFileType::DropDorinfo: return "DORINFOx.DEF";
    case DropFileType::DropSfdoors: return "SFDOORS.DAT";
    case DropFileType::DropUserinfo: return "USERINFO.DAT";
    case DropFileType::DropDoor32: return "DOOR32.SYS";
    case DropFileType::None: break;
  }
  return "no drop file";
}

std::string SessionStartLine(const Door& door) {
  const Session& s = door.session;
  std::string line = Node(door) + "session start: " + DropFileKindName(s.DropFileType) + " " +
                     door.platform.files.PathAndFile(s.DropFilePath) + ", ";
  // A local session returns here, before the serial side is asked for a description. For a remote
  // one an empty description falls back to the port number: ComPort 2 gives "line COM2".
  if (s.LocalMode == kOn1) return line + "local";
  std::string described = door.platform.serial.Describe();
  return line + "line " + (described.empty() ? "COM" + std::to_string(s.ComPort) : described);
}

std::string SessionEndLine(const Door& door) {
  return Node(door) + "session end: " + EndReasonText(door.end_reason);
}

std::string FailureLine(const Door& door, int code, const std::string& detail) {
  std::string line = Node(door) + "error " + std::to_string(code) + " " + ErrorMessageText(code);
  return detail.empty() ? line : line + ": " + detail;
}

std::string NoteLine(const Door& door, const std::string& text) { return Node(door) + text; }

std::string MissingFileLine(const Door& door, std::string_view dosPath) {
  FileSystem& files = door.platform.files;
  bool there = false;  // but no regular file
  try {
    // Length is used as a test of existence: a throw leaves there false, and 0 counts as present.
    // A directory gets through as well, which is how it comes to be called not a regular file.
    there = files.Length(dosPath) >= 0;
  } catch (const RunTimeError&) {
  }
  return Node(door) + files.PathAndFile(dosPath) + (there ? " is not a regular file" : " is not there") +
         ": the caller was shown \"File not found!\"";
}

void LogSessionStart(Door& door) { Log(door, SessionStartLine(door)); }
void LogSessionEnd(Door& door) { Log(door, SessionEndLine(door)); }
void LogFailure(Door& door, int code, const std::string& detail) { Log(door, FailureLine(door, code, detail)); }
void LogNote(Door& door, const std::string& text) { Log(door, NoteLine(door, text)); }

void LogMissingFile(Door& door, std::string_view dosPath) {
  std::string host;
  try {
    // The resolved path is the key, so two spellings of one file share one log line. When the path
    // does not resolve, its DOS spelling is the key instead.
    host = door.platform.files.Resolve(dosPath);
  } catch (const RunTimeError&) {
    host = dosPath;  // its drive is not set: the line says so
  }
  // insert reports false in second when the key was already in the set, which belongs to the door
  // and so lasts as long as it does.
  if (!door.missing_logged.insert(host).second) return;
  Log(door, MissingFileLine(door, dosPath));
}

}  // namespace folvane
