// The checks a sysop runs before the first caller: the configuration read as
// StartDoor reads it, and a shown file opened as ShowFile opens it, each
// problem a Finding. Nothing is written and no drop file is read.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dos_text.h"
#include "framework/text_check.h"
#include "platform/file_system.h"

namespace folvane {

struct ConfigCheck {
  std::string file;  // the configuration's name as typed, for the findings
  std::vector<Finding> findings;
  // Positioned after line 4, as StartDoor leaves it; null when a session
  // would have stopped before that.
  std::unique_ptr<DosTextReader> config;
};

// The configuration of a command line's path (not empty): opened, lines 1
// to 4 read, line 1's drop-file kind and its path's drive and directory.
// A drop file that is not there yet is a note: the BBS writes it per call.
ConfigCheck CheckConfiguration(FileSystem& files, std::string_view commandLine);

// A file ShowFile would show, opened as it opens it. Its problems are named
// by the file it resolves to. When it cannot be opened, false, with why in
// reason (and 53 in code when it is simply not there).
struct ShownFileCheck {
  bool opened = false;
  int code = 0;
  std::string reason;
  std::string host;  // the file it resolves to (empty when it does not)
  std::vector<Finding> findings;
};
ShownFileCheck CheckShownFile(FileSystem& files, std::string_view dosPath,
                              const std::function<void(const ShownLine&)>& eachLine = {});

}  // namespace folvane
