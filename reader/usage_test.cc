/*
 * Checks the version text, the help text and the choice of command lines that get an answer. The
 * help is compared with EnvVars() itself, so a new variable is covered without a change here.
 * Output is collected in memory.
 */
#include "reader/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/env_vars.h"
#include "reader/qzread.h"

namespace folvane {
namespace {

TEST(Usage, VersionIsTheOneTheStatusBarShows) {
  // The build's version and kDoorVersion are set in separate places; raising just one of them
  // fails here.
  EXPECT_EQ(std::string("folvane ") + kDoorVersion + "\n", VersionText());
}

TEST(Usage, HelpGivesTheCommandLineEveryVariableAndTheReadme) {
  std::string help = UsageText("/opt/f/share/doc/folvane/README.md");
  EXPECT_NE(std::string::npos, help.find("Usage: folvane CONFIG [/IRQ]\n"));
  EXPECT_NE(std::string::npos, help.find("/opt/f/share/doc/folvane/README.md."));
  for (const EnvVar& v : EnvVars()) {
    // One line each: the name, blanks, the meaning.
    size_t at = help.find("\n  " + std::string(v.name) + " ");
    ASSERT_NE(std::string::npos, at) << v.name;
    // at is the newline before the entry, so the line itself starts one past it.
    size_t end = help.find('\n', at + 1);
    std::string line = help.substr(at + 1, end - at - 1);
    EXPECT_TRUE(line.ends_with(v.meaning)) << line;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(std::string::npos, UsageText("").find("README.md in the source tree"));
}

TEST(Usage, OnlyAFirstArgumentOfHelpOrVersionIsAnswered) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string starts;
  } const kCases[] = {
      {{"folvane", "--version"}, 0, "folvane "},
      {{"folvane", "--help"}, 0, "Usage: folvane"},
      {{"folvane", "-h"}, 0, "Usage: folvane"},
      {{"folvane", "--help", "extra"}, 0, "Usage: folvane"},
      {{"folvane"}, -1, ""},
      {{"folvane", "C:\\FOLVANE.CFG"}, -1, ""},
      {{"folvane", "/srv/bbs/folvane.cfg", "--help"}, -1, ""},
      {{"folvane", "--HELP"}, -1, ""},
  };
  for (const Case& c : kCases) {
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    int code = AnswerInfoRequest(static_cast<int>(argv.size()), argv.data(), out);
    // The stream has to be closed before buf and size are read, since they are brought up to date
    // on flush or close. The buffer then belongs to the caller, hence the free.
    std::fclose(out);
    std::string text(buf, size);
    std::free(buf);
    EXPECT_EQ(c.code, code) << c.args.back();
    EXPECT_TRUE(text.starts_with(c.starts)) << c.args.back() << ": " << text;
    // Any text starts with "", so the check above proves nothing for the -1 cases.
    if (c.code < 0) {
      EXPECT_EQ("", text) << c.args.back();
    }
  }
}

}  // namespace
}  // namespace folvane
