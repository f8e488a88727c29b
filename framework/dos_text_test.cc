#include "framework/dos_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace folvane {
namespace {

std::vector<std::string> Lines(std::string_view bytes) {
  DosTextReader r(bytes);
  std::vector<std::string> out;
  std::string line;
  while (r.Next(line)) out.push_back(line);
  return out;
}

TEST(DosText, LineRules) {
  struct Case {
    const char* name;
    std::string in;
    std::vector<std::string> want;
  } cases[] = {
      {"empty", "", {}},
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"last line without CR", "a\r\nb", {"a", "b"}},
      {"LF only", "a\nb\n", {"a", "b"}},
      {"CR only", "a\rb\r", {"a", "b"}},
      {"CR LF and LF mixed", "a\r\n\nb\r\n", {"a", "", "b"}},
      {"NUL dropped", std::string("a\0b\r\n", 5), {"ab"}},
      {"Ctrl-Z ends the file", "a\r\n\x1a" "b\r\n", {"a"}},
      {"Ctrl-Z mid-line", "ab\x1a" "cd", {"ab"}},
      {"empty line", "\r\n", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, Lines(c.in)) << c.name;
}

TEST(DosText, ReadPastEndIsError62) {
  DosTextReader r(std::string_view("only\r\n"));
  EXPECT_EQ("only", r.ReadLine());
  EXPECT_TRUE(r.AtEnd());
  try {
    r.ReadLine();
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(62, e.code);
  }
}

}  // namespace
}  // namespace folvane
