// The binary records of the PCBoard kinds: PCBOARD.SYS (128 bytes), the
// users file (400-byte records), USERS.SYS (258 bytes) and the callers log
// (64-byte records). Fields are read and written by offset, byte by byte and
// little-endian, so the layout never depends on how a compiler packs a struct.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/session.h"
#include "platform/clock.h"

namespace folvane {

// One field of a record: where it starts (from 0) and how many bytes it holds.
struct Field {
  size_t offset;
  size_t width;
};

// Little-endian access. A field that does not lie inside the record throws
// std::out_of_range (a fault of the layout, not of the data).
uint8_t ByteAt(std::span<const uint8_t> rec, size_t offset);
int16_t Int16At(std::span<const uint8_t> rec, size_t offset);
int32_t Int32At(std::span<const uint8_t> rec, size_t offset);
std::string TextAt(std::span<const uint8_t> rec, Field f);
void PutByte(std::span<uint8_t> rec, size_t offset, uint8_t v);
void PutInt16(std::span<uint8_t> rec, size_t offset, int16_t v);
void PutInt32(std::span<uint8_t> rec, size_t offset, int32_t v);
// The text cut or padded with `pad` to the field's width.
void PutText(std::span<uint8_t> rec, Field f, std::string_view text, char pad = ' ');

namespace pcbsys {
inline constexpr size_t kSize = 128;
inline constexpr Field kLocalDisplay{0, 2}, kPrinter{2, 2}, kPageBell{4, 2}, kCallerAlarm{6, 2};
inline constexpr Field kSysopNext{8, 1}, kErrorCorrecting{9, 2}, kGraphics{11, 1}, kNodeChat{12, 1};
inline constexpr Field kLockedRate{13, 5}, kBaud{18, 5}, kUserRecord{23, 2}, kFirstName{25, 15};
inline constexpr Field kPassword{40, 12}, kLogonMinute{52, 2}, kMinutesUsed{54, 2}, kLogonTime{56, 5};
inline constexpr Field kDailyTimeLimit{61, 2}, kDownloadLimitKB{63, 2}, kUserName{84, 25};
inline constexpr Field kMinutesLeft{109, 2}, kNode{111, 1}, kComPort{125, 1};
}  // namespace pcbsys

namespace usersfile {
inline constexpr size_t kSize = 400;
inline constexpr Field kCity{25, 24}, kDataPhone{61, 13}, kHomePhone{74, 13}, kDateLastOn{87, 6};
inline constexpr Field kSecurity{107, 1}, kTimesOn{108, 2}, kPageLength{110, 1};
inline constexpr Field kUploads{111, 2}, kDownloads{113, 2};
}  // namespace usersfile

namespace userssys {
inline constexpr size_t kSize = 258;
inline constexpr Field kUpdated{39, 1}, kUserName{40, 26}, kCity{66, 25}, kPassword{91, 13};
inline constexpr Field kDataPhone{104, 14}, kHomePhone{118, 14}, kSecurity{145, 2}, kTimesOn{147, 2};
inline constexpr Field kPageLength{149, 1}, kUploads{150, 2}, kDownloads{152, 2}, kMinutesToday{220, 2};
}  // namespace userssys

namespace callerlog {
inline constexpr size_t kSize = 64;
inline constexpr size_t kTextWidth = 62;
}  // namespace callerlog

// Record forms: "-1" for a flag holding -1, " 0" otherwise; and back, where
// only exactly "-1" is yes.
std::string TwoCharFlag(int16_t flag);
int16_t FlagFromTwoChar(std::string_view text);
// The number with one leading blank when not negative ("-" when negative).
std::string PaddedNumber(long v);
// NUL bytes become blanks.
std::string NulToBlank(std::string_view text);
// One callers-log record: the text cut or padded with blanks to 62, then CR LF.
std::string CallerLogRecord(std::string_view text);

// Record -> session. PCBOARD.SYS fields from PcbRecord (the password, minutes
// used and full name only for DropPcboardSys); BaudText and LockedRate are
// taken apart (TakeSpeedFields) because an empty speed ends the reader first.
void TakeSpeedFields(Session& s);
void TakePcboardSysFields(Session& s, DropFileType kind);
// One users-file record: LastCallDate for both kinds, the rest for DropPcboardSys.
void TakeUsersFileFields(Session& s, std::span<const uint8_t> rec, DropFileType kind);
// USERS.SYS fields from UsersSysRecord.
void TakeUsersSysFields(Session& s);

// Session -> record. PCBOARD.SYS for exit modes "Y"/"N" (PcbRecord with the
// toggles, graphics, minutes used, download allowance and minutes left put
// back) or, with GoodbyeMode on, the log-off record (the toggles and blanks).
std::array<uint8_t, pcbsys::kSize> PcbRecordForExit(const Session& s);
// UsersSysRecord with the update byte, security level (low 16 bits), page
// length, transfer counts and minutes today + DoorMinutes + TimeAdjust.
std::array<uint8_t, userssys::kSize> UsersSysRecordForExit(const Session& s);
// The four callers-log lines of a goodbye (texts, before cutting to 62).
std::array<std::string, 4> CallerLogLines(const Session& s, const DateTime& now);
// CallerLogPath with the node number appended when it is above 0.
std::string CallerLogFile(const Session& s);

}  // namespace folvane
