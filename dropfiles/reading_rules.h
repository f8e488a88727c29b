// The rules every drop-file reader and writer shares beside the text forms:
// the first name, the size check, the line ends, and the safe write-back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/door.h"
#include "framework/text_forms.h"
#include "platform/clock.h"

namespace folvane {

// The part of the name before its first blank, or the whole name.
std::string FirstNameOf(std::string_view user_name);

// The size check's failure: closes nothing (the caller holds no file open),
// bell, message on the local screen in `fore` (or the current colour when
// fore < 0) and the line ended, a wait of `units` that a local key ends early,
// then the program ends.
[[noreturn]] void SizeCheckFailed(Door& door, std::string_view message, int fore, int units);

// Opens the text drop file at DropFilePath (53 when missing) and applies the
// size check: shorter than `minimum` bytes is "Error reading " + the path,
// shown in `fore` (or the current colour when fore < 0), a wait of `units`,
// and the end of the program.
std::unique_ptr<DosTextReader> OpenTextDropFile(Door& door, int64_t minimum, int fore, int units);

// Reads a DOS text drop file into lines (see DosTextReader); at most
// `max_lines` lines are taken (the rest is not read), fewer when the file is
// shorter: a reader that needs them all reads with DosTextReader::ReadLine.
std::vector<std::string> ReadDropLines(Door& door, std::string_view path, size_t max_lines);

// Notes for the writer of `kind` the line ends its file came with (LF alone
// when the first line end the reader saw was a bare LF, else CR LF).
void KeepLineEnds(Session& s, DropFileType kind, const DosTextReader& in);
// The line end the writer of `kind` uses: "\n" or "\r\n".
std::string_view DropLineEnd(const Session& s, DropFileType kind);

// The one write-back helper for text drop files: the lines, each ended as the
// file of `kind` was read, replace the file safely (old file intact on any
// failure, which is thrown).
void WriteDropLines(Door& door, DropFileType kind, std::string_view path, const std::vector<std::string>& lines);

}  // namespace folvane
