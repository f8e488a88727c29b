// CALLINFO.BBS: 30 fixed lines and up to six optional ones. The speed comes
// as a one-digit code, turned into a speed text on reading and back into the
// code on writing; the write-back always has all 36 lines.
#include <string>
#include <string_view>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"

namespace folvane {
namespace {

// Reader and writer both use this type with a line number as the key for kept values, so a line
// stored on reading is found again on writing.
constexpr DropFileType kKind = DropFileType::DropCallinfo;
constexpr int64_t kMinimumLength = 12;
constexpr int kLightRed = 12;
constexpr int kSizePause = 3;
constexpr int kFixedLines = 30;
constexpr int kAllLines = 36;

struct SpeedCode {
  std::string_view code;
  std::string_view baud;
};
// Searched in both directions, so each code and each speed text may appear only once.
constexpr SpeedCode kSpeedCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

// Line 2's code as a speed text; a code outside the table stays as it is.
std::string BaudOfCode(const std::string& code) {
  // The match is exact: "3" gives "9600", but "3" followed by a blank comes back unchanged.
  for (const auto& c : kSpeedCodes)
    if (c.code == code) return std::string(c.baud);
  return code;
}

// The code for a speed text; empty when the table does not know it.
std::string CodeOfBaud(const std::string& baud) {
  for (const auto& c : kSpeedCodes)
    if (c.baud == baud) return std::string(c.code);
  return {};
}

// "COM1" to "COM4", with or without a colon; 0 for any other text.
int16_t PortOfLine(const std::string& line) {
  // The length is tested first, so the indexing here and below stays within the line. "COM12"
  // fails because a fifth character must be a colon, and "com1" fails on case.
  bool form = (line.size() == 4 || (line.size() == 5 && line[4] == ':')) && line.compare(0, 3, "COM") == 0;
  return form && line[3] >= '1' && line[3] <= '4' ? static_cast<int16_t>(line[3] - '0') : 0;
}

}  // namespace

// Lines the session has a field for go there; the rest are kept under their line number for
// WriteCallinfo. Some lines do both, where the field holds only part of the text or a converted
// form.
void ReadCallinfo(Door& door) {
  Session& s = door.session;
  KeptValues& kept = s.Kept;
  s.DropFileType = kKind;
  auto in = OpenTextDropFile(door, kMinimumLength, kLightRed, kSizePause);

  for (int n = 1; n <= kFixedLines; ++n) {
    std::string line = in->ReadLine();
    switch (n) {
      case 1: s.UserName = line; break;
      case 2:
        kept.KeepText(kKind, 2, line);  // the code as read, for a speed outside the table
        s.BaudText = BaudOfCode(line);
        break;
      case 3: s.UserCity = line; break;
      case 4: s.SecurityLevel = Int32Value(line); break;
      case 5: s.TimeAllowed = Int16Value(line); break;
      case 6:
        s.GraphicsText = line;
        // Trimming serves only this comparison, which is case-sensitive; the write-back uses the
        // untrimmed text.
        s.AnsiGraphics = Trim(line) == "COLOR" ? kYes16 : kNo16;
        break;
      case 7: s.UserPassword = line; break;
      case 8: s.UserRecord = Int16Value(line); break;
      case 9: s.MinutesUsed = Int16Value(line); break;
      case 11:
        kept.KeepText(kKind, 11, line);
        // Only the first five characters count, so "13:05:22" becomes "13:05"; an empty line gives
        // an empty time.
        s.LogonTime = Trim(std::string_view(line).substr(0, 5));
        s.LogonMinute = MinuteOfDayFromText(s.LogonTime);
        break;
      case 13: kept.KeepNumber(kKind, 13, KeptValue::Form::Int16, Int16Value(line)); break;
      case 14: s.DailyDownloadLimitKB = NumberValue(line); break;
      case 15: s.DailyDownloadKB = NumberValue(line); break;
      case 16: kept.KeepNumber(kKind, 16, KeptValue::Form::Double, NumberValue(line)); break;
      case 17: s.HomePhone = line; break;
      case 18:
        kept.KeepText(kKind, 18, line);
        s.LastCallDate = CallinfoDate(line);
        break;
      case 22: s.TimesOn = Int16Value(line); break;
      case 23: s.PageLength = Int16Value(line); break;
      case 25: s.Uploads = Int16Value(line); break;
      case 26: s.Downloads = Int16Value(line); break;
      case 28:
        kept.KeepText(kKind, 28, line);
        if (Upper(Trim(line)) == "LOCAL") s.BaudText = "LOCAL";
        break;
      case 29:
        s.ComPortText = line;
        s.ComPort = PortOfLine(line);
        if (s.ComPort == 0) s.BaudText = "LOCAL";
        break;
      default: kept.KeepText(kKind, n, line); break;  // 10, 12, 19-21, 24, 27, 30
    }
  }

  s.NodeNumber = 1;
  for (int n = kFixedLines + 1; n <= kAllLines && !in->AtEnd(); ++n) {
    std::string line = in->ReadLine();
    switch (n) {
      case 31: s.LockedRate = line; break;
      case 33:
        kept.KeepText(kKind, 33, line);
        if (line.find("MNP") != std::string::npos) s.ErrorCorrecting = kYes16;
        break;
      case 35: s.NodeNumber = Int16Value(line); break;
      default: kept.KeepText(kKind, n, line); break;  // 32, 34, 36
    }
  }
  // Needs the open reader, so it must come before the reset.
  KeepLines(s, kKind, *in);
  in.reset();

  s.LocalDisplay = kYes16;
  s.UserFirstName = FirstNameOf(s.UserName);
}

// Builds the file from the session's present values and fills the other lines from what
// ReadCallinfo kept.
void WriteCallinfo(Door& door) {
  const Session& s = door.session;
  auto kept = [&](int line) { return s.Kept.At(kKind, line).text; };
  auto keptNumber = [&](int line) { return NumberText(s.Kept.At(kKind, line).number); };
  std::string code = CodeOfBaud(s.BaudText);
  // A code outside the table survives this way: "7" was read as speed text "7", has no code here,
  // and is written as the kept "7".
  if (code.empty()) code = kept(2);

  std::vector<std::string> lines = {
      s.UserName,
      code,
      s.UserCity,
      NumberText(s.SecurityLevel),
      NumberText(s.MinutesLeft),
      s.GraphicsText,
      s.UserPassword,
      NumberText(s.UserRecord),
      NumberText(s.MinutesUsed),
      kept(10),
      kept(11),
      kept(12),
      keptNumber(13),
      NumberText(s.DailyDownloadLimitKB),
      NumberText(s.DailyDownloadKB),
      keptNumber(16),
      s.HomePhone,
      kept(18),
      kept(19),
      kept(20),
      kept(21),
      NumberText(s.TimesOn),
      NumberText(s.PageLength),
      kept(24),
      NumberText(s.Uploads),
      NumberText(s.Downloads),
      kept(27),
      kept(28),
      s.ComPortText,
      kept(30),
      s.LockedRate,
      kept(32),
      kept(33),
      kept(34),
      NumberText(s.NodeNumber),
      kept(36),
  };
  WriteDropLines(door, kKind, s.DropFilePath, lines);
}

}  // namespace folvane
