// ExitDoor: farewell by mode ("Y", "G", anything else silent), write-back of
// the drop file read at start, hang-up on a goodbye, then the program ends.
#pragma once

#include <string_view>

#include "framework/door.h"

namespace folvane {

[[noreturn]] void ExitDoor(Door& door, std::string_view mode);

// The leading blanks that centre a visible text of this length on 80 columns
// (the length is capped at 78; halves go to the even neighbour).
int FarewellIndent(size_t visibleLength);

}  // namespace folvane
