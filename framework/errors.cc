/*
 * Turns a run-time failure into the local error screen, a line in TESSLY.ERR and the end of the
 * program. ErrorTrap stores the error in the session, shows the big screen, gives sysop keys a
 * safe point and then goes on to ReportError. ReportError logs first, then writes the drop file
 * back, and closes the port last. Both leave by an exception, so code after a call to them is not
 * reached.
 */
#include "framework/errors.h"

#include "framework/diag.h"
#include "framework/events.h"
#include "framework/text_forms.h"
#include "platform/big_text.h"

namespace folvane {
namespace {

constexpr char kErrorLogName[] = "TESSLY.ERR";

// StrNumber puts a blank before a number that is not negative: 53 gives " 53 " and -4 gives "-4 ".
// That is why "in Line" below has no blank of its own.
std::string Num(int n) { return StrNumber(n) + " "; }

}  // namespace

std::string ErrorLogLine(int code, int location, const DateTime& when) {
  return "Tessaly: ERROR # " + Num(code) + " in Line" + Num(location) + " ON " + LongDate(when) + " AT " +
         ClockSeconds(when);
}

std::string ErrorExitLogLine(int code, int location, const DateTime& when) {
  return "Tessaly: ERROR # " + Num(code) + " AT LINE " + Num(location) + " ON " + LongDate(when) + " AT " +
         ClockSeconds(when);
}

void AppendErrorLog(Door& door, const std::string& line) {
  try {
    door.platform.files.Append(kErrorLogName, line + "\r\n");
  } catch (const RunTimeError&) {
    // The line is lost; the error path goes on.
  }
}

void ErrorWait(Door& door, int units) {
  if (units <= 0) return;
  if (!door.keys.empty()) {  // typed before the failure, never read
    door.keys.pop_front();
    return;
  }
  // The key is used up here; one that is not trapped is dropped and does not reach door.keys.
  if (std::optional<Key> key = WaitForKey(door.platform, units)) {
    EventKind kind = TrappedEvent(door, *key);
    if (kind != EventKind::kCount) MarkPending(door, kind);
  }
}

void ErrorTrap(Door& door, const RunTimeError& error) {
  Session& s = door.session;
  // Set before the safe point below: a sysop key's handler may end the program through ExitDoor,
  // which logs from these three fields.
  s.ErrorPending = kOn1;
  s.ErrorCode = error.code;
  s.ErrorLocation = error.location;
  LocalScreen& screen = door.platform.screen;
  screen.SetView(1, kTextRows);
  screen.SetColor(7, 0);
  screen.Clear();
  BigText(screen, "ERROR!", "", 8, 15, TextAttr(12, 0));
  ErrorWait(door, 5);
  SafePoint(door);
  door.error_detail = error.detail;
  ReportError(door, s.ErrorCode, s.ErrorLocation);
}

void ReportError(Door& door, const RunTimeError& error) {
  door.error_detail = error.detail;
  ReportError(door, error.code, error.location);
}

void ReportError(Door& door, int16_t code, int16_t location) {
  LocalScreen& screen = door.platform.screen;
  screen.SetColor(28, 0);
  screen.Bell();
  screen.NewLine();
  screen.Print(ErrorMessageText(code));
  screen.SetColor(15, 0);
  screen.Print("  Aborting.......");
  screen.NewLine();
  if (!door.error_detail.empty()) {
    screen.SetColor(7, 0);
    screen.Print(door.error_detail);
    screen.NewLine();
  }
  // No safe point follows this wait, so a trapped key shortens it but its handler does not run.
  ErrorWait(door, 2);
  screen.Bell();
  AppendErrorLog(door, ErrorLogLine(code, location, door.platform.clock.Now()));
  LogFailure(door, code, door.error_detail);
  // The BBS still gets its accounting: the drop file goes back as after a
  // silent end, unless writing it back is what failed.
  if (door.write_back && !door.drop_file_written && !door.write_back_failed) {
    door.write_back_failed = true;  // a failure inside is not tried again
    try {
      door.write_back(door);
    } catch (const RunTimeError& e) {
      LogFailure(door, e.code, "write-back: " + e.detail);
    } catch (const std::bad_alloc&) {
      LogFailure(door, kErrOutOfMemory, "write-back");
    }
  }
  if (door.platform.serial.IsOpen()) door.platform.serial.ComClose();
  door.config.reset();
  door.end_reason = EndReason::kError;
  LogSessionEnd(door);
  EndProgram();
}

}  // namespace folvane
