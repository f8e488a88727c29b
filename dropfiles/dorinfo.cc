// DORINFOx.DEF: 12 lines (13 in some variants) naming the line, the caller
// and the caller's level and minutes; x is the node digit. The door fills the
// statistics the file lacks from the clock or with fixed values, and writes
// the level and minutes back as padded numbers.
#include <string>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"
#include "framework/text_forms.h"

namespace folvane {
namespace {

constexpr DropFileType kKind = DropFileType::DropDorinfo;
constexpr int64_t kMinimumLength = 12;
constexpr int kLightRed = 12;
constexpr int kSizePause = 3;
constexpr char kLocalPort[] = "COM0";
constexpr char kNoLastCall[] = "01-01-80";

// The speed line's text before its first blank; empty when it holds none.
std::string SpeedOfLine(const std::string& line) {
  size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : line.substr(0, blank);
}

// "COM1" to "COM4" give their number; anything else, "COM0" included, gives 1.
int16_t PortOfLine(const std::string& line) {
  if (line.size() == 4 && line.compare(0, 3, "COM") == 0 && line[3] >= '1' && line[3] <= '4')
    return static_cast<int16_t>(line[3] - '0');
  return 1;
}

// Graphics are off only for a "0" after leading blanks.
int16_t GraphicsOfLine(const std::string& line) {
  size_t first = line.find_first_not_of(' ');
  return first != std::string::npos && line.compare(first, std::string::npos, "0") == 0 ? kNo16 : kYes16;
}

// The x of DORINFOx.DEF: the 8th of the path's last 12 characters; 0 becomes 1.
int16_t NodeOfPath(const std::string& path) {
  size_t start = path.size() > 12 ? path.size() - 12 : 0;
  size_t at = start + 7;
  int16_t node = at < path.size() ? ToInt16(NumberValue(path.substr(at, 1))) : 0;
  return node == 0 ? 1 : node;
}

}  // namespace

void ReadDorinfo(Door& door) {
  Session& s = door.session;
  KeptValues& kept = s.Kept;
  s.DropFileType = kKind;
  auto in = OpenTextDropFile(door, kMinimumLength, kLightRed, kSizePause);

  for (int line = 1; line <= 3; ++line) kept.KeepText(kKind, line, in->ReadLine());
  s.ComPortText = in->ReadLine();
  std::string speedLine = in->ReadLine();
  kept.KeepText(kKind, 5, speedLine);
  s.BaudText = SpeedOfLine(speedLine);
  s.ComPort = PortOfLine(s.ComPortText);
  if (s.ComPortText == kLocalPort) s.BaudText = "LOCAL";

  kept.KeepText(kKind, 6, in->ReadLine());
  s.UserFirstName = in->ReadLine();
  std::string lastName = in->ReadLine();
  kept.KeepText(kKind, 8, lastName);
  s.UserName = s.UserFirstName + " " + lastName;
  s.UserCity = in->ReadLine();
  s.GraphicsText = in->ReadLine();
  s.AnsiGraphics = GraphicsOfLine(s.GraphicsText);

  s.SecurityLevel = Int32Value(in->ReadLine());
  s.TimeAllowed = Int16Value(in->ReadLine());
  if (!in->AtEnd()) kept.KeepText(kKind, 13, in->ReadLine());
  KeepLines(s, kKind, *in);
  in.reset();

  s.NodeNumber = NodeOfPath(s.DropFilePath);
  s.LocalDisplay = kYes16;
  s.LockedRate = s.BaudText;
  s.LogonTime = ClockMinutes(door.platform.clock.Now());
  s.LogonMinute = MinuteOfDayFromText(s.LogonTime);
  s.TimesOn = 1;
  s.LastCallDate = kNoLastCall;
}

void WriteDorinfo(Door& door) {
  const Session& s = door.session;
  auto kept = [&](int line) { return s.Kept.At(kKind, line).text; };
  std::vector<std::string> lines = {
      Trim(kept(1)),
      kept(2),
      kept(3),
      s.LocalMode == kOn1 ? std::string(kLocalPort) : s.ComPortText,
      kept(5),
      kept(6),
      s.UserFirstName,
      kept(8),
      s.UserCity,
      s.GraphicsText,
      StrNumber(s.SecurityLevel),
      StrNumber(s.MinutesLeft),
  };
  if (!kept(13).empty()) lines.push_back(kept(13));
  WriteDropLines(door, kKind, s.DropFilePath, lines);
}

}  // namespace folvane
