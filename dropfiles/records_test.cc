/*
 * Pins down the byte layout of the PCBoard records and the text forms stored in them. The codec
 * tests work on small hand-made buffers; the exit-record tests fill a Session, build the whole
 * record and inspect bytes by their literal offsets, so a changed field constant makes them fail.
 * No files or door fixture are needed.
 */
#include "dropfiles/records.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace folvane {
namespace {

TEST(RecordCodec, LittleEndianIntegers) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t want16, want32;
  } kCases[] = {
      {"zero", {0, 0, 0, 0}, 0, 0},
      {"low byte first", {0x34, 0x12, 0x00, 0x00}, 0x1234, 0x1234},
      {"minus one", {0xFF, 0xFF, 0xFF, 0xFF}, -1, -1},
      {"int16 minimum", {0x00, 0x80, 0x00, 0x00}, -32768, 0x8000},
      {"int32 high bytes", {0x78, 0x56, 0x34, 0x12}, 0x5678, 0x12345678},
      {"int32 minimum", {0x00, 0x00, 0x00, 0x80}, 0, INT32_MIN},
  };
  // Each row decodes the same four bytes at both widths, so want16 covers just the first two: 78
  // 56 34 12 is 0x5678 as int16 and 0x12345678 as int32.
  for (const auto& c : kCases) {
    EXPECT_EQ(c.want16, Int16At(c.bytes, 0)) << c.name;
    EXPECT_EQ(c.want32, Int32At(c.bytes, 0)) << c.name;
    // Filled with 0xAA so that a byte PutInt32 failed to write would show.
    std::vector<uint8_t> back(4, 0xAA);
    PutInt32(back, 0, c.want32);
    EXPECT_EQ(c.bytes, back) << c.name;
    // Starts as a copy of the input: PutInt16 must reproduce the first two bytes and leave the
    // last two alone.
    std::vector<uint8_t> back16(c.bytes);
    PutInt16(back16, 0, static_cast<int16_t>(c.want16));
    EXPECT_EQ(c.bytes, back16) << c.name;
  }
}

TEST(RecordCodec, FieldsAtAnOffsetTouchOnlyTheirBytes) {
  std::vector<uint8_t> rec(8, 0xEE);
  // -2 is 0xFFFE, so 0xFE lands at offset 3 and 0xFF at 4. Offsets 5 and 6 belong to no write and
  // must keep 0xEE.
  PutInt16(rec, 3, -2);
  PutByte(rec, 7, 0x41);
  PutText(rec, Field{0, 3}, "ABCD");  // cut to the width
  EXPECT_EQ((std::vector<uint8_t>{'A', 'B', 'C', 0xFE, 0xFF, 0xEE, 0xEE, 0x41}), rec);
  PutText(rec, Field{1, 4}, "x", '\0');  // padded
  EXPECT_EQ((std::vector<uint8_t>{'A', 'x', 0, 0, 0, 0xEE, 0xEE, 0x41}), rec);
  EXPECT_EQ(std::string("x\0\0\0", 4), TextAt(rec, Field{1, 4}));
  EXPECT_EQ(0x41, ByteAt(rec, 7));
}

TEST(RecordCodec, FieldOutsideTheRecordIsRefused) {
  std::vector<uint8_t> rec(4);
  EXPECT_THROW(Int16At(rec, 3), std::out_of_range);
  EXPECT_THROW(Int32At(rec, 1), std::out_of_range);
  EXPECT_THROW(TextAt(rec, Field{2, 3}), std::out_of_range);
  // A zero width does not excuse an offset past the end: 5 is refused in a 4-byte record, but 4,
  // the end itself, is accepted below.
  EXPECT_THROW(PutText(rec, Field{5, 0}, ""), std::out_of_range);
  EXPECT_THROW(PutByte(rec, 4, 0), std::out_of_range);
  EXPECT_NO_THROW(TextAt(rec, Field{4, 0}));
}

TEST(RecordForms, FlagsNumbersAndLogRecords) {
  EXPECT_EQ("-1", TwoCharFlag(kYes16));
  EXPECT_EQ(" 0", TwoCharFlag(kNo16));
  EXPECT_EQ(" 0", TwoCharFlag(1));  // only -1 is yes
  // The match is exact, so even "-1 " with a trailing blank counts as no.
  for (const char* no : {" 0", "0 ", "1 ", "-1 ", "", "- "}) EXPECT_EQ(kNo16, FlagFromTwoChar(no)) << no;
  EXPECT_EQ(kYes16, FlagFromTwoChar("-1"));

  EXPECT_EQ(" 25", PaddedNumber(25));
  EXPECT_EQ(" 0", PaddedNumber(0));
  EXPECT_EQ("-7", PaddedNumber(-7));
  // The length 5 is given because the literal would otherwise stop at its first NUL.
  EXPECT_EQ(std::string("A  B "), NulToBlank(std::string("A\0\0B\0", 5)));

  EXPECT_EQ("hi" + std::string(60, ' ') + "\r\n", CallerLogRecord("hi"));
  EXPECT_EQ(std::string(62, 'x') + "\r\n", CallerLogRecord(std::string(70, 'x')));
  EXPECT_EQ(64u, CallerLogRecord("").size());
}

TEST(RecordForms, CallerLogLinesAndPath) {
  Session s;
  s.DoorTitle = "Folvane";
  s.MinutesUsed = 25;
  s.NodeNumber = 3;
  s.UserName = "  JANE DOE ";
  s.CallerLogPath = "C:\\PCB\\CALLER";
  auto lines = CallerLogLines(s, DateTime{2026, 1, 5, 9, 7, 30});
  EXPECT_EQ("      Logged off from (Folvane)", lines[0]);
  EXPECT_EQ("      Minutes Used: 25", lines[1]);
  EXPECT_EQ("01-05-26 (09:07) (3) JANE DOE Off Normally", lines[2]);
  EXPECT_EQ(std::string(62, '*'), lines[3]);
  EXPECT_EQ("C:\\PCB\\CALLER3", CallerLogFile(s));

  s.NodeNumber = 0;
  EXPECT_EQ("C:\\PCB\\CALLER", CallerLogFile(s));
  EXPECT_EQ("01-05-26 (09:07) (0) JANE DOE Off Normally", CallerLogLines(s, DateTime{2026, 1, 5, 9, 7, 0})[2]);
}

TEST(RecordForms, UsersSysMinutesSecurityAndUnnamedBytes) {
  Session s;
  // A varying pattern makes stray writes visible. Byte 39 starts as 273 mod 256 = 17, so finding 1
  // there proves that the update byte was set.
  for (size_t i = 0; i < s.UsersSysRecord.size(); ++i) s.UsersSysRecord[i] = static_cast<uint8_t>(i * 7);
  s.MinutesToday = 30;
  s.DoorMinutes = 12;
  s.TimeAdjust = -5;  // five extra minutes from the sysop
  // Levels beyond 16 bits check the cut: 70000 is 0x11170, leaving 0x70 and 0x11, and 65536 leaves
  // two zero bytes.
  struct Case {
    int32_t level;
    uint8_t lo, hi;
  } kLevels[] = {{110, 110, 0}, {70000, 0x70, 0x11}, {-1, 0xFF, 0xFF}, {65536, 0, 0}};
  for (const auto& c : kLevels) {
    s.SecurityLevel = c.level;
    auto rec = UsersSysRecordForExit(s);
    EXPECT_EQ(c.lo, rec[145]) << c.level;
    EXPECT_EQ(c.hi, rec[146]) << c.level;
    EXPECT_EQ(37, rec[220] | rec[221] << 8);
    EXPECT_EQ(1, rec[39]);
    for (size_t i = 0; i < rec.size(); ++i) {
      // Offsets 145 to 153 span the fields from security through downloads; 220 and 221 hold the
      // minutes. The other bytes must come back as they were read.
      bool named = i == 39 || (i >= 145 && i < 154) || i == 220 || i == 221;
      if (!named) {
        EXPECT_EQ(s.UsersSysRecord[i], rec[i]) << "byte " << i;
      }
    }
  }
}

TEST(RecordForms, DownloadAllowanceGoesBackInWholeKilobytes) {
  struct Case {
    double bytes;
    // 1023.4 and 1023.5 sit on either side of the rounding step, giving 1023 and 1024 bytes, so 0
    // and 1 kilobytes. 3583 is 3 * 1024 + 511 and drops to 3; -1500 goes toward zero, to -1 and
    // not -2.
    int16_t want;
  } kCases[] = {{512000, 500}, {0, 0}, {1023.4, 0}, {1023.5, 1}, {3583, 3}, {-2048, -2}, {-1500, -1}};
  Session s;
  for (const auto& c : kCases) {
    s.DownloadLimitBytes = c.bytes;
    auto rec = PcbRecordForExit(s);
    EXPECT_EQ(c.want, static_cast<int16_t>(rec[63] | rec[64] << 8)) << c.bytes;
  }
}

}  // namespace
}  // namespace folvane
