// DOOR.SYS: 52 lines, one value per line, each trimmed on reading. The
// reader keeps the lines the door does not use; the writer puts all 52 back
// with the caller's current time, level and toggles.
#include <array>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"

namespace folvane {
namespace {

constexpr DropFileType kKind = DropFileType::DropDoorSys;
constexpr int kLines = 52;
constexpr int kNodeLine = 4;
// A shorter file is turned away by the size check before a line is read. One of exactly 12 bytes
// passes it and then fails in ReadLine when its lines run out.
constexpr int64_t kMinimumBytes = 12;
constexpr int kSizeCheckPause = 3;

// Lines kept as text and as int16 numbers, by line number.
constexpr std::array kKeptTexts = {2, 18, 22, 23, 24, 25, 27, 32, 33, 34, 35, 37, 40, 43, 45, 50};
constexpr std::array kKeptNumbers = {3, 41, 42, 46, 47, 51, 52};

// Port line: "COM1:" to "COM4:" exactly, or without the colon as WWIV
// writes it, else 0 (a local call).
int16_t DoorSysPort(const std::string& text) {
  static const std::array<std::string, 4> kPorts = {"COM1:", "COM2:", "COM3:", "COM4:"};
  // The comparison is exact: "COM2" matches the first four characters of the second entry and
  // gives 1 + 1 = 2, while "com1:", "COM5" and "COM1::" match no entry.
  for (size_t i = 0; i < kPorts.size(); ++i)
    if (text == kPorts[i] || text == kPorts[i].substr(0, 4)) return static_cast<int16_t>(i + 1);
  return 0;
}

// Only a capital "Y" counts as yes; "y", "?" or an empty line becomes kNo16, which YesNo turns
// into "N".
int16_t YesFlag(const std::string& text) { return text == "Y" ? kYes16 : kNo16; }
std::string YesNo(int16_t flag) { return flag == kYes16 ? "Y" : "N"; }

}  // namespace

// The 52 lines are collected first and converted afterwards, so a file that ends early changes the
// node number but none of the fields filled below the loop. DropFileType is set last and so marks
// a completed read.
void ReadDoorSys(Door& door) {
  Session& s = door.session;
  std::array<std::string, kLines + 1> line;  // line[1] .. line[52]
  {
    auto in = OpenTextDropFile(door, kMinimumBytes, -1, kSizeCheckPause);
    for (int n = 1; n <= kLines; ++n) {
      line[n] = Trim(in->ReadLine());
      // Set at once, so that a failure further on is logged under the node.
      if (n == kNodeLine) s.NodeNumber = Int16Value(line[n]);
    }
    KeepLines(s, kKind, *in, /*trimmed=*/true);
  }

  s.ComPortText = line[1];
  s.BaudText = line[2];
  s.ComPort = DoorSysPort(line[1]);
  if (s.ComPort == 0) s.BaudText = "LOCAL";

  for (int n : kKeptTexts) s.Kept.KeepText(kKind, n, line[n]);
  for (int n : kKeptNumbers) s.Kept.KeepNumber(kKind, n, KeptValue::Form::Int16, Int16Value(line[n]));

  s.LockedRate = line[5];
  s.LocalDisplay = YesFlag(line[6]);
  s.PrinterFlag = YesFlag(line[7]);
  s.PageBellFlag = YesFlag(line[8]);
  s.CallerAlarmFlag = YesFlag(line[9]);
  s.UserName = line[10];
  s.UserCity = line[11];
  s.HomePhone = line[12];
  s.DataPhone = line[13];
  s.UserPassword = line[14];
  // The level needs 32 bits: 99999 is held as it is here, where Int16Value would clamp it to
  // 32767.
  s.SecurityLevel = Int32Value(line[15]);
  s.TimesOn = Int16Value(line[16]);
  // A date not in its form ("Never.") stays as read, on the bar and in the file.
  s.LastCallDate = IsDoorSysDateForm(line[17]) ? DoorSysDate(line[17]) : line[17];
  s.TimeAllowed = Int16Value(line[19]);
  s.GraphicsText = line[20];
  s.AnsiGraphics = line[20] == "GR" ? kYes16 : kNo16;
  s.PageLength = Int16Value(line[21]);
  s.UserRecord = Int16Value(line[26]);
  s.Uploads = Int16Value(line[28]);
  s.Downloads = Int16Value(line[29]);
  s.DailyDownloadKB = NumberValue(line[30]);
  s.DailyDownloadLimitKB = NumberValue(line[31]);
  s.AliasName = line[36];
  s.ErrorCorrecting = line[38] == "Y" ? kOn1 : kOff1;
  s.AnsiNgText = line[39];
  s.LogonTime = line[44];
  // "21:14" gives 21 * 60 + 14 = 1274, and "9:05" gives 545 like "09:05".
  s.LogonMinute = MinuteOfDayFromText(line[44]);
  s.UploadKB = NumberValue(line[48]);
  s.DownloadKB = NumberValue(line[49]);

  s.UserFirstName = FirstNameOf(s.UserName);
  s.DropFileType = kKind;
}

void WriteDoorSys(Door& door) {
  const Session& s = door.session;
  auto kept = [&](int n) { return s.Kept.At(kKind, n).text; };
  // The number is formatted afresh, so a line read as "08" was kept as 8 and becomes "8" here.
  auto kept_number = [&](int n) { return NumberText(s.Kept.At(kKind, n).number); };
  std::vector<std::string> lines = {
      s.ComPortText,                        // 1
      kept(2),                              // 2: the speed as read
      kept_number(3),                       // 3
      NumberText(s.NodeNumber),             // 4
      s.LockedRate,                         // 5
      YesNo(s.LocalDisplay),                // 6
      YesNo(s.PrinterFlag),                 // 7
      YesNo(s.PageBellFlag),                // 8
      YesNo(s.CallerAlarmFlag),             // 9
      s.UserName,                           // 10
      s.UserCity,                           // 11
      s.HomePhone,                          // 12
      s.DataPhone,                          // 13
      s.UserPassword,                       // 14
      NumberText(s.SecurityLevel),          // 15
      NumberText(s.TimesOn),                // 16
      s.LastCallDate,                       // 17
      kept(18),                             // 18: seconds as read, not recomputed
      NumberText(s.MinutesLeft),            // 19
      s.GraphicsText,                       // 20
      NumberText(s.PageLength),             // 21
      kept(22),                             // 22
      kept(23),                             // 23
      kept(24),                             // 24
      kept(25),                             // 25
      NumberText(s.UserRecord),             // 26
      kept(27),                             // 27
      NumberText(s.Uploads),                // 28
      NumberText(s.Downloads),              // 29
      NumberText(s.DailyDownloadKB),        // 30
      NumberText(s.DailyDownloadLimitKB),   // 31
      kept(32),                             // 32
      kept(33),                             // 33
      kept(34),                             // 34
      kept(35),                             // 35
      s.AliasName,                          // 36
      kept(37),                             // 37
      s.ErrorCorrecting == kOn1 ? "Y" : "N",  // 38
      s.AnsiNgText,                         // 39
      kept(40),                             // 40
      kept_number(41),                      // 41
      kept_number(42),                      // 42
      kept(43),                             // 43
      door.logon_time_as_read.value_or(s.LogonTime),  // 44
      kept(45),                             // 45
      kept_number(46),                      // 46
      kept_number(47),                      // 47
      NumberText(s.UploadKB),               // 48
      NumberText(s.DownloadKB),             // 49
      kept(50),                             // 50
      kept_number(51),                      // 51
      kept_number(52),                      // 52
  };
  WriteDropLines(door, kKind, s.DropFilePath, lines);
}

}  // namespace folvane
