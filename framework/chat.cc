#include "framework/chat.h"

#include "framework/events.h"
#include "framework/input.h"
#include "framework/output.h"
#include "framework/text_forms.h"
#include "platform/run_time_error.h"
#include "status/status_bar.h"

namespace folvane {
namespace {

float SecondsNow(Door& door) { return static_cast<float>(door.platform.clock.Now().SecondsSinceMidnight()); }

}  // namespace

void SysopChat(Door& door) {
  Session& s = door.session;
  LocalScreen& screen = door.platform.screen;
  s.LastActivity = SecondsNow(door);
  EnableEvent(door, EventKind::F10, false);  // no second chat inside this one
  ClearScreen(door);
  DateTime start = door.platform.clock.Now();
  WriteText(door, "Sysop CHAT active at " + ClockMinutes(start), 15, 0, 0, 0, s.CursorRow, s.CursorColumn, 1, 0, 0);
  int startMinute = start.MinuteOfDay();

  const std::string interrupted = s.InputText;  // what the caller had typed at the prompt
  s.ChatActive = kOn1;
  s.InputText.clear();
  s.CursorRow = 3;
  s.CursorColumn = 1;
  for (;;) {
    screen.Locate(s.CursorRow, s.CursorColumn);
    if (s.InputText == "\x1b") break;  // the sysop ended the last line with Esc
    ReadInput(door, 0, 0, 10, 0);
  }

  // F9 may have turned the display off meanwhile; F10 stays off with it.
  if (s.LocalDisplay == kYes16) EnableEvent(door, EventKind::F10, true);
  s.LastActivity = SecondsNow(door);
  NewLines(door, 2);
  DateTime end = door.platform.clock.Now();
  WriteText(door, "Sysop CHAT ended at " + ClockMinutes(end), 15, 0, 0, 0, s.CursorRow, s.CursorColumn, 1, 0, 0);

  int length = end.MinuteOfDay() - startMinute;
  if (length < 0) length += 1440;  // past midnight
  s.TimeAdjust = ToInt16(s.TimeAdjust - length);
  UpdateStatusBar(door);
  s.ChatActive = kOff1;
  // The interrupted input goes on with its own text, not the chat's last line.
  s.InputText = interrupted;
}

void DosShell(Door& door) {
  Session& s = door.session;
  LocalScreen& screen = door.platform.screen;
  NewLines(door, 1);
  WriteText(door, "Sysop has exited to DOS ...", 12, 0, 0, 0, 0, 0, 1, 0, 0);
  NewLines(door, 1);
  door.platform.serial.ComDrain();  // the shell blocks the door: the caller sees why first

  screen.SetView(1, kScreenRows);
  screen.SetColor(7, 0);
  screen.Clear();
  if (!door.platform.system.RunShell()) Fail(kErrFileNotFound, "command shell could not be started");
  screen.Clear();

  s.LastActivity = SecondsNow(door);  // the shell's time is not the caller's idle time
  ClearScreen(door);
  NewLines(door, 2);
  WriteText(door, "I'm back. Thanks for waiting!", 11, 0, 0, 0, 0, 0, 1, 1, 0);
  NewLines(door, 1);
  WriteText(door, "Press ENTER to continue", 11, 0, 0, 0, 0, 0, 1, 1, 0);
}

}  // namespace folvane
