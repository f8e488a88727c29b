// The README's table of the error numbers in TESSLY.ERR: a row for every
// code the door raises, each with the text the error screen shows.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "framework/errors.h"
#include "platform/fakes/host_files.h"

namespace folvane {
namespace {

TEST(ReadmeErrors, EveryRaisedCodeHasARowWithItsText) {
  const std::string source = FOLVANE_SOURCE_DIR;
  std::string readme = ReadHostFile(source + "/README.md");
  size_t from = readme.find("The error numbers in `TESSLY.ERR`");
  ASSERT_NE(std::string::npos, from) << "README.md has no table of the error numbers";
  std::string table = readme.substr(from, readme.find("\n## ", from) - from);
  std::map<int, std::string> rows;  // code -> text column
  const std::regex row(R"(\n\| (\d+) \| ([^|]+) \|)");
  for (std::sregex_iterator it(table.begin(), table.end(), row), stop; it != stop; ++it) {
    rows[std::stoi((*it)[1])] = (*it)[2].str();
  }
  // The codes are read from their enum, so a new one cannot go undocumented.
  std::string codes = ReadHostFile(source + "/platform/run_time_error.h");
  const std::regex code(R"((kErr\w+) = (\d+),)");
  int seen = 0;
  for (std::sregex_iterator it(codes.begin(), codes.end(), code), stop; it != stop; ++it, ++seen) {
    int n = std::stoi((*it)[2]);
    ASSERT_TRUE(rows.count(n)) << (*it)[1] << " (" << n << ") has no row in README.md's error table";
    EXPECT_EQ(ErrorMessageText(n), rows[n]) << "README.md's row for " << n;
  }
  EXPECT_GE(seen, 10) << "the enum was not found in platform/run_time_error.h";
}

}  // namespace
}  // namespace folvane
