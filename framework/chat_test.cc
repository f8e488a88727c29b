/*
 * Runs the chat and the DOS shell inside a test door and checks what both sides see and how much
 * time the caller gets back. A chat test first queues the sysop's keys and the caller's bytes at
 * given seconds, then starts a prompt; F10 opens the chat from inside that prompt, and the sysop's
 * Esc returns to it. Chat length is the difference between two clock minutes, so the key times are
 * chosen to land on known minutes. The shell tests call DosShell directly, with no key press.
 */
#include "framework/chat.h"

#include <gtest/gtest.h>

#include "framework/checks.h"
#include "framework/dos_text.h"
#include "framework/events.h"
#include "framework/input.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
#include "platform/ansi_console.h"

namespace folvane {
namespace {

// Moves on by one character after a hit, so overlapping matches count too.
int Count(std::string_view haystack, std::string_view text) {
  int n = 0;
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) ++n;
  return n;
}

// A remote session at the given time with F9, F10 and the tick armed; the
// application waits at a prompt, during which the sysop's keys arrive.
struct ChatFixture : DoorFixture {
  explicit ChatFixture(DateTime start) : DoorFixture(start) {
    UseRemoteSession();
    Write("DOOR.SYS", DosLines(SampleDoorSys()));
    s.DropFilePath = Path("DOOR.SYS");
    // These are the real handlers, so a key press in a test goes through the same switching of F10
    // that SysopChat and ToggleDisplay do through EnableEvent.
    InstallHandler(door, EventKind::F9, ToggleDisplay);
    InstallHandler(door, EventKind::F10, SysopChat);
    EnableEvent(door, EventKind::F9, true);
    EnableEvent(door, EventKind::F10, true);
    InstallHandler(door, EventKind::Tick, TimeCheck);
    StartTicks(door);
  }
  // The application's prompt; the chat runs inside it. Ends with the caller's Enter at `enterAt`.
  void Prompt(double enterAt) {
    // enterAt must be later than the chat's end. An Enter that arrives during the chat only ends a
    // chat line and is then missing at the prompt.
    serial.CallerSends("\r", enterAt);
    // False means that the prompt returned by itself; a door that ends inside it gives true, as in
    // the timeout test. A failed ASSERT leaves this method only, and the test goes on.
    ASSERT_FALSE(Run([](Door& d) { ReadInput(d, 2, 0, 7, 0); }));
  }
  // The sysop's line in the chat: text, then Enter, from `at` on.
  void SysopTypes(std::string_view text, double at) {
    keyboard.Type(text, at);
    keyboard.Press(CharKey(kEnter), at);
  }
  bool F10Enabled() const { return door.events.enabled[static_cast<int>(EventKind::F10)]; }
};

TEST(SysopChat, BothSidesTypeAndTheChatTimeIsGivenBack) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 15, 0});
  f.keyboard.Press(ExtKey(kScanF10), 1);
  // The gaps between the entries stay at 200 seconds or less, because five minutes of silence
  // would end the door in the middle of the chat.
  f.SysopTypes("Hi there", 200);
  f.serial.CallerSends("Hello sysop\r", 400);
  f.SysopTypes("Anything else?", 600);
  f.keyboard.Press(CharKey(kEsc), 12 * 60);  // 10:27
  f.Prompt(12 * 60 + 5);

  // From 10:15 to 10:27 is 12 minutes. SysopChat subtracts the length, so time given back is a
  // negative number.
  EXPECT_EQ(-12, f.s.TimeAdjust);
  EXPECT_EQ(60, f.s.MinutesLeft);  // 60 allowed, 12 in the door, 12 given back
  EXPECT_EQ(kOff1, f.s.ChatActive);
  EXPECT_TRUE(f.F10Enabled());
  LocalScreen caller = f.serial.CallerScreen();
  // Each side typed only part of this, so both screens must show the other side's lines as well.
  for (const LocalScreen* screen : {&caller, &f.screen}) {
    EXPECT_TRUE(ScreenHas(*screen, "Sysop CHAT active at 10:15"));
    EXPECT_TRUE(ScreenHas(*screen, "Hi there"));
    EXPECT_TRUE(ScreenHas(*screen, "Hello sysop"));
    EXPECT_TRUE(ScreenHas(*screen, "Sysop CHAT ended at 10:27"));
  }
  EXPECT_EQ(" 60", f.screen.RowText(25).substr(70, 3));  // the bar shows the time given back
}

TEST(SysopChat, ThePromptItInterruptedKeepsItsAnswer) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 15, 0});
  // The "g" is already in InputText when F10 comes half a second later. The chat uses the same
  // field for its own lines and leaves "\x1b" in it, so without the saved copy the prompt would go
  // on with the Esc.
  f.serial.CallerSends("g", 0.5);
  f.keyboard.Press(ExtKey(kScanF10), 1);
  f.SysopTypes("Hi there", 20);
  f.keyboard.Press(CharKey(kEsc), 40);
  f.Prompt(60);
  EXPECT_EQ("g", f.s.InputText) << "the menu answer typed before the chat, not the chat's Esc";
}

TEST(SysopChat, TimeGivenBackStopsAtTheFieldsLimit) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  // Five minutes of chat make -32766 - 5 = -32771, which is below the 16-bit range, so the result
  // has to stop at -32768.
  f.s.TimeAdjust = -32766;
  f.keyboard.Press(ExtKey(kScanF10), 1);
  f.keyboard.Press(CharKey(kEsc), 5 * 60);
  f.Prompt(5 * 60 + 5);
  EXPECT_EQ(INT16_MIN, f.s.TimeAdjust) << "not wrapped round to time taken";
  EXPECT_EQ(32767, f.s.MinutesLeft);
}

TEST(SysopChat, PastMidnightGivesBackFiveMinutes) {
  ChatFixture f(DateTime{2026, 12, 22, 23, 58, 0});
  f.s.TimeAllowed = 90;
  f.keyboard.Press(ExtKey(kScanF10), 1);
  f.SysopTypes("still there?", 150);
  f.keyboard.Press(CharKey(kEsc), 5 * 60);  // 00:03
  f.Prompt(5 * 60 + 5);
  // The start is minute 1438 of the day and the end is minute 3. The difference of -1435 is
  // negative, so 1440 is added, which gives 5.
  EXPECT_EQ(-5, f.s.TimeAdjust);
  EXPECT_TRUE(ScreenHas(f.serial.CallerScreen(), "Sysop CHAT ended at 00:03"));
}

TEST(SysopChat, OnlyTheSysopsEscEndsIt) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  f.keyboard.Press(ExtKey(kScanF10), 1);
  // If this Esc or the line after it ended the chat, the end would be at 10:01 and TimeAdjust
  // would be -1 instead of -3.
  f.serial.CallerSends("\x1b", 60);
  f.serial.CallerSends("bye\r", 61);
  f.keyboard.Press(CharKey(kEsc), 180);
  f.Prompt(185);
  EXPECT_EQ(-3, f.s.TimeAdjust);  // the chat ran to the sysop's Esc at 10:03
  EXPECT_TRUE(ScreenHas(f.serial.CallerScreen(), "Sysop CHAT ended at 10:03"));
}

TEST(SysopChat, F10InsideAChatDoesNothingASecondChatRunsNormally) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  f.keyboard.Press(ExtKey(kScanF10), 1);
  f.keyboard.Press(ExtKey(kScanF10), 30);  // inside the chat: ignored
  f.keyboard.Press(CharKey(kEsc), 60);     // first chat ends at 10:01
  // Comes one second after the first chat's end, so F10 must be on again by then or the press is
  // lost.
  f.keyboard.Press(ExtKey(kScanF10), 61);  // second chat starts at once
  f.SysopTypes("second", 120);
  f.keyboard.Press(CharKey(kEsc), 240);  // and ends at 10:04, not at the first Esc
  f.Prompt(245);
  EXPECT_EQ(-4, f.s.TimeAdjust);  // 1 + 3 minutes
  EXPECT_TRUE(f.F10Enabled());
  std::string sent = f.serial.Sent();
  // The press at 30 seconds would add a third one if it were not ignored.
  EXPECT_EQ(2, Count(sent, "Sysop CHAT active"));
  EXPECT_EQ(1, Count(sent, "Sysop CHAT active at 10:01"));
  EXPECT_EQ(1, Count(sent, "Sysop CHAT ended at 10:01"));
  EXPECT_EQ(1, Count(sent, "Sysop CHAT ended at 10:04"));
}

TEST(SysopChat, DisplayToggledDuringAChatKeepsF10Off) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  f.keyboard.Press(ExtKey(kScanF10), 1);
  f.keyboard.Press(ExtKey(kScanF9), 20);   // off
  // Switching the display on normally enables F10 as well. ToggleDisplay leaves that out while
  // ChatActive is set; otherwise the next press would start a second chat inside this one.
  f.keyboard.Press(ExtKey(kScanF9), 25);   // on again
  f.keyboard.Press(ExtKey(kScanF10), 30);  // still inside the chat: ignored
  f.keyboard.Press(CharKey(kEsc), 60);
  f.Prompt(65);
  EXPECT_EQ(1, Count(f.serial.Sent(), "Sysop CHAT active"));
  EXPECT_TRUE(f.F10Enabled());
  EXPECT_EQ(-1, f.s.TimeAdjust);
}

TEST(SysopChat, EndedByTheKeyboardTimeout) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  f.keyboard.Press(ExtKey(kScanF10), 1);
  // Nobody types after F10, so the idle check ends the door from within SysopChat. The code after
  // the chat loop is not reached, and with it the change to TimeAdjust.
  EXPECT_TRUE(f.Run([](Door& d) { ReadInput(d, 2, 0, 7, 0); }));
  EXPECT_TRUE(ScreenHas(f.serial.CallerScreen(), "Keyboard timeout after 5.0 minutes . . ."));
  EXPECT_EQ(0, f.s.TimeAdjust);  // the chat time is not given back
}

TEST(DosShell, CallerIsToldAndWelcomedBack) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  // A value that DosShell has to overwrite: 10:00:00 is 36000 seconds after midnight.
  f.s.LastActivity = 0;
  EXPECT_FALSE(f.Run(DosShell));
  EXPECT_EQ(1, f.system.shells);
  EXPECT_FLOAT_EQ(36000.0f, f.s.LastActivity);

  std::string sent = f.serial.Sent();
  size_t away = sent.find("Sysop has exited to DOS ...");
  size_t back = sent.find("I'm back. Thanks for waiting!");
  ASSERT_NE(std::string::npos, away);
  ASSERT_NE(std::string::npos, back);
  // The search starts at the notice, so a clear sent before it does not count.
  EXPECT_NE(std::string::npos, sent.find("\x1b[2J", away));  // cleared in between
  EXPECT_LT(sent.find("\x1b[2J", away), back);

  LocalScreen caller = f.serial.CallerScreen();
  EXPECT_FALSE(ScreenHas(caller, "Sysop has exited"));
  std::string welcome = "I'm back. Thanks for waiting!", press = "Press ENTER to continue";
  // Centred text starts at half of the free columns: (80 - 29) / 2 = 25 here and (80 - 23) / 2 =
  // 28 for the next line.
  EXPECT_EQ(static_cast<int>(80 - welcome.size()) / 2, FindOnScreen(caller, welcome).column);
  EXPECT_EQ(static_cast<int>(80 - press.size()) / 2, FindOnScreen(caller, press).column);
  EXPECT_TRUE(ScreenHas(f.screen, welcome));
  EXPECT_EQ("1 (2400) JANE DOE", f.screen.RowText(24).substr(0, 17));  // the bar is back
}

TEST(DosShell, TheCallerSeesTheNoticeWhileTheShellRuns) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  std::string seen;
  // Takes a copy of what has reached the caller while the shell is running. DosShell drains the
  // port before it starts the shell; without that the notice could still be waiting to be sent.
  f.system.during_shell = [&] { seen = f.serial.Delivered(); };
  EXPECT_FALSE(f.Run(DosShell));
  LocalScreen caller;
  AnsiConsole(caller).Feed(seen);
  EXPECT_TRUE(ScreenHas(caller, "Sysop has exited to DOS ...")) << "not held back until after the shell";
  EXPECT_EQ(std::string::npos, seen.find("I'm back"));
}

TEST(DosShell, AShellThatCannotStartIsARunTimeError) {
  ChatFixture f(DateTime{2026, 12, 22, 10, 0, 0});
  f.system.shell_works = false;
  try {
    // A RunTimeError passes through Run, unlike a normal end of the door, so the line after this
    // is reached only if no error was raised.
    f.Run(DosShell);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(kErrFileNotFound, e.code);
  }
}

}  // namespace
}  // namespace folvane
