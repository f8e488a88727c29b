// Module PUTSYS: the drop-file writers and the choice among them by kind.
// Writers read the session only; failures throw RunTimeError.
#pragma once

#include "framework/door.h"

namespace folvane {

void WritePcboardSys(Door& door);  // both PCBoard kinds, in their forms
void WriteDoorSys(Door& door);
void WriteCallinfo(Door& door);
void WriteChainTxt(Door& door);
void WriteDorinfo(Door& door);
void WriteSfdoors(Door& door);
void WriteUserinfo(Door& door);

// Writes the drop file back by the kind read at start-up (DropFileType).
// USERINFO.DAT: in goodbye mode line 16 becomes "Y"; the file itself is
// written when the caller asked to log off; its sibling DOOR.SYS always is.
// No kind: "Error writing " and the path on the local screen, with a bell.
void WriteDropFile(Door& door);

}  // namespace folvane
