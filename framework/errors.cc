/*
 * Takes a failure from its first display to the end of the program. ErrorTrap stores it in the
 * session, draws the big screen, waits, and gives pending events a safe point before it hands over
 * to ReportError. ReportError prints the text, writes the logs, has the drop file written back,
 * closes the port and leaves through EndProgram, which throws. The detail text travels in
 * door.error_detail, which must be set before the form of ReportError that takes a code.
 */
#include "framework/errors.h"

#include "framework/diag.h"
#include "framework/events.h"
#include "framework/text_forms.h"
#include "platform/big_text.h"

namespace folvane {
namespace {

struct ErrorText {
  int code;
  const char* text;
};

constexpr ErrorText kErrorMessageTable[] = {
    {1, "NEXT without FOR"}, {2, "Syntax Error"}, {3, "RETURN without GOSUB"}, {4, "Out of DATA"},
    {5, "Illegal Function Call"}, {6, "Overflow"}, {7, "Out of Memory"}, {9, "Subscript out of range"},
    {10, "Duplicate Definition"}, {11, "Division by Zero"}, {13, "Type Mismatch"},
    {14, "Out of String Space"}, {24, "Device Timeout"}, {26, "FOR without NEXT"},
    {29, "WHILE without WEND"}, {30, "WEND without WHILE"}, {50, "FIELD overflow"},
    {52, "Bad File Number"}, {53, "File not found"}, {54, "Bad File Mode"}, {55, "File already OPEN"},
    {57, "Device I/O Error"}, {58, "File Already Exists"}, {61, "Disk Full"}, {62, "Input Past End"},
    {63, "Bad record number"}, {64, "Bad file name"}, {68, "Device unavailable"},
    {70, "Permission denied"}, {75, "Path/File access error"}, {76, "Path not found"},
};

constexpr char kErrorLogName[] = "TESSLY.ERR";

// StrNumber puts a blank where a minus sign would go, so 53 becomes " 53 " and -4 becomes "-4 ".
// That is why "in Line" below has no blank of its own.
std::string Num(int n) { return StrNumber(n) + " "; }

}  // namespace

const char* ErrorMessageText(int code) {
  for (const auto& e : kErrorMessageTable)
    if (e.code == code) return e.text;
  return "Undefined error";
}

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
  // Each wait uses up one queued key, so two keys typed ahead end both the trap's wait and the
  // report's.
  if (!door.keys.empty()) {  // typed before the failure, never read
    door.keys.pop_front();
    return;
  }
  Clock& clock = door.platform.clock;
  // A unit is 18 ticks of 18.2 per second, slightly under a second: 5 units are 90 / 18.2, about
  // 4.95 seconds.
  double deadline = clock.Monotonic() + units * 18 / 18.2;
  while (clock.Monotonic() < deadline) {
    if (auto key = door.platform.keyboard.NextKey()) {
      EventKind kind = TrappedEvent(door, *key);
      // Only marked here; the handler needs a later SafePoint to run. Any other key is dropped
      // once it has ended the wait.
      if (kind != EventKind::kCount) MarkPending(door, kind);
      return;
    }
    clock.WaitUntil(deadline);
  }
}

void ErrorTrap(Door& door, const RunTimeError& error) {
  Session& s = door.session;
  s.ErrorPending = kOn1;
  s.ErrorCode = error.code;
  s.ErrorLocation = error.location;
  LocalScreen& screen = door.platform.screen;
  screen.SetView(1, kTextRows);
  screen.SetColor(7, 0);
  screen.Clear();
  BigText(screen, "ERROR!", "", 8, 15, TextAttr(12, 0));
  ErrorWait(door, 5);
  // A handler run here may end the program itself, and then ReportError below is never reached.
  SafePoint(door);
  // Set after the safe point, so that nothing a handler stored there replaces this error's detail.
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
  ErrorWait(door, 2);
  screen.Bell();
  AppendErrorLog(door, ErrorLogLine(code, location, door.platform.clock.Now()));
  LogFailure(door, code, door.error_detail);
  // The BBS still gets its accounting: the drop file goes back as after a
  // silent end, unless writing it back is what failed.
  if (door.write_back && !door.drop_file_written && !door.write_back_failed) {
    door.write_back_failed = true;  // a failure inside is not tried again
    try {
      // Failures caught here are logged and go no further, so the port is still closed and the
      // session end still logged.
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
