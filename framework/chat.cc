#include "framework/chat.h"

namespace folvane {
// Placeholder until chat and the shell are built.
void SysopChat(Door&) {}
void DosShell(Door&) {}
}  // namespace folvane
