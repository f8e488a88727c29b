// The door's text forms: trimming and case, numbers read from text and
// written back, dates and times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace folvane {

// Removes blanks (code 32 only) at both ends.
std::string Trim(std::string_view text);
// Upper-cases a to z; other bytes stay.
std::string Upper(std::string_view text);
// "MM-DD-YYYY".
std::string LongDate(const DateTime& t);
// "HH:MM:SS", seconds cut.
std::string ClockSeconds(const DateTime& t);
// "HH:MM:SS" with the seconds rounded to the nearest (hundredths from 50 up).
std::string ClockSecondsRounded(const DateTime& t);
// "HH:MM".
std::string ClockMinutes(const DateTime& t);

// The numeric value of a text: leading blanks, tabs and LFs skipped; sign,
// digits, a decimal point with digits, an exponent (E or D); the first other
// character ends it; 0 when there is none. Independent of the locale; a
// magnitude beyond the double range gives the largest double of that sign.
double NumberValue(std::string_view text);
// The text is a number and nothing else (blanks around it aside): what a
// writer's number form reads back from.
bool IsNumberForm(std::string_view text);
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
// The padded form: NumberText with one leading blank unless it starts with
// "-": " 12", "-3", " 2.25".
std::string StrNumber(double v);

// Dates: "mm/dd/yy" -> chars 1-2 "-" chars 4-5 "-" last two; CALLINFO.BBS:
// first 8 chars with "/" -> "-"; users file "yymmdd" -> "mm-dd-yy"; today as "mm-dd-yy".
std::string DoorSysDate(std::string_view text);
// The DOOR.SYS date form: "mm?dd?yy" or "mm?dd?yyyy", digits where the
// numbers go and any other character between them.
bool IsDoorSysDateForm(std::string_view text);
std::string CallinfoDate(std::string_view text);
std::string UsersFileDate(std::string_view text);
std::string TodayDate(const DateTime& now);
// "hh:mm" -> NumberValue(first two) x 60 + NumberValue(last two).
int16_t MinuteOfDayFromText(std::string_view text);

}  // namespace folvane
