// The built program's own answers: --help and --version, --check, an
// unknown option and a missing configuration path, each answered before
// anything of a session starts, nothing written but the answer.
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

TEST(CommandLine, CheckAnswersForTheDemoAndAWrongOptionIsRefused) {
  TempDir dir;
  CopyDemo(dir.path());
  const std::string drive = "TESSALY_DRIVE_C=" + dir.path();
  Result clean = RunProgram({Binary(), "--check", "C:\\FOLVANE.CFG"}, dir.path(), {drive}, 10);
  EXPECT_EQ(0, clean.exit_code);
  EXPECT_EQ("C:\\FOLVANE.CFG: no problems found in the configuration and the magazine\n", clean.output);
  std::filesystem::remove(dir / "MAG1");
  Result broken = RunProgram({Binary(), "--check", "C:\\FOLVANE.CFG"}, dir.path(), {drive}, 10);
  EXPECT_EQ(1, broken.exit_code);
  EXPECT_NE(std::string::npos, broken.output.find("/MAG.IDX:6: offers issue 1, but C:\\MAG1 (")) << broken.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "MAG.LOG")) << "no session ran";

  Result unknown = RunProgram({Binary(), "--verbose", "C:\\FOLVANE.CFG"}, dir.path(), {drive}, 10);
  EXPECT_EQ(2, unknown.exit_code);
  EXPECT_EQ("folvane: unknown option --verbose; try --help\n", unknown.output);
  EXPECT_FALSE(std::filesystem::exists(dir / "TESSLY.ERR"));
}

TEST(CommandLine, NoConfigurationPathIsSaidOnStderrToo) {
  TempDir dir;
  Result r = RunProgram({Binary()}, dir.path(), {"TESSALY_LOG=" + dir / "diag.log"}, 15);
  EXPECT_EQ(0, r.exit_code) << "a session's exit code";
  EXPECT_EQ("Usage: folvane CONFIG [/IRQ]; try folvane --help\n", r.output);
  EXPECT_NE(std::string::npos, ReadHostFile(dir / "diag.log").find("no configuration file on the command line"));
}

}  // namespace
}  // namespace folvane::e2e
