// Small text forms used in messages and logs.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace folvane {

// Removes blanks (code 32 only) at both ends.
std::string Trim(std::string_view text);
// Upper-cases a to z; other bytes stay.
std::string Upper(std::string_view text);
// A number in decimal with one leading blank, or a "-" in its place: " 12", "-3".
std::string StrNumber(long n);
// "MM-DD-YYYY".
std::string LongDate(const DateTime& t);
// "HH:MM:SS", seconds cut.
std::string ClockSeconds(const DateTime& t);
// "HH:MM:SS" with the seconds rounded to the nearest (hundredths from 50 up).
std::string ClockSecondsRounded(const DateTime& t);
// "HH:MM".
std::string ClockMinutes(const DateTime& t);

}  // namespace folvane
