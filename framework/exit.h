// ExitDoor: farewell by mode ("Y", "G", anything else silent), write-back of
// the drop file read at start, hang-up on a goodbye, then the program ends.
#pragma once

#include <string_view>

#include "framework/door.h"

namespace folvane {

// Sets door.end_reason from the mode unless the caller named it ("Y" quit,
// "G" goodbye, any other hang-up) and logs it as the session's end. The
// goodbye hangs up as the line can (SerialPort::LineHangUpKind).
[[noreturn]] void ExitDoor(Door& door, std::string_view mode);

// The write-back of the error path (door.write_back): the time figures
// brought up to date, then the drop file written as ExitDoor mode "N" would.
void WriteBackAtEnd(Door& door);

// The leading blanks that centre a visible text of this length on 80 columns
// (the length is capped at 78; halves go to the even neighbour).
int FarewellIndent(size_t visibleLength);

}  // namespace folvane
