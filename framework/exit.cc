#include "framework/exit.h"

#include <cmath>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "dropfiles/reading_rules.h"
#include "framework/errors.h"
#include "framework/events.h"
#include "framework/output.h"
#include "framework/text_forms.h"

namespace folvane {
namespace {

// Writes the drop file back by the kind read at start-up.
void WriteBack(Door& door) {
  Session& s = door.session;
  switch (s.DropFileType) {
    case DropFileType::DropUsersSys:
    case DropFileType::DropPcboardSys: WritePcboardSys(door); break;
    case DropFileType::DropCallinfo: WriteCallinfo(door); break;
    case DropFileType::DropDorinfo: WriteDorinfo(door); break;
    case DropFileType::DropDoorSys: WriteDoorSys(door); break;
    case DropFileType::DropSfdoors: WriteSfdoors(door); break;
    case DropFileType::DropChainTxt: WriteChainTxt(door); break;
    case DropFileType::DropUserinfo: {
      if (s.GoodbyeMode == kOn1) s.Kept.KeepText(DropFileType::DropUserinfo, 16, "Y");
      if (s.LogoffRequested == kOn1) WriteUserinfo(door);
      std::string saved = s.DropFilePath;
      s.DropFilePath = SiblingDoorSysPath(saved);
      try {
        WriteDoorSys(door);
      } catch (...) {
        s.DropFilePath = saved;
        throw;
      }
      s.DropFilePath = saved;
      break;
    }
    case DropFileType::None: {
      LocalScreen& screen = door.platform.screen;
      screen.Bell();
      screen.Print("Error writing " + s.DropFilePath);
      screen.NewLine();
      break;
    }
  }
}

}  // namespace

int FarewellIndent(size_t visibleLength) {
  double l = visibleLength > 78 ? 78 : static_cast<double>(visibleLength);
  return static_cast<int>(std::nearbyint((80 - l) / 2));
}

void ExitDoor(Door& door, std::string_view modeText) {
  Session& s = door.session;
  std::string mode = Upper(modeText);
  door.config.reset();

  if (mode == "Y") {
    NewLines(door, 2);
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
  if (mode == "G") s.GoodbyeMode = kOn1;
  SafePoint(door);

  try {
    WriteBack(door);
  } catch (const RunTimeError& e) {
    ErrorTrap(door, e);
  } catch (const std::bad_alloc&) {
    ErrorTrap(door, RunTimeError{kErrOutOfMemory, 0, "write-back"});
  }
  SafePoint(door);

  if (s.GoodbyeMode == kOn1) {
    NewLines(door, 1);
    WriteText(door, "Minutes Used:" + StrNumber(s.MinutesUsed), 11, 0, 0, 0, 0, 0, 1, 0, 0);
    NewLines(door, 1);
    WriteText(door, "Thanks for calling, " + s.UserFirstName + "!", 10, 0, 0, 0, 0, 0, 1, 0, 0);
    if (s.LocalMode == kOff1) {
      SerialPort& port = door.platform.serial;
      Clock& clock = door.platform.clock;
      port.SetCarrierNotice(false);
      clock.PauseSeconds(2);
      port.ComSetDtr(0);
      clock.PauseSeconds(2);
      port.ComSetDtr(1);
      clock.PauseSeconds(2);
      port.ComSend("ATH1\r\n");
      clock.PauseSeconds(2);
    }
  }
  if (s.ErrorPending == kOn1)
    AppendErrorLog(door, ErrorExitLogLine(s.ErrorCode, s.ErrorLocation, door.platform.clock.Now()));
  if (door.platform.serial.IsOpen()) door.platform.serial.ComClose();
  door.config.reset();
  EndProgram();
}

}  // namespace folvane
