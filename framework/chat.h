// The sysop's interruptions: chat with the caller (F10) and the command shell (F5).
#pragma once

#include "framework/door.h"

namespace folvane {

void SysopChat(Door& door);
void DosShell(Door& door);

}  // namespace folvane
