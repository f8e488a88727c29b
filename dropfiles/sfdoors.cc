// SFDOORS.DAT: 32 lines with flags as "TRUE"/"FALSE" and times as seconds
// since midnight. The file has no logon minute or last-call date the door can
// use, so those come from the clock; the write-back puts all 32 lines back.
#include <string>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"

namespace folvane {
namespace {

constexpr DropFileType kKind = DropFileType::DropSfdoors;
// Bounds the reader's loop only. The writer lists its own 32 entries, so a change to one has to be
// matched in the other.
constexpr int kLines = 32;

// Seconds since midnight as "h:m", no leading zeros: 32700 gives "9:5".
std::string LogonTimeOfSeconds(int32_t seconds) {
  // 35280 gives 9 hours with 2880 seconds over, and 2880 / 60 is 48: "9:48". Seconds short of a
  // full minute are dropped.
  return std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
}

}  // namespace

void ReadSfdoors(Door& door) {
  Session& s = door.session;
  KeptValues& kept = s.Kept;
  s.DropFileType = kKind;
  const DateTime now = door.platform.clock.Now();
  s.LocalDisplay = kYes16;
  s.LastCallDate = TodayDate(now);
  s.LogonTime = ClockMinutes(now);
  s.LogonMinute = MinuteOfDayFromText(s.LogonTime);
  s.TimesOn = 1;

  auto in = OpenTextDropFile(door, 0, -1, 0);
  for (int n = 1; n <= kLines; ++n) {
    std::string line = in->ReadLine();
    switch (n) {
      case 1: s.UserRecord = Int16Value(line); break;
      case 2: s.UserName = Trim(line); break;
      case 3: s.UserPassword = Trim(line); break;
      case 4: s.UserFirstName = Trim(line); break;
      case 5: s.BaudText = NumberValue(line) == 0 ? std::string("LOCAL") : line; break;
      // Text with the value zero means local, so "0", " 0", "LOCAL" and an empty line all become
      // "LOCAL". Other text is stored untrimmed: "9600 " keeps its blank.
      case 6:
        s.ComPortText = line;
        s.ComPort = Int16Value(line);
        break;
      case 7: s.TimeAllowed = Int16Value(line); break;
      case 8: kept.KeepNumber(kKind, 8, KeptValue::Form::Int32, Int32Value(line)); break;
      case 10:
        kept.KeepText(kKind, 10, line);
        if (Upper(Trim(line)) == "TRUE") s.AnsiDetected = s.AnsiGraphics = kYes16;
        break;
      case 11: s.SecurityLevel = Int32Value(line); break;
      case 12: s.Uploads = Int16Value(line); break;
      case 13: s.Downloads = Int16Value(line); break;
      case 14: s.DailyTimeLimit = Int16Value(line); break;
      case 15:
        s.LogonSeconds = Int32Value(line);
        s.LogonTime = LogonTimeOfSeconds(s.LogonSeconds);
        break;
      case 16: kept.KeepNumber(kKind, 16, KeptValue::Form::Int32, Int32Value(line)); break;
      case 21:
        if (Upper(line) == "TRUE") s.ErrorCorrecting = kOn1;
        break;
      case 24: s.NodeNumber = Int16Value(line); break;
      case 25:
      case 26: kept.KeepNumber(kKind, n, KeptValue::Form::Int16, Int16Value(line)); break;
      case 27: kept.KeepNumber(kKind, 27, KeptValue::Form::Double, NumberValue(line)); break;
      case 28: s.DailyDownloadKB = NumberValue(line); break;
      case 29: s.UploadKB = NumberValue(line); break;
      case 30: s.DownloadKB = NumberValue(line); break;
      case 31: s.HomePhone = line; break;
      case 32: s.UserCity = line; break;
      default: kept.KeepText(kKind, n, line); break;  // 9, 17-20, 22, 23
    }
  }
  KeepLines(s, kKind, *in);
}

void WriteSfdoors(Door& door) {
  const Session& s = door.session;
  // For the lines stored with KeepText: 9, 10, 17 to 20, 22 and 23. The line number is the key, so
  // it must be the same in reader and writer.
  auto kept = [&](int line) { return s.Kept.At(kKind, line).text; };
  // For the lines stored with KeepNumber: 8, 16 and 25 to 27.
  auto keptNumber = [&](int line) { return NumberText(s.Kept.At(kKind, line).number); };
  std::vector<std::string> lines = {
      NumberText(s.UserRecord),
      s.UserName,
      s.UserPassword,
      s.UserFirstName,
      s.BaudText == "LOCAL" ? std::string("0") : s.BaudText,
      s.ComPortText,
      NumberText(s.MinutesLeft),
      keptNumber(8),
      kept(9),
      kept(10),
      NumberText(s.SecurityLevel),
      NumberText(s.Uploads),
      NumberText(s.Downloads),
      NumberText(s.DailyTimeLimit),
      NumberText(s.LogonSeconds),
      keptNumber(16),
      kept(17),
      kept(18),
      kept(19),
      kept(20),
      s.ErrorCorrecting == kOn1 ? "TRUE" : "FALSE",
      kept(22),
      kept(23),
      NumberText(s.NodeNumber),
      keptNumber(25),
      keptNumber(26),
      keptNumber(27),
      NumberText(s.DailyDownloadKB),
      NumberText(s.UploadKB),
      NumberText(s.DownloadKB),
      s.HomePhone,
      s.UserCity,
  };
  WriteDropLines(door, kKind, s.DropFilePath, lines);
}

}  // namespace folvane
