/*
 * Tests ExitDoor by its mode letter: the farewell text, the goodbye with its hang-up, and the
 * error line logged on the way out. Most checks read the fake serial port's log, where sends,
 * pauses and line changes stand in the order they happened. Most cases set the drop file type to
 * None, so that the exit needs no real file.
 */
#include "framework/exit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/testing/door_fixture.h"

namespace folvane {
namespace {

TEST(ExitDoor, FarewellIndent) {
  struct Case {
    size_t len;
    // Halves go to the even neighbour: 27 leaves 26.5 and gives 26, 41 leaves 19.5 and gives 20,
    // 43 leaves 18.5 and gives 18. A length of 90 is capped at 78 and gives 1.
    int blanks;
  } cases[] = {{27, 26}, {78, 1}, {90, 1}, {0, 40}, {41, 20}, {43, 18}, {39, 20}};
  for (const auto& c : cases) EXPECT_EQ(c.blanks, FarewellIndent(c.len)) << c.len;
}

TEST(ExitDoor, NoDropFileKindSaysErrorWriting) {
  DoorFixture f;
  f.UseLocalSession();
  f.s.DropFileType = DropFileType::None;
  f.s.DropFilePath = "C:\\X\\NOWHERE";
  // An unknown drop file kind puts a message on the screen and rings once; it does not go through
  // the error trap, which would ring twice.
  EXPECT_TRUE(f.Run([](Door& d) { ExitDoor(d, "N"); }));
  EXPECT_TRUE(ScreenHas(f.screen, "Error writing C:\\X\\NOWHERE"));
  EXPECT_EQ(1, f.screen.Bells());
}

TEST(ExitDoor, GoodbyeHangsUpARemoteCaller) {
  DoorFixture f;
  f.UseRemoteSession();
  f.s.DropFileType = DropFileType::None;
  f.s.MinutesUsed = 12;
  // The lower-case letter also checks that ExitDoor raises the mode to upper case before it
  // compares.
  f.Run([](Door& d) { ExitDoor(d, "g"); });
  EXPECT_EQ(1, f.s.GoodbyeMode);
  auto& log = f.serial.Log();
  // HangUp turns the carrier notice off after draining the goodbye and before it touches the line,
  // so this entry marks where the hang-up starts. Dropping DTR later must not count as a lost
  // carrier.
  auto first_pause = std::find(log.begin(), log.end(), "notice off");
  ASSERT_NE(log.end(), first_pause);
  std::vector<std::string> tail(first_pause, log.end());
  EXPECT_EQ((std::vector<std::string>{"notice off", "pause 2", "dtr 0", "pause 2", "dtr 1", "pause 2",
                                      "send ATH1\r\n", "pause 2", "close"}),
            tail);
  EXPECT_NE(std::string::npos, f.serial.Sent().find("Minutes Used: 12"));
  EXPECT_NE(std::string::npos, f.serial.Sent().find("Thanks for calling, JANE!"));
}

TEST(ExitDoor, GoodbyeHangsUpAsTheLineCan) {
  using Kind = SerialPort::HangUpKind;
  struct Case {
    Kind kind;
    std::vector<std::string> tail;
    bool host = false;  // the host hangs up when asked
  } cases[] = {
      {Kind::kModem,
       {"notice off", "pause 2", "dtr 0", "pause 2", "dtr 1", "pause 2", "send ATH1\r\n", "pause 2", "close"}},
      {Kind::kSocket, {"notice off", "shutdown", "close"}},
      {Kind::kNone, {"notice off", "pause 2", "close"}},
      {Kind::kSocket, {"notice off", "close"}, true},  // Synchronet: its socket is left alone
      {Kind::kNone, {"notice off", "close"}, true},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.UseRemoteSession();
    f.serial.SetHangUpKind(c.kind);
    // When the host takes the request, HangUp returns at once and only the final close is left in
    // the log.
    f.system.host_hangs_up = c.host;
    f.s.DropFileType = DropFileType::None;
    f.Run([](Door& d) { ExitDoor(d, "G"); });
    auto& log = f.serial.Log();
    auto notice_off = std::find(log.begin(), log.end(), "notice off");
    ASSERT_NE(log.end(), notice_off);
    EXPECT_EQ(c.tail, std::vector<std::string>(notice_off, log.end())) << static_cast<int>(c.kind);
    // The goodbye lines reached the caller before the hang-up began.
    std::string before;
    // The entries are joined because a line of text may have gone out in several sends.
    for (auto it = log.begin(); it != notice_off; ++it) before += *it;
    EXPECT_NE(std::string::npos, before.find("Thanks for calling, JANE!")) << static_cast<int>(c.kind);
    EXPECT_EQ(c.host ? 1 : 0, f.system.host_hangups) << static_cast<int>(c.kind);
  }
}

TEST(ExitDoor, GoodbyeInALocalSessionSendsNothing) {
  DoorFixture f;
  f.UseLocalSession();
  f.s.DropFileType = DropFileType::None;
  f.Run([](Door& d) { ExitDoor(d, "G"); });
  EXPECT_TRUE(ScreenHas(f.screen, "Thanks for calling, JANE!"));
  // Even a goodbye skips HangUp in local mode, so the port sees no call at all.
  EXPECT_TRUE(f.serial.Log().empty());
}

TEST(ExitDoor, ModesByLetter) {
  struct Case {
    const char* mode;
    bool farewell;
  } cases[] = {{"Y", true}, {"y", true}, {"Q", false}, {"N", false}};
  for (const auto& c : cases) {
    DoorFixture f;
    f.UseRemoteSession();
    f.s.DropFileType = DropFileType::None;
    std::string mode = c.mode;
    f.Run([&](Door& d) { ExitDoor(d, mode); });
    // The title is passed between "^" marks, which must be taken out before the text reaches the
    // caller; the plain words must still be there.
    EXPECT_EQ(c.farewell, f.serial.Sent().find("Thank you for using ^") == std::string::npos &&
                              f.serial.Sent().find("Thank you for using ") != std::string::npos)
        << c.mode;
    EXPECT_EQ(0, f.s.GoodbyeMode) << c.mode;
    EXPECT_FALSE(f.serial.IsOpen()) << c.mode;
  }
}

TEST(ExitDoor, PendingErrorIsLoggedInTheSecondForm) {
  DoorFixture f(DateTime{1992, 3, 12, 14, 2, 7});
  f.UseLocalSession();
  f.s.DropFileType = DropFileType::None;
  // Set by hand here as ErrorTrap would leave it; ExitDoor then adds the log line just before it
  // closes the port.
  f.s.ErrorPending = kOn1;
  f.s.ErrorCode = 61;
  f.Run([](Door& d) { ExitDoor(d, "N"); });
  EXPECT_EQ("Tessaly: ERROR #  61  AT LINE  0  ON 03-12-1992 AT 14:02:07\r\n", f.Read("TESSLY.ERR"));
}

}  // namespace
}  // namespace folvane
