// The PCBoard kinds: PCBOARD.SYS with PCBOARD.DAT and the users file, or
// USERS.SYS with the PCBOARD.SYS beside it; written back in place at exit,
// with the callers log of the node on a goodbye. The files are shared with
// the BBS's other nodes: records are read and written in place, unlocked.
#include <string>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "dropfiles/records.h"
#include "framework/program_end.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

constexpr size_t kPcboardDatLines = 90;
constexpr int kPcbSysPause = 2;     // units of PauseSeconds, DropPcboardSys
constexpr int kPcbBesidePause = 4;  // DropUsersSys

// The PCBOARD.SYS beside a USERS.SYS: the last 9 characters replaced.
std::string PcbSysBesideUsersSys(std::string_view usersSysPath) {
  std::string_view head = usersSysPath.size() > 9 ? usersSysPath.substr(0, usersSysPath.size() - 9) : "";
  return std::string(head) + "PCBOARD.SYS";
}

std::string PcbSysPathFor(const Session& s) {
  return s.DropFileType == DropFileType::DropUsersSys ? PcbSysBesideUsersSys(s.DropFilePath) : s.DropFilePath;
}

// Record 1 of a binary file of `size`-byte records; a file that does not
// hold the whole record is refused with `code`.
template <size_t N>
void ReadRecord1(Door& door, std::string_view path, std::array<uint8_t, N>& rec, int16_t code) {
  std::string bytes = door.platform.files.ReadAt(path, 0, N);
  if (bytes.size() < N) Fail(code, std::string(path) + ": shorter than one record");
  for (size_t i = 0; i < N; ++i) rec[i] = static_cast<uint8_t>(bytes[i]);
}

// Steps shared by both kinds once PCBOARD.SYS passed its size check: the
// record, the speed (empty: silent end), the other fields.
void ReadPcbRecord(Door& door, std::string_view path) {
  Session& s = door.session;
  ReadRecord1(door, path, s.PcbRecord, kErrInputPastEnd);
  TakeSpeedFields(s);
  if (s.BaudText.empty()) {
    door.config.reset();
    EndProgram();
  }
  TakePcboardSysFields(s, s.DropFileType);
}

template <size_t N>
void WriteRecord1(Door& door, std::string_view path, const std::array<uint8_t, N>& rec) {
  door.platform.files.WriteAt(path, 0, std::string_view(reinterpret_cast<const char*>(rec.data()), N));
}

// The four records of a goodbye in one write at the end of the whole records
// the log holds, so that nodes sharing the log interleave whole goodbyes: an
// append, or over an incomplete tail (which the four records always cover).
void AppendCallerLog(Door& door) {
  Session& s = door.session;
  if (s.CallerLogPath.empty()) Fail(kErrBadFileName, "empty callers log path");
  const std::string path = CallerLogFile(s);
  std::string records;
  for (const std::string& line : CallerLogLines(s, door.platform.clock.Now())) records += CallerLogRecord(line);
  FileSystem& files = door.platform.files;
  const int64_t length = files.Length(path);
  const int64_t size = static_cast<int64_t>(callerlog::kSize);
  const int64_t whole = length > 0 ? length / size * size : 0;
  if (length > whole)
    files.WriteAt(path, whole, records);
  else
    files.Append(path, records);
}

// PCBOARD.DAT beside the PCBOARD.SYS at pcbSysPath (lines 29 and 30 into
// PcbUsersPath and CallerLogPath; 90 lines needed), then the caller's record
// UserRecord of the users file.
void ReadPcboardDat(Door& door, std::string_view pcbSysPath) {
  Session& s = door.session;
  std::string datPath = Trim(pcbSysPath);
  datPath = datPath.substr(0, datPath.size() >= 3 ? datPath.size() - 3 : 0) + "DAT";
  std::vector<std::string> lines = ReadDropLines(door, datPath, kPcboardDatLines);
  if (lines.size() < kPcboardDatLines) Fail(kErrInputPastEnd, datPath + ": fewer than 90 lines");
  s.PcbUsersPath = lines[28];
  s.CallerLogPath = lines[29];

  FileSystem& files = door.platform.files;
  if (!files.Exists(s.PcbUsersPath)) Fail(kErrFileNotFound, s.PcbUsersPath);
  const int64_t size = static_cast<int64_t>(usersfile::kSize);
  if (s.UserRecord <= 0 || files.Length(s.PcbUsersPath) < s.UserRecord * size)
    Fail(kErrBadRecordNumber, s.PcbUsersPath + ": no record " + std::to_string(s.UserRecord));
  std::string bytes = files.ReadAt(s.PcbUsersPath, (s.UserRecord - 1) * size, usersfile::kSize);
  if (bytes.size() < usersfile::kSize) Fail(kErrBadRecordNumber, s.PcbUsersPath + ": record cut short");
  TakeUsersFileFields(s, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), s.DropFileType);
}

}  // namespace

void ReadPcboardSys(Door& door) {
  Session& s = door.session;
  s.DropFileType = DropFileType::DropPcboardSys;
  // A missing file fails the size check; it is not created.
  if (door.platform.files.Length(s.DropFilePath) < static_cast<int64_t>(pcbsys::kSize))
    SizeCheckFailed(door, "Error reading " + s.DropFilePath, -1, kPcbSysPause);
  ReadPcbRecord(door, s.DropFilePath);
  ReadPcboardDat(door, s.DropFilePath);
}

void ReadUsersSys(Door& door) {
  Session& s = door.session;
  s.DropFileType = DropFileType::DropUsersSys;
  const std::string pcbPath = PcbSysBesideUsersSys(s.DropFilePath);
  if (door.platform.files.Length(pcbPath) < static_cast<int64_t>(pcbsys::kSize))
    SizeCheckFailed(door, "Error reading PCBOARD.SYS", -1, kPcbBesidePause);
  ReadPcbRecord(door, pcbPath);
  ReadPcboardDat(door, pcbPath);
  // A USERS.SYS that is missing or short is refused: its record goes back at exit.
  ReadRecord1(door, s.DropFilePath, s.UsersSysRecord, kErrInputPastEnd);
  TakeUsersSysFields(s);
}

void WritePcboardSys(Door& door) {
  Session& s = door.session;
  WriteRecord1(door, PcbSysPathFor(s), PcbRecordForExit(s));
  if (s.GoodbyeMode == kOn1 && (s.DropFileType == DropFileType::DropPcboardSys || s.LocalMode == kOff1))
    AppendCallerLog(door);
  if (s.DropFileType == DropFileType::DropUsersSys) WriteRecord1(door, s.DropFilePath, UsersSysRecordForExit(s));
}

}  // namespace folvane
