#include "framework/text_forms.h"

#include <cmath>
#include <cstdio>

namespace folvane {
namespace {

std::string Hms(long secs) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", secs / 3600 % 100, secs / 60 % 60, secs % 60);
  return buf;
}

}  // namespace

std::string Trim(std::string_view t) {
  size_t b = t.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = t.find_last_not_of(' ');
  return std::string(t.substr(b, e - b + 1));
}

std::string Upper(std::string_view t) {
  std::string s(t);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string StrNumber(long n) { return (n < 0 ? "" : " ") + std::to_string(n); }

std::string LongDate(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string ClockSeconds(const DateTime& t) {
  return Hms(t.hour * 3600L + t.minute * 60L + static_cast<long>(t.second));
}

std::string ClockSecondsRounded(const DateTime& t) {
  long hundredths = static_cast<long>(std::floor(t.second * 100 + 1e-6));
  long secs = t.hour * 3600L + t.minute * 60L + (hundredths + 50) / 100;
  if (secs > 86399) secs = 86399;  // never past the day's end
  return Hms(secs);
}

std::string ClockMinutes(const DateTime& t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour % 100, t.minute % 100);
  return buf;
}

}  // namespace folvane
