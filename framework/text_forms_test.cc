/*
 * Checks the conversions between text and numbers, dates and times against exact expected results.
 * Most tests loop over a local table and stream the input into the failure message, so a failing
 * row names itself. Malformed input is expected to give a defined result, such as 0 or a date with
 * empty parts, not an error. The tests share no state and can run in any order.
 */
#include "framework/text_forms.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace folvane {
namespace {

// The longest numeric prefix counts and the rest is ignored: "1.2.3" gives 1.2, and "3e+" gives 3
// because its exponent has no digits. D marks an exponent as E does. Leading blanks, tabs and line
// feeds are skipped, but a carriage return stops the reading at 0.
TEST(TextForms, NumberValue) {
  struct Case {
    const char* in;
    double want;
  } cases[] = {
      {"2400", 2400},     {"  9600", 9600},  {"2400 BAUD", 2400}, {"12:30", 12},     {"", 0},
      {"N", 0},           {"-12", -12},      {"+7", 7},           {"\t\n 5", 5},     {"0042", 42},
      {"1.5", 1.5},       {".5", 0.5},       {"5.", 5},           {"-.25x", -0.25},  {"1e3", 1000},
      {"2.5E-1", 0.25},   {"1D2", 100},      {"3e", 3},           {"3e+", 3},        {"1.2.3", 1.2},
      {"-", 0},           {".", 0},          {"- 5", 0},          {"1,200", 1},      {"COM2", 0},
      {"32768", 32768},   {"1 2", 1},        {"\r5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, NumberValue(c.in)) << '"' << c.in << '"';
  // What reads as a number and nothing else, blanks around it aside.
  struct FormCase {
    const char* in;
    bool want;
  } forms[] = {{"2400", true},   {" 12 ", true},  {"-3.5", true}, {"1e3", true},      {"0042", true},
               {"2400 BAUD", false}, {"12:30", false}, {"", false},  {"N", false},  {"3.25 KB", false},
               {"1.2.3", false}, {"\r5", false}, {"5\t", false}};
  // Stricter than NumberValue about tabs: "5\t" is refused, while blanks on either side are
  // accepted.
  for (const auto& c : forms) EXPECT_EQ(c.want, IsNumberForm(c.in)) << '"' << c.in << '"';
}

TEST(TextForms, NumberValueOutOfRange) {
  EXPECT_EQ(std::numeric_limits<double>::max(), NumberValue("1e999"));
  EXPECT_EQ(-std::numeric_limits<double>::max(), NumberValue("-1e999"));
  // Overflow by sheer digit count must saturate just as a large exponent does, with no infinity
  // coming out.
  EXPECT_EQ(std::numeric_limits<double>::max(), NumberValue(std::string(400, '9')));
  EXPECT_EQ(0, NumberValue("1e-999"));
  EXPECT_EQ(0, NumberValue("0.0000001e-999"));
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4. Values out of range saturate, so 32768
// becomes 32767 and does not wrap to -32768.
TEST(TextForms, RoundingAndClampingToFields) {
  struct Case {
    double in;
    int16_t want16;
    int32_t want32;
  } cases[] = {
      {2.5, 2, 2},         {3.5, 4, 4},           {-2.5, -2, -2},         {-3.5, -4, -4},
      {2.4999, 2, 2},      {2.5001, 3, 3},        {0.5, 0, 0},            {1.5, 2, 2},
      {32767, 32767, 32767},  {32768, 32767, 32768},  {99999, 32767, 99999},  {-40000, -32768, -40000},
      {1e12, 32767, INT32_MAX},  {-1e12, -32768, INT32_MIN},  {2147483647.4, 32767, INT32_MAX},
      {std::numeric_limits<double>::max(), 32767, INT32_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want16, ToInt16(c.in)) << c.in;
    EXPECT_EQ(c.want32, ToInt32(c.in)) << c.in;
  }
  EXPECT_EQ(32767, Int16Value("99999"));
  EXPECT_EQ(99999, Int32Value("99999"));
}

TEST(TextForms, TrimTakesBlanksOnly) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"  GR  ", "GR"}, {"", ""}, {"   ", ""}, {"\tY ", "\tY"}, {"A B", "A B"}, {" x\r", "x\r"}};
  for (const auto& c : cases) EXPECT_EQ(c.want, Trim(c.in)) << '"' << c.in << '"';
}

TEST(TextForms, NumberForms) {
  struct Case {
    double in;
    const char* plain;
    // The padded form keeps a column for the sign: 42 gives " 42", -3 stays "-3". Negative zero
    // loses its sign in both forms.
    const char* padded;
  } cases[] = {
      {0, "0", " 0"},           {-0.0, "0", " 0"},        {42, "42", " 42"},       {-3, "-3", "-3"},
      {1500, "1500", " 1500"},  {0.1, "0.1", " 0.1"},     {2.25, "2.25", " 2.25"}, {-1.5, "-1.5", "-1.5"},
      {1024.5, "1024.5", " 1024.5"},  {2147483647, "2147483647", " 2147483647"},
      {1e20, "100000000000000000000", " 100000000000000000000"},  {0.001, "0.001", " 0.001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.plain, NumberText(c.in)) << c.in;
    EXPECT_EQ(c.padded, StrNumber(c.in)) << c.in;
  }
}

TEST(TextForms, NumberTextReadsBackToTheSameValue) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal is already rounded to
  // an even neighbour before the test starts.
  const double values[] = {0.1, 1.0 / 3, 2.0 / 3 * 1024, 123456.789, 1e-7, 5e-300, 9007199254740993.0,
                           -0.3, 1.7976931348623157e308, 4.35e15 + 0.5};
  for (double v : values) {
    std::string text = NumberText(v);
    EXPECT_EQ(v, NumberValue(text)) << text;
    // Even 5e-300 must be written out in plain digits, with no exponent.
    EXPECT_EQ(std::string::npos, text.find_first_of("eE ")) << text;
  }
  EXPECT_EQ("0.30000000000000004", NumberText(0.1 + 0.2));
}

TEST(TextForms, Dates) {
  struct Case {
    const char* in;
    const char* want;
  } door_sys[] = {{"01/31/92", "01-31-92"}, {"03/14/1988", "03-14-88"}, {"1/5/92", "1/-/9-92"},  // cut by position
                  {"03-14-88", "03-14-88"}, {"", "--"}, {"7", "7--7"}},
    callinfo[] = {{"01/31/92", "01-31-92"}, {"01/31/1992", "01-31-19"}, {"1/5/92", "1-5-92"}, {"", ""}},
    users_file[] = {{"920131", "01-31-92"}, {"9201", "01--92"}, {"", "--"}};
  // Takes characters 1-2, 4-5 and the last two, whatever they are: "7" is both month and year,
  // giving "7--7".
  for (const auto& c : door_sys) EXPECT_EQ(c.want, DoorSysDate(c.in)) << c.in;
  struct FormCase {
    const char* in;
    bool want;
  } date_forms[] = {{"01/31/92", true}, {"03/14/1988", true}, {"03-14-88", true}, {"1/5/92", false},
                    {"Never.", false},  {"", false},          {"01/31/9x", false}, {"0131/92x", false},
                    {"01/31/199", false}};
  for (const auto& c : date_forms) EXPECT_EQ(c.want, IsDoorSysDateForm(c.in)) << c.in;
  // The wanted texts are the first eight characters with slashes turned to dashes, so a four-digit
  // year is cut to "19".
  for (const auto& c : callinfo) EXPECT_EQ(c.want, CallinfoDate(c.in)) << c.in;
  // The input runs year, month, day without separators; a missing day leaves its place empty.
  for (const auto& c : users_file) EXPECT_EQ(c.want, UsersFileDate(c.in)) << c.in;
  EXPECT_EQ("03-02-92", TodayDate(DateTime{1992, 3, 2, 14, 2, 7}));
  EXPECT_EQ("12-22-26", TodayDate(DateTime{2026, 12, 22, 0, 0, 0}));
}

TEST(TextForms, Times) {
  struct Case {
    const char* in;
    int16_t want;
  } cases[] = {{"09:05", 545}, {"23:59", 1439}, {"00:00", 0}, {"9:05", 545}, {"12", 732},
               {"", 0},        {"ab:cd", 0},    {"21:14:07", 1267}};
  // Hours come from the first two characters and minutes from the last two. So "12" serves as
  // both, 12 * 60 + 12 = 732, and "21:14:07" gives 21 * 60 + 7 = 1267.
  for (const auto& c : cases) EXPECT_EQ(c.want, MinuteOfDayFromText(c.in)) << c.in;
  // Seconds are dropped, not rounded: 59.9 does not move the clock to 09:06.
  EXPECT_EQ("09:05", ClockMinutes(DateTime{2026, 1, 1, 9, 5, 59.9}));
  EXPECT_EQ("00:00", ClockMinutes(DateTime{2026, 1, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace folvane
