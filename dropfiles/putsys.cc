/*
 * Sends the session's changes back to the host in the format the drop file had at start-up, one
 * writer per kind. The USERINFO kind involves two files, so its branch runs up to two writers and
 * redirects the session's path for the second.
 */
#include "dropfiles/putsys.h"

#include <string>

#include "dropfiles/getsys.h"

namespace folvane {

void WriteDropFile(Door& door) {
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
      // DropFilePath names the sibling only while WriteDoorSys runs. Both the normal path and the
      // catch put the old value back, so a failure still reaches the caller with the session's own
      // path in place.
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
    case DropFileType::DropDoor32: break;  // never written back: no host reads it
    case DropFileType::None: {
      LocalScreen& screen = door.platform.screen;
      screen.Bell();
      screen.Print("Error writing " + s.DropFilePath);
      screen.NewLine();
      break;
    }
  }
}

}  // namespace folvane
