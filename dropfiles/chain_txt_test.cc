/*
 * Feeds CHAIN.TXT files to the reader through the ChainFiles helper and checks the session, then
 * writes the session back and checks the lines. Cases start from the 30-line or the 21-line sample
 * and replace single lines by number. Written sets the local mode and the minutes itself, because
 * the tests run neither start-up nor exit; it has to follow a Read on the same object. Refused
 * files are recognised by the error number in the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/dos_text.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

std::string LongForm() { return Testdata("CHAIN.TXT"); }     // 30 lines
std::string ShortForm() { return Testdata("CHAIN21.TXT"); }  // the 21 fixed lines

// Holds one fixture with a fixed clock. Each case makes its own, so nothing kept from an earlier
// read carries over.
struct ChainFiles {
  DoorFixture f{DateTime{2026, 11, 4, 21, 16, 30}};
  // Returns true when the reader ended the program, so a successful read is false.
  bool Read(const std::string& bytes) {
    f.Write("CHAIN.TXT", bytes);
    f.s.DropFilePath = f.Path("CHAIN.TXT");
    return f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropChainTxt); });
  }
  // Writes back as the exit would: the session's local rule and time figures.
  std::vector<std::string> Written(int16_t minutes_left, int16_t minutes_used) {
    Session& s = f.s;
    s.LocalMode = s.BaudText == "LOCAL" ? kOn1 : kOff1;
    s.MinutesLeft = minutes_left;
    s.MinutesUsed = minutes_used;
    f.Run([](Door& d) { WriteChainTxt(d); });
    return DosTextLines(f.Read("CHAIN.TXT"));
  }
  // A missing log gives an empty string, so a search for an error number simply fails instead of
  // reading a file that isn't there.
  std::string ErrorLog() { return f.Exists("TESSLY.ERR") ? f.Read("TESSLY.ERR") : ""; }
};

TEST(ChainTxt, ReadsEveryField) {
  ChainFiles t;
  ASSERT_FALSE(t.Read(LongForm()));
  const Session& s = t.f.s;
  EXPECT_EQ(DropFileType::DropChainTxt, s.DropFileType);
  EXPECT_EQ(214, s.UserRecord);
  EXPECT_EQ("MARTY", s.AliasName);
  EXPECT_EQ("MARTHA KELLERMAN", s.UserName);
  EXPECT_EQ("MARTHA", s.UserFirstName);
  EXPECT_EQ("11/04/26", s.LastCallDate);  // no conversion
  EXPECT_EQ(25, s.PageLength);
  EXPECT_EQ(30, s.SecurityLevel);
  EXPECT_EQ(kYes16, s.AnsiGraphics);
  EXPECT_EQ(45, s.TimeAllowed);
  EXPECT_EQ("14400", s.BaudText);
  // The text keeps its leading blank; only the number beside it is converted.
  EXPECT_EQ(" 2", s.ComPortText);
  EXPECT_EQ(2, s.ComPort);
  EXPECT_EQ(76440, s.LogonSeconds);
  EXPECT_EQ(5, s.MinutesUsed);
  EXPECT_EQ(2240, s.UploadKB);
  EXPECT_EQ(23, s.Uploads);
  EXPECT_EQ(18567, s.DownloadKB);
  EXPECT_EQ(311, s.Downloads);
  // Not in the file.
  EXPECT_EQ("21:16", s.LogonTime);
  // 1276, from the fixture's clock at 21:16:30 with the seconds dropped.
  EXPECT_EQ(21 * 60 + 16, s.LogonMinute);
  EXPECT_EQ(kYes16, s.LocalDisplay);
  EXPECT_EQ(1, s.NodeNumber);
  EXPECT_EQ(0, s.TimesOn);
}

TEST(ChainTxt, RoundTripIsByteForByte) {
  ChainFiles t;
  ASSERT_FALSE(t.Read(LongForm()));
  t.Written(45, 5);
  EXPECT_EQ(LongForm(), t.f.Read("CHAIN.TXT"));
}

TEST(ChainTxt, ShortFormReadsAndComesBackWithThirtyLines) {
  ChainFiles t;
  ASSERT_FALSE(t.Read(ShortForm()));
  const Session& s = t.f.s;
  EXPECT_EQ(0, s.LogonSeconds);
  EXPECT_EQ(0, s.MinutesUsed);
  EXPECT_EQ(0, s.Uploads);
  EXPECT_EQ(0, s.Downloads);
  EXPECT_EQ(0, s.UploadKB);
  EXPECT_EQ(0, s.DownloadKB);
  auto want = DosTextLines(ShortForm());
  // The nine lines a short file lacks: texts 22, 23 and 30 come back empty, and the numbers 24 to
  // 29 as a padded zero.
  want.insert(want.end(), {"", "", " 0", " 0", " 0", " 0", " 0", " 0", ""});
  EXPECT_EQ(want, t.Written(45, 0));
}

TEST(ChainTxt, FixedLinesFollowedByACtrlZAreTheShortForm) {
  ChainFiles t;
  ASSERT_FALSE(t.Read(ShortForm() + "\x1a"));
  EXPECT_EQ(30u, t.Written(45, 0).size());
}

TEST(ChainTxt, LineConversions) {
  struct Case {
    int line;
    const char* text;
    const char* baud;
    int16_t time_allowed;
    int16_t minutes_used;
    int16_t ansi;
  } cases[] = {
      {20, "KB", "LOCAL", 45, 5, kYes16},          {20, " 2400 KB/s ", "LOCAL", 45, 5, kYes16},
      {20, "kb", "kb", 45, 5, kYes16},             {20, " 19200 ", "19200", 45, 5, kYes16},
      {15, "0", "14400", 45, 5, kYes16},           {16, "3599", "14400", 59, 5, kYes16},
      {16, "3600", "14400", 60, 5, kYes16},        {16, "3629.5", "14400", 60, 5, kYes16},
      {16, "-61", "14400", -1, 5, kYes16},         {16, "9999999", "14400", 32767, 5, kYes16},
      {25, " 59", "14400", 45, 0, kYes16},         {25, " 120", "14400", 45, 2, kYes16},
      {14, "0", "14400", 45, 5, kNo16},            {14, "10", "14400", 45, 5, kYes16},
      {14, "", "14400", 45, 5, kNo16},             {14, "-1", "14400", 45, 5, kYes16},
  };
  for (const auto& c : cases) {
    ChainFiles t;
    ASSERT_FALSE(t.Read(WithLines(LongForm(), {{c.line, c.text}}))) << c.line << " " << c.text;
    const Session& s = t.f.s;
    std::string name = std::to_string(c.line) + " \"" + c.text + '"';
    EXPECT_EQ(c.baud, s.BaudText) << name;
    EXPECT_EQ(c.time_allowed, s.TimeAllowed) << name;
    EXPECT_EQ(c.minutes_used, s.MinutesUsed) << name;
    EXPECT_EQ(c.ansi, s.AnsiGraphics) << name;
  }
}

// Name and date are trimmed but the alias is not. A name of one word is also the first name.
TEST(ChainTxt, NamesAndTrimming) {
  ChainFiles t;
  ASSERT_FALSE(t.Read(WithLines(LongForm(), {{2, " Marty "}, {3, "  CHER  "}, {8, " 11/04/26 "}})));
  EXPECT_EQ(" Marty ", t.f.s.AliasName);
  EXPECT_EQ("CHER", t.f.s.UserName);
  EXPECT_EQ("CHER", t.f.s.UserFirstName);
  EXPECT_EQ("11/04/26", t.f.s.LastCallDate);
}

// Numbers are written with a leading blank, or a minus sign in its place: " 7" but "-2".
TEST(ChainTxt, WriterForms) {
  ChainFiles t;
  ASSERT_FALSE(t.Read(WithLines(LongForm(), {{1, "7"}, {13, "1"}, {12, "-2"}, {20, " KB "}, {26, "1536.25"}})));
  t.f.s.SecurityLevel = 100;
  auto out = t.Written(25, 4);
  ASSERT_EQ(30u, out.size());
  // Written as line number minus one, so that the number in each index matches the file's line.
  EXPECT_EQ(" 7", out[1 - 1]);
  EXPECT_EQ(" 100", out[11 - 1]);
  EXPECT_EQ("-2", out[12 - 1]);
  EXPECT_EQ(" 1", out[13 - 1]);
  EXPECT_EQ("0", out[15 - 1]);  // local
  EXPECT_EQ(" 1500", out[16 - 1]);
  EXPECT_EQ("KB", out[20 - 1]);  // as read (trimmed), not LOCAL
  EXPECT_EQ(" 2", out[21 - 1]);
  EXPECT_EQ(" 240", out[25 - 1]);
  EXPECT_EQ(" 1536.25", out[26 - 1]);
}

// 546 minutes are 32760 seconds, the last whole minute that fits in an int16; 547 give 32820. The
// larger counts fail if the product is ever worked out in 16 bits.
TEST(ChainTxt, SecondsOfLargeMinuteCountsAreWritten) {
  struct Case {
    int16_t minutes;
    const char* want;
  } cases[] = {{546, " 32760"}, {547, " 32820"}, {1440, " 86400"}, {32767, " 1966020"}, {0, " 0"}};
  for (const auto& c : cases) {
    ChainFiles t;
    ASSERT_FALSE(t.Read(LongForm()));
    auto out = t.Written(c.minutes, c.minutes);
    EXPECT_EQ(c.want, out[16 - 1]) << c.minutes;
    EXPECT_EQ(c.want, out[25 - 1]) << c.minutes;
  }
}

TEST(ChainTxt, RefusedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"20 lines", FirstLines(LongForm(), 20), 62},
      {"25 lines", FirstLines(LongForm(), 25), 62},
      {"29 lines", FirstLines(LongForm(), 29), 62},
      {"LF-only, 29 lines", LfOnly(FirstLines(LongForm(), 29)), 62},
      {"Ctrl-Z after line 10", WithLines(LongForm(), {{11, "\x1a"}}), 62},
  };
  for (const auto& c : cases) {
    ChainFiles t;
    ASSERT_TRUE(t.Read(c.bytes)) << c.name;
    EXPECT_NE(std::string::npos, t.ErrorLog().find("ERROR #  " + std::to_string(c.code) + "  in Line")) << c.name;
  }
  // No file is written, so the open fails with 53 instead of 62.
  ChainFiles missing;
  missing.f.s.DropFilePath = missing.f.Path("CHAIN.TXT");
  ASSERT_TRUE(missing.f.Run([](Door& d) { RunDropFileReader(d, DropFileType::DropChainTxt); }));
  EXPECT_NE(std::string::npos, missing.ErrorLog().find("ERROR #  53  in Line"));
}

}  // namespace
}  // namespace folvane
