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

}  // namespace folvane
