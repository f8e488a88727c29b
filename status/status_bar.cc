#include "status/status_bar.h"

#include "framework/checks.h"

namespace folvane {
// Placeholder until the status bar is built.
void UpdateStatusBar(Door& door) { UpdateTime(door); }
void ToggleKeyHelp(Door& door) { door.session.HelpShown = door.session.HelpShown ? 0 : 1; }
}  // namespace folvane
