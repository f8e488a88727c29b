// The built program's --help and --version: answered before anything of a
// session starts, exit 0, nothing written but the answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fakes/host_files.h"
#include "reader/usage.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

TEST(CommandLine, HelpAndVersionAnswerAndTouchNoFile) {
  struct Case {
    const char* arg;
    std::string want;
  } const kCases[] = {
      {"--version", VersionText()},
      {"--help", UsageText("")},  // the build tree has no installed README
      {"-h", UsageText("")},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    // A line and a log named as a host would: none of them may be opened.
    Result r = RunProgram({Binary(), c.arg}, dir.path(),
                          {"TESSALY_COM1=" + dir / "line", "TESSALY_LOG=" + dir / "diag.log"}, 10);
    EXPECT_EQ(0, r.exit_code) << c.arg;
    EXPECT_EQ(c.want, r.output) << c.arg;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.arg << " left a file in the current directory";
  }
}

TEST(CommandLine, HelpThatCannotBeWrittenIsAFailure) {
  int status = 0;
  std::string out = Shell(std::string("cd /tmp && '") + Binary() + "' --help >&- 2>/dev/null; echo $?", &status);
  EXPECT_EQ("1\n", out);
}

}  // namespace
}  // namespace folvane::e2e
