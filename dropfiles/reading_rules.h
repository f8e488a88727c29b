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
// size check: shorter than `minimum` bytes (0: no check) is "Error reading " +
// the path, shown in `fore` (or the current colour when fore < 0), a wait of
// `units`, and the end of the program. The reader keeps every line it takes
// (DosTextReader::KeepLines) for KeepLines below.
std::unique_ptr<DosTextReader> OpenTextDropFile(Door& door, int64_t minimum, int fore, int units);

// Reads a DOS text drop file into lines (see DosTextReader); at most
// `max_lines` lines are taken (the rest is not read), fewer when the file is
// shorter: a reader that needs them all reads with DosTextReader::ReadLine.
std::vector<std::string> ReadDropLines(Door& door, std::string_view path, size_t max_lines);

// After the reader of `kind` took its lines from `in` (opened by
// OpenTextDropFile): reads the rest of the file and keeps, for the writer,
// every line as read with its own end, how many the reader took, and the
// style for lines the writer adds (LF alone when the first line end was a
// bare LF, else CR LF). trimmed: the reader trims every line. The lines past
// the reader's are kept up to kMaxLinesPastTheNamed and kMaxBytesPastTheNamed;
// a line longer than any field ends them there.
inline constexpr size_t kMaxLinesPastTheNamed = 4096;
inline constexpr size_t kMaxBytesPastTheNamed = 1 << 20;
void KeepLines(Session& s, DropFileType kind, DosTextReader& in, bool trimmed = false);
// The line end the writer of `kind` gives the lines it adds: "\n" or "\r\n".
std::string_view DropLineEnd(const Session& s, DropFileType kind);

// What goes back on a line the reader took: `written`, or the line as read
// where the writer put a number, or a Y/N flag as "N", from a line not in that
// form whose value the session did not change (a date "Never.", a count
// "none", a flag "y").
std::string WrittenOrAsRead(const std::string& asRead, const std::string& written);

// The one write-back helper for text drop files: the writer's lines, each
// with the end its line had (WrittenOrAsRead applied), the lines the reader
// took that the writer has no value for as read, then the lines past the
// named ones as read, replace the file safely (old file intact on any
// failure, which is thrown).
void WriteDropLines(Door& door, DropFileType kind, std::string_view path, const std::vector<std::string>& lines);

}  // namespace folvane
