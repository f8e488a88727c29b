// The rules every drop-file reader and writer shares: numbers from text and
// back, trimming, truth fields, dates and times, the first name, the size
// check, and the safe write-back.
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

// The numeric value of a text: leading blanks, tabs and LFs skipped; sign,
// digits, a decimal point with digits, an exponent (E or D); the first other
// character ends it; 0 when there is none. Independent of the locale; a
// magnitude beyond the double range gives the largest double of that sign.
double NumberValue(std::string_view text);
// Rounds to the nearest integer, halves to even.
double RoundHalfEven(double v);
// A value rounded (halves to even) and clamped to the field's range, so an
// oversized figure (99999 minutes for unlimited time) is stored as the limit,
// never an overflow error.
int16_t ToInt16(double v);
int32_t ToInt32(double v);
inline int16_t Int16Value(std::string_view text) { return ToInt16(NumberValue(text)); }
inline int32_t Int32Value(std::string_view text) { return ToInt32(NumberValue(text)); }

// The writers' number form: decimal, "-" when negative, no blanks, no leading
// zeros, no decimal point for whole values; a fraction as the shortest decimal
// that reads back to the same double.
std::string NumberText(double v);
// The padded form: NumberText with one leading blank unless it starts with "-".
std::string PaddedNumberText(double v);

// Dates: "mm/dd/yy" -> chars 1-2 "-" chars 4-5 "-" last two; CALLINFO.BBS:
// first 8 chars with "/" -> "-"; users file "yymmdd" -> "mm-dd-yy"; today as "mm-dd-yy".
std::string DoorSysDate(std::string_view text);
std::string CallinfoDate(std::string_view text);
std::string UsersFileDate(std::string_view text);
std::string TodayDate(const DateTime& now);
// "hh:mm" -> NumberValue(first two) x 60 + NumberValue(last two).
int16_t MinuteOfDayFromText(std::string_view text);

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

// The one write-back helper for text drop files: the lines joined with CR LF
// replace the file safely (old file intact on any failure, which is thrown).
void WriteDropLines(Door& door, std::string_view path, const std::vector<std::string>& lines);

}  // namespace folvane
