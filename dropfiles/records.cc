/*
 * Moves values between the session and the fixed-size PCBoard records. The byte-level accessors
 * check their bounds and form the base; the Take functions use them to fill the session from a
 * record. The ForExit functions go the other way: they return a new array and leave the session
 * untouched, normally starting from the record that was read, so bytes without a session field
 * survive the round trip. The callers-log helpers build plain text, which CallerLogRecord turns
 * into fixed-width records.
 */
#include "dropfiles/records.h"

#include <algorithm>
#include <stdexcept>

#include "dropfiles/reading_rules.h"

namespace folvane {
namespace {

// Comparing width with size - offset avoids the overflow that offset + width could have, and
// testing offset first keeps the subtraction from wrapping. With size 4, offset 3 and width 2, 2 >
// 1 throws; offset 4 with width 0 passes.
void CheckInside(size_t size, size_t offset, size_t width) {
  if (offset > size || width > size - offset) throw std::out_of_range("record field outside the record");
}

template <size_t N>
std::span<const uint8_t> View(const std::array<uint8_t, N>& a) {
  return std::span<const uint8_t>(a.data(), a.size());
}

int16_t Int16Field(std::span<const uint8_t> rec, Field f) { return Int16At(rec, f.offset); }

// Clamps a sum to the int16 range.
int16_t ClampInt16(long v) { return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

// The four toggles and the sysop-next character, at the head of both exit records.
void PutToggles(std::span<uint8_t> rec, const Session& s) {
  PutText(rec, pcbsys::kLocalDisplay, TwoCharFlag(s.LocalDisplay));
  PutText(rec, pcbsys::kPrinter, TwoCharFlag(s.PrinterFlag));
  PutText(rec, pcbsys::kPageBell, TwoCharFlag(s.PageBellFlag));
  PutText(rec, pcbsys::kCallerAlarm, TwoCharFlag(s.CallerAlarmFlag));
  // The reader trims a blank flag to an empty string, so empty is turned back into a blank here.
  PutText(rec, pcbsys::kSysopNext, s.SysopNextFlag.empty() ? std::string(" ") : s.SysopNextFlag.substr(0, 1));
}

}  // namespace

uint8_t ByteAt(std::span<const uint8_t> rec, size_t offset) {
  CheckInside(rec.size(), offset, 1);
  return rec[offset];
}

int16_t Int16At(std::span<const uint8_t> rec, size_t offset) {
  CheckInside(rec.size(), offset, 2);
  // The bytes are joined as unsigned before the sign is applied: 0x00, 0x80 gives 0x8000, which
  // becomes -32768.
  return static_cast<int16_t>(static_cast<uint16_t>(rec[offset] | (rec[offset + 1] << 8)));
}

int32_t Int32At(std::span<const uint8_t> rec, size_t offset) {
  CheckInside(rec.size(), offset, 4);
  // Collected unsigned, because shifting a high byte of 0x80 or more into the top bits would not
  // fit a signed int.
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(rec[offset + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

std::string TextAt(std::span<const uint8_t> rec, Field f) {
  CheckInside(rec.size(), f.offset, f.width);
  // The full width is copied, padding and NUL bytes included, so callers trim where they need to.
  return std::string(reinterpret_cast<const char*>(rec.data() + f.offset), f.width);
}

void PutByte(std::span<uint8_t> rec, size_t offset, uint8_t v) {
  CheckInside(rec.size(), offset, 1);
  rec[offset] = v;
}

void PutInt16(std::span<uint8_t> rec, size_t offset, int16_t v) {
  CheckInside(rec.size(), offset, 2);
  uint16_t u = static_cast<uint16_t>(v);
  rec[offset] = static_cast<uint8_t>(u & 0xFF);
  rec[offset + 1] = static_cast<uint8_t>(u >> 8);
}

void PutInt32(std::span<uint8_t> rec, size_t offset, int32_t v) {
  CheckInside(rec.size(), offset, 4);
  uint32_t u = static_cast<uint32_t>(v);
  for (size_t i = 0; i < 4; ++i) rec[offset + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

void PutText(std::span<uint8_t> rec, Field f, std::string_view text, char pad) {
  // Checked before the first byte is written, so a refused field leaves the record unchanged.
  CheckInside(rec.size(), f.offset, f.width);
  for (size_t i = 0; i < f.width; ++i)
    rec[f.offset + i] = static_cast<uint8_t>(i < text.size() ? text[i] : pad);
}

std::string TwoCharFlag(int16_t flag) { return flag == kYes16 ? "-1" : " 0"; }

int16_t FlagFromTwoChar(std::string_view text) { return text == "-1" ? kYes16 : kNo16; }

std::string PaddedNumber(long v) { return v < 0 ? std::to_string(v) : " " + std::to_string(v); }

std::string NulToBlank(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

std::string CallerLogRecord(std::string_view text) {
  std::string out(text.substr(0, callerlog::kTextWidth));
  // Short text is padded to 62; with CR LF the record is exactly 64 bytes, the size in
  // callerlog::kSize.
  out.resize(callerlog::kTextWidth, ' ');
  return out + "\r\n";
}

void TakeSpeedFields(Session& s) {
  auto rec = View(s.PcbRecord);
  s.BaudText = Upper(Trim(TextAt(rec, pcbsys::kBaud)));
  s.LockedRate = Trim(TextAt(rec, pcbsys::kLockedRate));
}

void TakePcboardSysFields(Session& s, DropFileType kind) {
  using namespace pcbsys;
  auto rec = View(s.PcbRecord);
  const bool full = kind == DropFileType::DropPcboardSys;
  s.LocalDisplay = FlagFromTwoChar(TextAt(rec, kLocalDisplay));
  s.PrinterFlag = FlagFromTwoChar(TextAt(rec, kPrinter));
  s.PageBellFlag = FlagFromTwoChar(TextAt(rec, kPageBell));
  s.CallerAlarmFlag = FlagFromTwoChar(TextAt(rec, kCallerAlarm));
  s.SysopNextFlag = Trim(TextAt(rec, kSysopNext));
  s.ErrorCorrecting = TextAt(rec, kErrorCorrecting) == "-1" ? kOn1 : kOff1;
  // Only an exact "Y" means ANSI. Any other character becomes "N" in the session, and
  // PcbRecordForExit later writes that "N" back over it.
  const bool ansi = TextAt(rec, kGraphics) == "Y";
  s.GraphicsText = ansi ? "Y" : "N";
  s.AnsiGraphics = ansi ? kYes16 : kNo16;
  // The node chat character (12) stays in PcbRecord.
  s.UserRecord = Int16Field(rec, kUserRecord);
  // Kept in bytes from here on: 500 in the record becomes 512000. The field is signed, so 0xFFFF
  // reads as -1024 bytes.
  s.DownloadLimitBytes = Int16Field(rec, kDownloadLimitKB) * 1024.0;
  s.UserFirstName = Trim(TextAt(rec, kFirstName));
  if (full) s.UserPassword = Trim(TextAt(rec, kPassword));
  s.LogonMinute = Int16Field(rec, kLogonMinute);
  if (full) s.MinutesUsed = Int16Field(rec, kMinutesUsed);
  s.LogonTime = TextAt(rec, kLogonTime);
  s.DailyTimeLimit = Int16Field(rec, kDailyTimeLimit);
  if (full) s.UserName = Trim(TextAt(rec, kUserName));
  s.TimeAllowed = Int16Field(rec, kMinutesLeft);
  s.NodeNumber = ByteAt(rec, kNode.offset);
  s.ComPort = Int16Value(TextAt(rec, kComPort));
}

void TakeUsersFileFields(Session& s, std::span<const uint8_t> rec, DropFileType kind) {
  using namespace usersfile;
  // The date is set before the kind test so that both kinds get it. TakeUsersSysFields fills the
  // session fields below the test from USERS.SYS instead.
  s.LastCallDate = UsersFileDate(Trim(TextAt(rec, kDateLastOn)));
  if (kind != DropFileType::DropPcboardSys) return;
  s.UserCity = Trim(TextAt(rec, kCity));
  s.DataPhone = Trim(TextAt(rec, kDataPhone));
  s.HomePhone = Trim(TextAt(rec, kHomePhone));
  s.SecurityLevel = ByteAt(rec, kSecurity.offset);
  s.TimesOn = Int16Field(rec, kTimesOn);
  s.PageLength = ByteAt(rec, kPageLength.offset);
  s.Uploads = Int16Field(rec, kUploads);
  s.Downloads = Int16Field(rec, kDownloads);
}

void TakeUsersSysFields(Session& s) {
  using namespace userssys;
  auto rec = View(s.UsersSysRecord);
  // NULs are turned to blanks before trimming, so that a name padded with NULs loses its padding
  // too: "JANE" and two NULs becomes "JANE" and two blanks, then "JANE".
  s.UserName = Trim(NulToBlank(TextAt(rec, kUserName)));
  s.UserCity = Trim(NulToBlank(TextAt(rec, kCity)));
  s.UserPassword = Trim(NulToBlank(TextAt(rec, kPassword)));
  s.DataPhone = Trim(TextAt(rec, kDataPhone));
  s.HomePhone = Trim(TextAt(rec, kHomePhone));
  s.SecurityLevel = Int16Field(rec, kSecurity);
  s.TimesOn = Int16Field(rec, kTimesOn);
  s.PageLength = ByteAt(rec, kPageLength.offset);
  s.Uploads = Int16Field(rec, kUploads);
  s.Downloads = Int16Field(rec, kDownloads);
  s.MinutesToday = Int16Field(rec, kMinutesToday);
}

std::array<uint8_t, pcbsys::kSize> PcbRecordForExit(const Session& s) {
  using namespace pcbsys;
  std::array<uint8_t, kSize> rec;
  // The log-off record takes nothing from PcbRecord. The blanks must go in before the toggles, or
  // they would wipe them out.
  if (s.GoodbyeMode == kOn1) {
    rec.fill(' ');
    PutToggles(rec, s);
    return rec;
  }
  // Starting from the record as read carries over the fields not set below, such as the node chat
  // character.
  rec = s.PcbRecord;
  PutToggles(rec, s);
  PutText(rec, kGraphics, s.GraphicsText.empty() ? std::string(" ") : s.GraphicsText.substr(0, 1));
  PutInt16(rec, kMinutesUsed.offset, s.MinutesUsed);
  // Back to the whole kilobytes the reader found.
  const int32_t bytes = ToInt32(s.DownloadLimitBytes);
  PutInt16(rec, kDownloadLimitKB.offset, ClampInt16(bytes / 1024));
  PutInt16(rec, kMinutesLeft.offset, s.MinutesLeft);
  return rec;
}

std::array<uint8_t, userssys::kSize> UsersSysRecordForExit(const Session& s) {
  using namespace userssys;
  std::array<uint8_t, kSize> rec = s.UsersSysRecord;
  PutByte(rec, kUpdated.offset, 1);
  // Levels wider than the field keep their low 16 bits: 70000 is 0x11170 and is stored as 0x1170,
  // or 4464.
  PutInt16(rec, kSecurity.offset, static_cast<int16_t>(static_cast<uint16_t>(s.SecurityLevel & 0xFFFF)));
  PutByte(rec, kPageLength.offset, static_cast<uint8_t>(s.PageLength & 0xFF));
  PutInt16(rec, kUploads.offset, s.Uploads);
  PutInt16(rec, kDownloads.offset, s.Downloads);
  // Summed as long and then clamped, so a total past 32767 stays at 32767 and does not turn
  // negative. With 30 minutes today, 12 in the door and an adjustment of -5, 37 is stored.
  PutInt16(rec, kMinutesToday.offset, ClampInt16(long{s.MinutesToday} + s.DoorMinutes + s.TimeAdjust));
  return rec;
}

std::array<std::string, 4> CallerLogLines(const Session& s, const DateTime& now) {
  // PaddedNumber supplies the blank after "Minutes Used:", while the node number uses to_string to
  // stay tight inside its parentheses, as in "(3)".
  const std::string six(6, ' ');
  return {
      six + "Logged off from (" + s.DoorTitle + ")",
      six + "Minutes Used:" + PaddedNumber(s.MinutesUsed),
      TodayDate(now) + " (" + ClockMinutes(now) + ") (" + std::to_string(s.NodeNumber) + ") " +
          Trim(s.UserName) + " Off Normally",
      std::string(callerlog::kTextWidth, '*'),
  };
}

std::string CallerLogFile(const Session& s) {
  return s.NodeNumber > 0 ? s.CallerLogPath + std::to_string(s.NodeNumber) : s.CallerLogPath;
}

}  // namespace folvane
