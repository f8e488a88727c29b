#include "dropfiles/reading_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/door_fixture.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

TEST(ReadingRules, FirstName) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"JOHN SMITH", "JOHN"}, {"CHER", "CHER"}, {"", ""}, {"A B C", "A"}, {" LEAD", ""}};
  for (const auto& c : cases) EXPECT_EQ(c.want, FirstNameOf(c.in)) << c.in;
}

TEST(ReadingRules, WhatGoesBackOnALine) {
  struct Case {
    const char* asRead;
    const char* written;
    const char* want;
  } cases[] = {
      {"0042", "42", "42"},         // a number in its form takes the writer's form
      {"03/14/88", "03-14-88", "03-14-88"},
      {"none", "0", "none"},        // no number, and the value unchanged: as read
      {"", "0", ""},
      {"3.25 KB", "3.25", "3.25 KB"},
      {"12.5 min", "12", "12.5 min"},  // rounded as it was stored
      {"none", "5", "5"},           // the session changed it
      {"99999 min", "32767", "32767"},  // clamped: not the value read
      {"y", "N", "y"},              // counted as no, and still no
      {"", "N", ""},
      {"y", "Y", "Y"},              // turned on
      {"Y", "N", "N"},              // turned off
      {"Sam", "Sam", "Sam"},
      {"text", "other", "other"},   // a text the writer puts is the writer's
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, WrittenOrAsRead(c.asRead, c.written)) << c.asRead << " / " << c.written;
}

TEST(ReadingRules, SizeCheckFailureShowsThePathPausesAndEnds) {
  DoorFixture f;
  f.screen.SetColor(7, 0);
  double start = f.clock.Monotonic();
  EXPECT_TRUE(f.Run([](Door& d) { SizeCheckFailed(d, "Error reading C:\\BBS\\DOOR.SYS", 12, 3); }));
  EXPECT_EQ("Error reading C:\\BBS\\DOOR.SYS", Trim(f.screen.RowText(1)));
  EXPECT_EQ(AttrFor(12, 0), f.screen.Attr(1, 1));
  EXPECT_EQ(2, f.screen.Row());
  EXPECT_EQ(1, f.screen.Bells());
  // Three units are 3 * 18 ticks at 18.2 a second, about 2.97 seconds.
  EXPECT_NEAR(3 * 18 / 18.2, f.clock.Monotonic() - start, 0.01);
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
}

TEST(ReadingRules, SizeCheckWaitEndsOnALocalKey) {
  DoorFixture f;
  // The key arrives one second into a wait of about 2.97 seconds, so the elapsed time must be 1.
  f.keyboard.Type("x", f.clock.Monotonic() + 1);
  double start = f.clock.Monotonic();
  EXPECT_TRUE(f.Run([](Door& d) { SizeCheckFailed(d, "Error reading X", -1, 3); }));
  EXPECT_NEAR(1, f.clock.Monotonic() - start, 0.01);
  EXPECT_EQ(AttrFor(7, 0), f.screen.Attr(1, 1));  // colour left as it was
}

TEST(ReadingRules, DropLinesRoundTripOnRealFiles) {
  DoorFixture f;
  // The explicit length 26 keeps the NUL before "three", which the reader drops. The 0x1A byte
  // ends the text, so "after" is not returned.
  f.Write("drop.txt", std::string("one\r\ntwo\nstill two\r\n\0three", 26) + "\x1a" + "after");
  auto lines = ReadDropLines(f.door, "DROP.TXT", 10);
  EXPECT_EQ((std::vector<std::string>{"one", "two", "still two", "three"}), lines);
  EXPECT_EQ((std::vector<std::string>{"one"}), ReadDropLines(f.door, "DROP.TXT", 1));

  // ReadDropLines does not note line ends and KeepLineEnds was not called, so the lines go out
  // with CR LF despite the bare LF read above.
  WriteDropLines(f.door, DropFileType::DropDoorSys, "DROP.TXT", {"a", "", "c "});
  EXPECT_EQ("a\r\n\r\nc \r\n", f.Read("drop.txt"));  // the existing name, found in any case
}

}  // namespace
}  // namespace folvane
