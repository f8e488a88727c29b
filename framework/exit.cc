#include "framework/exit.h"

#include <cmath>

#include "dropfiles/putsys.h"
#include "framework/diag.h"
#include "framework/errors.h"
#include "framework/events.h"
#include "framework/output.h"
#include "framework/text_forms.h"
#include "status/status_bar.h"

namespace folvane {
namespace {

// The comparison is exact, so ExitDoor passes the mode in upper case; "N", "Q" and an empty mode
// all give the hang-up reason.
EndReason ReasonForMode(const std::string& mode) {
  if (mode == "Y") return EndReason::kQuit;
  if (mode == "G") return EndReason::kGoodbye;
  return EndReason::kHangUp;
}

// The goodbye stays on a screen the door cannot hang up this long, before
// the BBS takes the caller back.
constexpr int kFarewellUnits = 2;

// The hang-up the host or the line can do: the host's own request where it
// has one (then its line is left alone: Synchronet's passthru socket dies of
// a shutdown), the modem's DTR drop and "ATH1" on a serial device, a
// shutdown both ways on a socket; on a pty or standard I/O nothing is sent
// and the farewell is left to be read.
void HangUp(Door& door) {
  SerialPort& port = door.platform.serial;
  Clock& clock = door.platform.clock;
  port.ComDrain();  // the goodbye lines go out while a carrier loss still counts
  port.SetCarrierNotice(false);
  if (door.platform.system.HostHangUp()) return;
  switch (port.LineHangUpKind()) {
    case SerialPort::HangUpKind::kModem:
      clock.PauseSeconds(2);
      port.ComSetDtr(0);
      clock.PauseSeconds(2);
      port.ComSetDtr(1);
      clock.PauseSeconds(2);
      port.ComSend("ATH1\r\n");
      clock.PauseSeconds(2);
      break;
    case SerialPort::HangUpKind::kSocket:
      port.ComShutdown();
      break;
    case SerialPort::HangUpKind::kNone:
      clock.PauseSeconds(kFarewellUnits);
      break;
  }
}

}  // namespace

int FarewellIndent(size_t visibleLength) {
  double l = visibleLength > 78 ? 78 : static_cast<double>(visibleLength);
  // Length 41 gives 19.5 and so 20, 43 gives 18.5 and so 18. The cap keeps the result at 1 or
  // more; a negative count would become a huge size in ExitDoor's std::string.
  return static_cast<int>(std::nearbyint((80 - l) / 2));
}

void WriteBackAtEnd(Door& door) {
  UpdateTimeFigures(door);
  WriteDropFile(door);
  door.drop_file_written = true;
}

void ExitDoor(Door& door, std::string_view modeText) {
  Session& s = door.session;
  std::string mode = Upper(modeText);
  if (door.end_reason == EndReason::kNone) door.end_reason = ReasonForMode(mode);
  door.config.reset();

  if (mode == "Y") {
    NewLines(door, 2);
    // Built without the ^ marks only to be measured, since the marks take no column: a title of 7
    // letters gives 20 + 7 = 27, so 26 blanks.
    std::string thanks = "Thank you for using " + s.DoorTitle;
    WriteText(door, std::string(FarewellIndent(thanks.size()), ' ') + "Thank you for using ^" + s.DoorTitle + "^",
              14, 0, 0, 0, 0, 0, 1, 0, 0);
    NewLines(door, 1);
    std::string bbs = Trim(s.BbsName);
    std::string wait = "Please wait while " + bbs + " reloads.";
    WriteText(door, std::string(FarewellIndent(wait.size()), ' ') + "Please wait while |" + bbs + "| reloads.", 11,
              0, 0, 0, 0, 0, 0, 0, 0);
    WriteText(door, " ", 15, 0, 0, 0, 0, 0, 1, 0, 0);
    NewLines(door, 2);
  }
  // The goodbye below tests this flag and not the mode, so a session that already has it set gets
  // the goodbye in any mode.
  if (mode == "G") s.GoodbyeMode = kOn1;
  SafePoint(door);

  try {
    WriteDropFile(door);
    door.drop_file_written = true;
  } catch (const RunTimeError& e) {
    // Noted before ErrorTrap is called; the throw has skipped the line that sets
    // drop_file_written.
    door.write_back_failed = true;
    ErrorTrap(door, e);
  } catch (const std::bad_alloc&) {
    door.write_back_failed = true;
    ErrorTrap(door, RunTimeError{kErrOutOfMemory, 0, "write-back"});
  }
  SafePoint(door);

  if (s.GoodbyeMode == kOn1) {
    NewLines(door, 1);
    WriteText(door, "Minutes Used:" + StrNumber(s.MinutesUsed), 11, 0, 0, 0, 0, 0, 1, 0, 0);
    NewLines(door, 1);
    WriteText(door, "Thanks for calling, " + s.UserFirstName + "!", 10, 0, 0, 0, 0, 0, 1, 0, 0);
    if (s.LocalMode == kOff1) HangUp(door);
  }
  if (s.ErrorPending == kOn1)
    AppendErrorLog(door, ErrorExitLogLine(s.ErrorCode, s.ErrorLocation, door.platform.clock.Now()));
  if (door.platform.serial.IsOpen()) door.platform.serial.ComClose();
  door.config.reset();
  LogSessionEnd(door);
  EndProgram();
}

}  // namespace folvane
