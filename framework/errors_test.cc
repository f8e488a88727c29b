#include "framework/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/testing/door_fixture.h"

namespace folvane {
namespace {

const DateTime kWhen{1992, 3, 12, 14, 2, 7.6};

TEST(Errors, LogLineForms) {
  EXPECT_EQ("Tessaly: ERROR #  53  in Line 0  ON 03-12-1992 AT 14:02:07", ErrorLogLine(53, 0, kWhen));
  EXPECT_EQ("Tessaly: ERROR #  53  AT LINE  0  ON 03-12-1992 AT 14:02:07", ErrorExitLogLine(53, 0, kWhen));
  EXPECT_EQ("Tessaly: ERROR #  62  in Line-4  ON 03-12-1992 AT 14:02:07", ErrorLogLine(62, -4, kWhen));
}

TEST(Errors, MessageTable) {
  EXPECT_STREQ("File not found", ErrorMessageText(53));
  EXPECT_STREQ("Input Past End", ErrorMessageText(62));
  EXPECT_STREQ("Disk Full", ErrorMessageText(61));
  EXPECT_STREQ("Undefined error", ErrorMessageText(99));
  EXPECT_STREQ("Undefined error", ErrorMessageText(8));
}

TEST(Errors, ReportErrorShowsLogsAndEnds) {
  DoorFixture f(DateTime{1992, 3, 12, 14, 2, 5.5});  // the line is written after the 2-second wait
  f.UseRemoteSession();
  EXPECT_TRUE(f.Run([](Door& d) { ReportError(d, 99, 0); }));
  bool shown = false;
  for (int r = 1; r <= 23; ++r) shown |= f.screen.RowText(r).find("Undefined error  Aborting.......") == 0;
  EXPECT_TRUE(shown);
  EXPECT_EQ(2, f.screen.Bells());
  EXPECT_FALSE(f.serial.IsOpen());
  EXPECT_EQ("Tessaly: ERROR #  99  in Line 0  ON 03-12-1992 AT 14:02:07\r\n", f.Read("TESSLY.ERR"));
  EXPECT_EQ("", f.serial.Sent()) << "the caller is told nothing";
}

TEST(Errors, LogIsAppendedNeverTruncated) {
  DoorFixture f;
  f.Write("TESSLY.ERR", "earlier line\r\n");
  f.Run([](Door& d) { ReportError(d, 53, 0); });
  f.Run([](Door& d) { ReportError(d, 62, 0); });
  std::string log = f.Read("TESSLY.ERR");
  EXPECT_EQ(0u, log.find("earlier line\r\nTessaly: ERROR #  53 "));
  EXPECT_NE(std::string::npos, log.find("\r\nTessaly: ERROR #  62 "));
}

TEST(Errors, UnwritableLogLosesTheLineOnly) {
  DoorFixture f;
  f.UseRemoteSession();
  WriteHostFile(f.Path("TESSLY.ERR"), "");
  std::filesystem::remove(f.Path("TESSLY.ERR"));
  std::filesystem::create_directory(f.Path("TESSLY.ERR"));
  EXPECT_TRUE(f.Run([](Door& d) { ReportError(d, 53, 0); }));
  EXPECT_FALSE(f.serial.IsOpen());
}

TEST(Errors, TrapShowsBigErrorThenReports) {
  DoorFixture f;
  f.UseLocalSession();
  double start = f.clock.Monotonic();
  EXPECT_TRUE(f.Run([](Door& d) { ErrorTrap(d, RunTimeError{53, 0, ""}); }));
  int inked = 0;
  for (int r = 8; r < 16; ++r)
    for (int c = 15; c < 15 + 48; ++c) inked += f.screen.Char(r, c) == 219 && f.screen.Attr(r, c) == 12;
  EXPECT_GT(inked, 40) << "ERROR! in block letters at row 8, column 15";
  EXPECT_NEAR(7 * 18 / 18.2, f.clock.Monotonic() - start, 0.01) << "5 s, then 2 s";
  EXPECT_NE(std::string::npos, f.Read("TESSLY.ERR").find("ERROR #  53  in Line 0 "));
}

TEST(Errors, TrapWaitEndsOnALocalKey) {
  DoorFixture f;
  f.UseLocalSession();
  f.keyboard.Press(CharKey(' '), 1.0);
  f.keyboard.Press(CharKey(' '), 1.5);
  f.Run([](Door& d) { ErrorTrap(d, RunTimeError{61, 0, ""}); });
  EXPECT_NEAR(1.5, f.clock.Monotonic(), 0.01);
}

}  // namespace
}  // namespace folvane
