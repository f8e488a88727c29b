// StartDoor: command line, configuration lines 1-4, the drop-file reader,
// local or remote, the sysop keys and the tick, the port, the first screen.
// Leaves the configuration file open at line 5 in door.config.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "framework/door.h"

namespace folvane {

void StartDoor(Door& door);

// Opens the caller's line for a remote session: ComPort, the IRQ switch,
// 8N1, speed 0, RTS/CTS; DOOR32.SYS hands the line the descriptor its host
// named first (CommHandle; CommType 2 speaks telnet). Enables the notice.
void OpenCallersLine(Door& door);

// The configuration path of a command line, upper-cased and trimmed. The IRQ
// switch is a later word of "/" and characters without another "/" ("/3",
// "/123"), or a lone short one; the character after its "/" goes to irq (a
// non-digit gives 0) and the rest is ignored.
std::string ConfigPathFromCommandLine(std::string_view commandLine, int16_t& irq);
// The same path as typed (not upper-cased), for the sysop's messages.
std::string ConfigPathAsTyped(std::string_view commandLine, int16_t& irq);

// The configuration file of a command line (its path as typed, see
// ConfigPathAsTyped), opened as a session opens it: upper-cased, its
// spelling noted for the parts of the path that do not exist.
std::unique_ptr<DosTextReader> OpenConfiguration(FileSystem& files, std::string_view commandLine,
                                                 const std::string& asTyped);

// Configuration lines 1 to 4, trimmed; the drop-file path upper-cased (its
// spelling noted). Throws 62 when the file ends before line 4.
struct ConfigLines {
  std::string drop_file_path, bbs_name, sysop_first_name, sysop_last_name;
};
ConfigLines ReadConfigLines(FileSystem& files, DosTextReader& config);

// Runs the application's main routine to its end: run-time errors go to the
// error trap once StartDoor armed it; ProgramEnd ends the run. Never throws.
void RunDoorProgram(Door& door, void (*mainRoutine)(Door&));

}  // namespace folvane
