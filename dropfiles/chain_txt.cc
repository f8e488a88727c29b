// CHAIN.TXT: 21 fixed lines and nine optional ones; times in seconds, a
// local call marked by "KB" in the speed line. The writer always writes all
// 30 lines, every number padded with a blank.
#include <array>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"

namespace folvane {
namespace {

constexpr DropFileType kKind = DropFileType::DropChainTxt;
constexpr int kFixedLines = 21;
constexpr int kLines = 30;
constexpr int32_t kSecondsPerMinute = 60;

// Lines that fill no session field. The reader keeps their text and WriteChainTxt puts it back by
// the same numbers, so a change here needs the matching change in its list.
constexpr std::array kKeptTexts = {4, 5, 6, 7, 9, 17, 18, 19, 22, 23, 30};
// Kept as int16 values, not as text: they go back as the number printed anew.
constexpr std::array kKeptNumbers = {12, 13};
constexpr int kSpeedLine = 20;  // kept trimmed

// Seconds to whole minutes, the seconds first rounded to int32, the remainder dropped.
int16_t MinutesOfSeconds(const std::string& text) { return ToInt16(Int32Value(text) / kSecondsPerMinute); }

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

// The lines are all read before the caller's fields are set, so a file that breaks off early does
// not leave half a caller in the session.
void ReadChainTxt(Door& door) {
  Session& s = door.session;
  s.DropFileType = kKind;
  DateTime now = door.platform.clock.Now();
  s.LogonTime = ClockMinutes(now);
  s.LogonMinute = MinuteOfDayFromText(s.LogonTime);

  std::array<std::string, kLines + 1> line;  // line[1] .. line[30]; 22 to 30 stay empty in a short file
  bool long_form = false;
  {
    auto in = OpenTextDropFile(door, 0, -1, 0);
    for (int n = 1; n <= kFixedLines; ++n) line[n] = in->ReadLine();
    long_form = !in->AtEnd();
    if (long_form)
      for (int n = kFixedLines + 1; n <= kLines; ++n) line[n] = in->ReadLine();
    // Needs the reader still open, so it belongs inside this block.
    KeepLines(s, kKind, *in);
  }

  s.UserRecord = Int16Value(line[1]);
  s.AliasName = line[2];
  s.UserName = Trim(line[3]);
  s.LastCallDate = Trim(line[8]);
  s.PageLength = Int16Value(line[10]);
  s.SecurityLevel = Int32Value(line[11]);
  // A 1 anywhere in the line is enough. Without one the session's value stays as it was.
  if (Contains(line[14], "1")) s.AnsiGraphics = kYes16;
  // Line 15, the remote flag, is not used: line 20 alone decides.
  s.TimeAllowed = MinutesOfSeconds(line[16]);
  std::string speed = Trim(line[kSpeedLine]);
  // KB counts anywhere in the line but only in capitals.
  s.BaudText = Contains(speed, "KB") ? "LOCAL" : speed;
  s.ComPortText = line[21];
  s.ComPort = Int16Value(line[21]);

  for (int n : kKeptTexts) s.Kept.KeepText(kKind, n, line[n]);
  // The speed as read has to be kept apart, because for a local call BaudText now says LOCAL and
  // the line could not be rebuilt from it.
  s.Kept.KeepText(kKind, kSpeedLine, speed);
  for (int n : kKeptNumbers) s.Kept.KeepNumber(kKind, n, KeptValue::Form::Int16, Int16Value(line[n]));

  if (long_form) {
    s.LogonSeconds = Int32Value(line[24]);
    // 1830 seconds become 30 minutes; written back unchanged, they are 1800.
    s.MinutesUsed = MinutesOfSeconds(line[25]);
    s.UploadKB = NumberValue(line[26]);
    s.Uploads = Int16Value(line[27]);
    s.DownloadKB = NumberValue(line[28]);
    s.Downloads = Int16Value(line[29]);
  }

  s.UserFirstName = FirstNameOf(s.UserName);
  // The display flag and the node are fixed here, not taken from the file.
  s.LocalDisplay = kYes16;
  s.NodeNumber = 1;
}

void WriteChainTxt(Door& door) {
  const Session& s = door.session;
  auto kept = [&](int n) { return s.Kept.At(kKind, n).text; };
  auto kept_number = [&](int n) { return StrNumber(s.Kept.At(kKind, n).number); };
  // Seconds from minutes in 32 bits: any int16 minute count fits.
  auto seconds = [](int16_t minutes) { return StrNumber(int32_t{minutes} * kSecondsPerMinute); };
  std::vector<std::string> lines = {
      StrNumber(s.UserRecord),         // 1
      s.AliasName,                            // 2
      s.UserName,                             // 3
      kept(4),                                // 4
      kept(5),                                // 5
      kept(6),                                // 6
      kept(7),                                // 7
      s.LastCallDate,                         // 8
      kept(9),                                // 9
      StrNumber(s.PageLength),         // 10
      StrNumber(s.SecurityLevel),      // 11
      kept_number(12),                        // 12
      kept_number(13),                        // 13
      s.AnsiGraphics == kYes16 ? "1" : "0",   // 14
      s.LocalMode == kOn1 ? "0" : "1",        // 15
      seconds(s.MinutesLeft),                 // 16
      kept(17),                               // 17
      kept(18),                               // 18
      kept(19),                               // 19
      kept(kSpeedLine),                       // 20: as read, "KB" and all
      StrNumber(s.ComPort),            // 21
      kept(22),                               // 22
      kept(23),                               // 23
      StrNumber(s.LogonSeconds),       // 24
      seconds(s.MinutesUsed),                 // 25
      StrNumber(s.UploadKB),           // 26
      StrNumber(s.Uploads),            // 27
      StrNumber(s.DownloadKB),         // 28
      StrNumber(s.Downloads),          // 29
      kept(30),                               // 30
  };
  WriteDropLines(door, kKind, s.DropFilePath, lines);
}

}  // namespace folvane
