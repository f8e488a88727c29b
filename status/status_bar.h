// Module STATUS: rows 24 and 25 of the local screen, the sysop's bar and the
// key help. UpdateStatusBar runs the time accounting first, drawn or not.
#pragma once

#include "framework/door.h"

namespace folvane {

void UpdateStatusBar(Door& door);
void ToggleKeyHelp(Door& door);

}  // namespace folvane
