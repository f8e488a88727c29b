// StartDoor: command line, configuration lines 1-4, the drop-file reader,
// local or remote, the sysop keys and the tick, the port, the first screen.
// Leaves the configuration file open at line 5 in door.config.
#pragma once

#include <string>
#include <string_view>

#include "framework/door.h"

namespace folvane {

void StartDoor(Door& door);

// The configuration path of a command line, upper-cased and trimmed. The IRQ
// switch is a word of "/" and one or two characters ("/3"); the character
// after its "/" goes to irq (a non-digit gives 0) and the rest is ignored.
std::string ConfigPathFromCommandLine(std::string_view commandLine, int16_t& irq);

// Runs the application's main routine to its end: run-time errors go to the
// error trap once StartDoor armed it; ProgramEnd ends the run. Never throws.
void RunDoorProgram(Door& door, void (*mainRoutine)(Door&));

}  // namespace folvane
