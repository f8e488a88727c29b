// The one record of caller, line, time and door state. Every module reads and
// writes its fields directly; the field names and widths are the system's own.
// Numbers start at 0 and texts empty; readers fill the drop-file fields, the
// framework the rest.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace folvane {

struct Door;

// The two truth encodings. Each flag keeps one of them (see the field comments).
inline constexpr int16_t kYes16 = -1;  // -1/0 flags
inline constexpr int16_t kNo16 = 0;
inline constexpr int16_t kOn1 = 1;     // 1/0 flags
inline constexpr int16_t kOff1 = 0;

enum class DropFileType {
  None,
  DropPcboardSys,
  DropUsersSys,
  DropDoorSys,
  DropCallinfo,
  DropChainTxt,
  DropDorinfo,
  DropSfdoors,
  DropUserinfo,
  DropDoor32,
};

// DOOR32.SYS comm types (CommType) and the handle that names no descriptor.
inline constexpr int16_t kCommLocal = 0;
inline constexpr int16_t kCommSerial = 1;
inline constexpr int16_t kCommTelnet = 2;
inline constexpr int32_t kNoCommHandle = -1;

// A value a reader kept for one line or field position, in the form it was kept in.
struct KeptValue {
  enum class Form { Text, Int16, Int32, Double };
  Form form = Form::Text;
  std::string text;    // Form::Text
  double number = 0;   // the numeric forms, already rounded/clamped as stored
};

// Per kind, the kept values by line number (or field position).
struct KeptValues {
  std::map<DropFileType, std::map<int, KeptValue>> by_kind;

  std::map<int, KeptValue>& Of(DropFileType kind) { return by_kind[kind]; }
  void KeepText(DropFileType kind, int line, std::string text) {
    by_kind[kind][line] = KeptValue{KeptValue::Form::Text, std::move(text), 0};
  }
  void KeepNumber(DropFileType kind, int line, KeptValue::Form form, double value) {
    by_kind[kind][line] = KeptValue{form, {}, value};
  }
  // The kept value, or an empty text when the reader kept nothing there.
  const KeptValue& At(DropFileType kind, int line) const;

  // Per kind, every line of its text file as read with its own end (empty
  // for a last line without one), and how many of them the reader took as
  // its fields; the writer gives each line its end back and writes the lines
  // past the named ones after its own. trimmed: the reader trims every line.
  struct Line {
    std::string text;
    std::string end;
  };
  struct TextFile {
    std::vector<Line> lines;
    size_t named = 0;
    bool trimmed = false;
  };
  std::map<DropFileType, TextFile> files;
  const TextFile* FileOf(DropFileType kind) const {
    auto k = files.find(kind);
    return k == files.end() ? nullptr : &k->second;
  }

  // Per kind, whether its text file came with LF-only line ends, so that the
  // writer ends the lines it adds in the same style (CR LF when nothing was kept).
  std::map<DropFileType, bool> lf_ends;
  void KeepLfEnds(DropFileType kind, bool lf) { lf_ends[kind] = lf; }
  bool LfEnds(DropFileType kind) const {
    auto k = lf_ends.find(kind);
    return k != lf_ends.end() && k->second;
  }
};

struct Session {
  // Door and configuration.
  std::string DoorTitle;
  std::string DoorVersion;
  std::string BbsName;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string SysopName;
  std::string DropFilePath;
  ::folvane::DropFileType DropFileType = ::folvane::DropFileType::None;

  // Caller.
  std::string UserName;
  std::string UserFirstName;
  std::string AliasName;
  std::string UserCity;
  std::string HomePhone;
  std::string DataPhone;
  std::string UserPassword;  // never shown, logged or compared
  int16_t UserRecord = 0;
  int32_t SecurityLevel = 0;
  std::string LastCallDate;
  int16_t TimesOn = 0;
  int16_t Uploads = 0;
  int16_t Downloads = 0;
  double UploadKB = 0;
  double DownloadKB = 0;
  double DailyDownloadKB = 0;
  double DailyDownloadLimitKB = 0;
  double DownloadLimitBytes = 0;
  int16_t PageLength = 0;
  int16_t AnsiGraphics = 0;  // -1/0
  std::string GraphicsText;
  std::string AnsiNgText;

  // Line.
  std::string ComPortText;
  int16_t ComPort = 0;
  int16_t ComIrq = 0;
  std::string BaudText;  // exactly "LOCAL" for a local session
  std::string LockedRate;
  int16_t LocalMode = 0;        // 1/0
  int16_t ErrorCorrecting = 0;  // non-zero = yes; 1 from most readers, -1 from CALLINFO.BBS
  int16_t NodeNumber = 0;
  int16_t CommType = kCommLocal;        // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  int32_t CommHandle = kNoCommHandle;  // DOOR32.SYS: the descriptor the host left open

  // Time.
  int16_t TimeAllowed = 0;
  std::string LogonTime;
  int16_t LogonMinute = 0;
  int32_t LogonSeconds = 0;
  int16_t MinutesUsed = 0;
  int16_t DailyTimeLimit = 0;
  int16_t MinutesToday = 0;
  int16_t DoorEntryMinute = 0;
  int16_t NowMinute = 0;
  int16_t DoorMinutes = 0;
  int16_t TimeAdjust = 0;
  int16_t MinutesLeft = 0;
  float LastActivity = 0;  // seconds since midnight
  int16_t IdleLimit = 0;

  // Local console and sysop toggles.
  int16_t LocalDisplay = 0;     // -1/0
  int16_t AnsiDetected = 0;     // -1/0
  int16_t PrinterFlag = 0;      // -1/0
  int16_t PageBellFlag = 0;     // -1/0
  int16_t CallerAlarmFlag = 0;  // -1/0
  std::string SysopNextFlag;    // "N", "X", " " or empty
  int16_t HelpShown = 0;        // 1/0
  int16_t ChatActive = 0;       // 1/0

  // PCBoard kinds.
  std::array<uint8_t, 128> PcbRecord{};
  std::array<uint8_t, 258> UsersSysRecord{};
  std::string PcbUsersPath;
  std::string CallerLogPath;

  // Exit and engine state.
  int16_t LogoffRequested = 0;  // 1/0
  int16_t GoodbyeMode = 0;      // 1/0
  int16_t CursorRow = 0;
  int16_t CursorColumn = 0;
  std::string InputText;
  int16_t RawNextWrite = 0;         // 1/0, one-shot
  int16_t NoNewlineAfterInput = 0;  // 1/0, one-shot

  // Fixed texts built once by StartDoor.
  std::string CrLf;
  std::string EscChar;
  std::string ClearSeqAnsi;
  std::string KeyUp, KeyDown, KeyLeft, KeyRight;

  // Values the readers kept for their writers.
  KeptValues Kept;

  // Pending run-time error (module ERRORS).
  int16_t ErrorPending = 0;  // 1/0
  int16_t ErrorCode = 0;
  int16_t ErrorLocation = 0;
};

// True for the two PCBoard kinds, which the sysop-next keys and the status bar treat alike.
inline bool IsPcboardKind(DropFileType t) {
  return t == DropFileType::DropPcboardSys || t == DropFileType::DropUsersSys;
}

// The time accounting at a minute of the day (0-1439): NowMinute (past
// midnight when the door started before it), DoorMinutes, MinutesUsed (since
// logon, across one midnight) and MinutesLeft (never below 0).
void UpdateTime(Session& s, int minuteOfDay);
// Minutes from a time of call to a later minute of the day, across one midnight.
int MinutesSince(int logonMinute, int minuteOfDay);
// A time of call the door can believe at its start: the minutes since it
// are no more than the minutes the caller had left, or, for a time of call
// earlier the same day, less than half a day (a long call with little left).
// A 12-hour time of the afternoon is 720 minutes early; one after the time
// of day is believed only as a call across midnight within the time left.
constexpr int kHalfADayMinutes = 720;
bool TimeOfCallPlausible(int logonMinute, int entryMinute, int timeAllowed);
// UpdateTime at the clock's minute. Expired time keeps its computed figure
// (the drop file gets it); only the status bar shows it as 0.
void UpdateTimeFigures(Door& door);

}  // namespace folvane
