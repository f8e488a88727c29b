/*
 * Converts between the door's texts and its numbers, dates and times, with functions that share no
 * state. Reading a number takes two steps: ScanNumber finds where it starts and ends, and
 * ParseNumber turns just that part into a double. ToInt16 and ToInt32 then round and clamp such a
 * value for storage, and NumberText writes one back. The date functions pick characters by
 * position and do not check them; IsDoorSysDateForm is the separate test of form.
 */
#include "framework/text_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace folvane {
namespace {

// Takes a count of seconds that is not negative; 3661 gives "01:01:01". The hours wrap at 100,
// which keeps the text at eight characters.
std::string Hms(long secs) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", secs / 3600 % 100, secs / 60 % 60, secs % 60);
  return buf;
}

bool IsDigit(std::string_view t, size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; }

// The value of a number text already cut to its extent ("-12.5e3"), read
// without regard to the locale. Too large a magnitude gives the largest
// double of that sign, too small a one 0.
double ParseNumber(std::string_view num) {
  // from_chars refuses a leading "+", so the sign is taken off here and a minus is put back at the
  // end.
  bool negative = !num.empty() && num[0] == '-';
  if (!num.empty() && (num[0] == '-' || num[0] == '+')) num.remove_prefix(1);
  std::string text(num);
  for (char& c : text)
    if (c == 'd' || c == 'D') c = 'e';
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  (void)end;
  // The same error code stands for too large and too small, and v is left unchanged, so the text
  // itself must tell which it was. "1e400" has order 1 + 400 and gives the largest double;
  // "0.001e-400" has -2 - 400 and gives 0.
  if (ec == std::errc::result_out_of_range) {
    // Decimal order of magnitude: digits before the point (leading zeros
    // aside) or minus the zeros after it, plus the exponent.
    long order = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == '0') ++i;
    if (i < text.size() && text[i] >= '1' && text[i] <= '9') {
      while (IsDigit(text, i)) ++i, ++order;
    } else if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && text[i] == '0') ++i, --order;
    }
    size_t e = text.find_first_of("eE");
    if (e != std::string::npos) {
      // strtol saturates at LONG_MAX; bound it so the sum cannot overflow.
      long exp = std::clamp(std::strtol(text.c_str() + e + 1, nullptr, 10), -(1L << 40), 1L << 40);
      order += exp;
    }
    v = order > 0 ? std::numeric_limits<double>::max() : 0.0;
  }
  return negative ? -v : v;
}

}  // namespace

std::string Trim(std::string_view t) {
  size_t b = t.find_first_not_of(' ');
  // A text of blanks alone has no last character to look for.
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

std::string LongDate(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string ClockSeconds(const DateTime& t) {
  return Hms(t.hour * 3600L + t.minute * 60L + static_cast<long>(t.second));
}

std::string ClockSecondsRounded(const DateTime& t) {
  // The small addition keeps a value such as 0.29, whose product with 100 falls just under 29,
  // from losing a hundredth.
  long hundredths = static_cast<long>(std::floor(t.second * 100 + 1e-6));
  // Rounding the whole count lets a carry reach minutes and hours: 10:59:59.50 becomes 11:00:00,
  // while 12.49 seconds stay 12.
  long secs = t.hour * 3600L + t.minute * 60L + (hundredths + 50) / 100;
  if (secs > 86399) secs = 86399;  // never past the day's end
  return Hms(secs);
}

std::string ClockMinutes(const DateTime& t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour % 100, t.minute % 100);
  return buf;
}

namespace {

// Where the number NumberValue reads in t starts and ends; false when there
// is none.
bool ScanNumber(std::string_view t, size_t& start, size_t& end) {
  // The extent begins at the sign, after the skipped blanks, and start and end are meant for use
  // only on true.
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
  start = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (IsDigit(t, i)) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    size_t j = i + 1;
    size_t frac = 0;
    while (IsDigit(t, j)) ++j, ++frac;
    // A point counts with digits on at least one side: "5." and ".5" are numbers, "." is none.
    if (frac > 0 || digits > 0) i = j, digits += frac;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    // Without a digit after it, the letter is not part of the number, so "12e" and "12 days" both
    // end after 12.
    if (IsDigit(t, j)) {
      while (IsDigit(t, j)) ++j;
      i = j;
    }
  }
  end = i;
  return true;
}

}  // namespace

double NumberValue(std::string_view t) {
  size_t start = 0, end = 0;
  // A text without a number gives the same 0 as "0"; IsNumberForm tells the two apart.
  if (!ScanNumber(t, start, end)) return 0;
  return ParseNumber(t.substr(start, end - start));
}

bool IsNumberForm(std::string_view t) {
  size_t start = 0, end = 0;
  if (!ScanNumber(t, start, end)) return false;
  while (end < t.size() && t[end] == ' ') ++end;
  return end == t.size();
}

double RoundHalfEven(double v) {
  // Infinities pass through unchanged, so that the callers' clamping can deal with them.
  if (!std::isfinite(v)) return v;
  double down = std::floor(v);
  double diff = v - down;
  if (diff > 0.5) return down + 1;
  if (diff < 0.5) return down;
  // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5, with -3 below
  // it, gives -2.
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

int16_t ToInt16(double v) {
  if (std::isnan(v)) return 0;
  // Clamping comes after rounding and before the cast, because casting a double outside the range
  // is undefined. 32767.5 rounds to 32768 and is then held at 32767.
  double r = RoundHalfEven(v);
  if (r > INT16_MAX) return INT16_MAX;
  if (r < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(r);
}

int32_t ToInt32(double v) {
  if (std::isnan(v)) return 0;
  double r = RoundHalfEven(v);
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(r);
}

std::string NumberText(double v) {
  // Minus zero equals 0 too, so "-0" is never written.
  if (std::isnan(v) || v == 0) return "0";
  if (std::isinf(v)) v = v > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
  // Fixed notation with the fewest digits that read back to the same double;
  // the widest (the smallest subnormal) takes under 330 characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // to_chars writes no closing NUL, so the length comes from r.ptr.
  return std::string(buf, r.ptr);
}

std::string StrNumber(double v) {
  std::string text = NumberText(v);
  return text[0] == '-' ? text : " " + text;
}

std::string DoorSysDate(std::string_view t) {
  // substr throws when it starts beyond the end, so a short text gives empty parts instead: "1"
  // becomes "1--1".
  auto mid = [&](size_t pos, size_t n) { return pos < t.size() ? std::string(t.substr(pos, n)) : std::string(); };
  // Counting from the end serves both year lengths: "12/22/2026" and "12/22/26" both end in 26.
  std::string last = t.size() >= 2 ? std::string(t.substr(t.size() - 2)) : std::string(t);
  return mid(0, 2) + "-" + mid(3, 2) + "-" + last;
}

bool IsDoorSysDateForm(std::string_view t) {
  if (t.size() != 8 && t.size() != 10) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if ((i == 2 || i == 5) == IsDigit(t, i)) return false;
  return true;
}

std::string CallinfoDate(std::string_view t) {
  std::string s(t.substr(0, 8));
  for (char& c : s)
    if (c == '/') c = '-';
  return s;
}

std::string UsersFileDate(std::string_view t) {
  auto mid = [&](size_t pos, size_t n) { return pos < t.size() ? std::string(t.substr(pos, n)) : std::string(); };
  // The year stands first in the source: "261222" becomes "12-22-26".
  return mid(2, 2) + "-" + mid(4, 2) + "-" + mid(0, 2);
}

std::string TodayDate(const DateTime& now) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", now.month % 100, now.day % 100, now.year % 100);
  return buf;
}

int16_t MinuteOfDayFromText(std::string_view t) {
  // "10:30" gives 630. With a one-digit hour, "9:05", the first two characters are "9:", and
  // reading stops at the colon, giving 545. No check holds the result within a day.
  std::string_view first = t.substr(0, 2);
  std::string_view last = t.size() >= 2 ? t.substr(t.size() - 2) : t;
  return ToInt16(NumberValue(first) * 60 + NumberValue(last));
}

}  // namespace folvane
