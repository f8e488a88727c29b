// DOOR32.SYS: 11 lines naming the line (comm type and the descriptor the
// host left open), the caller, the level, the minutes left, the emulation and
// the node. Each line is trimmed on reading and every figure is held to its
// range. The file is never written back: no host reads it again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "dropfiles/getsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"
#include "framework/text_forms.h"

namespace folvane {
namespace {

constexpr DropFileType kKind = DropFileType::DropDoor32;
constexpr int kLines = 11;
constexpr int64_t kMinimumBytes = 12;
constexpr int kSizeCheckPause = 3;

enum Line {
  kTypeLine = 1,
  kHandleLine,
  kBaudLine,
  kBbsLine,
  kRecordLine,
  kRealNameLine,
  kAliasLine,
  kLevelLine,
  kMinutesLine,
  kEmulationLine,
  kNodeLine,
};

constexpr int16_t kAsciiEmulation = 0;
constexpr int16_t kMaxEmulation = 4;  // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 the most graphics
constexpr int16_t kRemotePort = 1;    // a remote caller is on COM1, whatever the line

// A count that cannot be negative: 0 up to the field's limit.
int16_t Count16(const std::string& text) { return std::max<int16_t>(0, Int16Value(text)); }

}  // namespace

void ReadDoor32(Door& door) {
  Session& s = door.session;
  std::array<std::string, kLines + 1> line;  // line[1] .. line[11]
  {
    auto in = OpenTextDropFile(door, kMinimumBytes, -1, kSizeCheckPause);
    for (int n = 1; n <= kLines; ++n) line[n] = Trim(in->ReadLine());
  }

  s.CommType = std::clamp<int16_t>(Int16Value(line[kTypeLine]), kCommLocal, kCommTelnet);
  s.CommHandle = std::max(kNoCommHandle, Int32Value(line[kHandleLine]));
  // As a number, so that no text in the speed line can turn a caller local.
  const std::string speed = NumberText(std::max(0, Int32Value(line[kBaudLine])));
  if (s.CommType == kCommLocal) {
    s.ComPort = 0;
    s.BaudText = "LOCAL";
    // The speed, should a line the environment names make the call remote after all.
    s.Kept.KeepText(kKind, kBaudLine, speed);
  } else {
    s.ComPort = kRemotePort;
    s.BaudText = speed;
  }
  s.UserRecord = Count16(line[kRecordLine]);
  s.UserName = line[kRealNameLine];
  s.AliasName = line[kAliasLine];
  s.SecurityLevel = std::max(0, Int32Value(line[kLevelLine]));
  s.TimeAllowed = Count16(line[kMinutesLine]);
  // WWIV writes the time left in seconds there.
  if (Upper(line[kBbsLine]).rfind("WWIV", 0) == 0)
    s.TimeAllowed = static_cast<int16_t>(std::min<int32_t>(std::max(0, Int32Value(line[kMinutesLine])) / 60, INT16_MAX));
  int16_t emulation = std::clamp<int16_t>(Int16Value(line[kEmulationLine]), kAsciiEmulation, kMaxEmulation);
  s.GraphicsText = NumberText(emulation);
  s.AnsiGraphics = emulation > kAsciiEmulation ? kYes16 : kNo16;
  s.NodeNumber = Count16(line[kNodeLine]);

  // What the file does not carry: the session is shown on the local screen,
  // the caller logged on when the door started; the rest as an empty DOOR.SYS
  // line gives it.
  s.LocalDisplay = kYes16;
  s.LogonTime = ClockMinutes(door.platform.clock.Now());
  s.LogonMinute = MinuteOfDayFromText(s.LogonTime);
  s.LastCallDate = DoorSysDate("");

  s.UserFirstName = FirstNameOf(s.UserName);
  s.DropFileType = kKind;
}

}  // namespace folvane
