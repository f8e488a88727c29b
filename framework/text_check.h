// What a text shown by ShowFile will look like that its writer may not
// expect, found from its lines alone: a plain line wider than the screen,
// a colour-marker pair that does not colour, a bare LF splitting an ANSI
// line, a byte-order mark, UTF-8 where the door shows CP437.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dos_text.h"

namespace folvane {

// One problem at a line of a file (line 0: the file as a whole). A note is
// worth knowing but needs no change.
struct Finding {
  std::string file;
  int line = 0;
  std::string message;
  bool note = false;
};

// "file:line: message" ("file: message" for line 0; "note: " before a note's message).
std::string FindingText(const Finding& f);

// A line as ShowFile takes it, with what the check needs of it.
struct ShownLine {
  int number = 0;     // from 1, as the door counts lines
  std::string text;   // its first kHeldBytes bytes
  size_t length = 0;  // its whole length in bytes
  bool ansi = false;  // passed through raw (an Esc near its start or end)
  bool counts = true; // takes a screen line of its own (the page count)
};
inline constexpr size_t kHeldBytes = DosTextReader::kPieceBytes;

// At most this many problems of one kind are listed per file, then their number.
inline constexpr int kFindingsPerKind = 10;

// Reads the text to its end and returns its problems, named by file and
// line as the door counts lines. Each line goes to eachLine too, for the
// caller's own rules. Throws what the reader throws (an I/O error).
std::vector<Finding> CheckShownText(DosTextReader& text, const std::string& file,
                                    const std::function<void(const ShownLine&)>& eachLine = {});

// The columns a plain line takes on the screen: its bytes without the marker
// pair and the "*" before it.
size_t VisibleColumns(std::string_view line);

}  // namespace folvane
