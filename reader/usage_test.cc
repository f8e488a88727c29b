/*
 * Checks the help and version texts, and the exit code and output of AnswerInfoRequest for a table
 * of command lines. The streams it writes to are held in memory by Captured, so both can be
 * compared after each call.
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
  EXPECT_EQ(std::string("folvane ") + kDoorVersion + "\n", VersionText());
}

TEST(Usage, HelpGivesTheCommandLineEveryVariableAndTheReadme) {
  std::string help = UsageText("/opt/f/share/doc/folvane/README.md");
  EXPECT_NE(std::string::npos, help.find("Usage: folvane CONFIG [/IRQ]\n"));
  EXPECT_NE(std::string::npos, help.find("/opt/f/share/doc/folvane/README.md."));
  for (const EnvVar& v : EnvVars()) {
    // One line each: the name, blanks, the meaning.
    size_t at = help.find("\n  " + std::string(v.name) + " ");
    // The line break and two blanks before the name and the blank after it make this a match of
    // the whole name, not of a longer name that contains it.
    ASSERT_NE(std::string::npos, at) << v.name;
    size_t end = help.find('\n', at + 1);
    std::string line = help.substr(at + 1, end - at - 1);
    EXPECT_TRUE(line.ends_with(v.meaning)) << line;
  }
  std::istringstream lines(help);
  // The README path counts too: "BBS host, is " takes 13 columns and the full stop one, so a path
  // of up to 66 characters fits.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(std::string::npos, UsageText("").find("README.md in the source tree"));
}

// What a memstream collected, freed.
struct Captured {
  Captured() : file(open_memstream(&buf, &size)) {}
  std::string Take() {
    // buf and size are only sure to be current after a flush or close, so the stream is closed
    // before they are read. Take works once for each object.
    std::fclose(file);
    std::string text(buf, size);
    std::free(buf);
    return text;
  }
  char* buf = nullptr;
  size_t size = 0;
  // Declared last on purpose: members are initialized in this order, and open_memstream needs buf
  // and size ready before it stores their addresses.
  std::FILE* file;
};

TEST(Usage, HelpAndVersionAnswerAFirstArgumentAndAnUnknownOptionAnyWhere) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out_starts, err;
  } const kCases[] = {
      {{"folvane", "--version"}, 0, "folvane ", ""},
      {{"folvane", "--help"}, 0, "Usage: folvane", ""},
      {{"folvane", "-h"}, 0, "Usage: folvane", ""},
      {{"folvane", "--help", "extra"}, 0, "Usage: folvane", ""},
      {{"folvane"}, -1, "", ""},
      {{"folvane", "C:\\FOLVANE.CFG"}, -1, "", ""},
      {{"folvane", "/srv/bbs/folvane.cfg", "--help"}, -1, "", ""},
      {{"folvane", "--check", "C:\\FOLVANE.CFG"}, -1, "", ""},
      {{"folvane", "--attach", "3"}, -1, "", ""},
      {{"folvane", "--HELP"}, 2, "", "folvane: unknown option --HELP; try --help\n"},
      {{"folvane", "--verbose", "C:\\FOLVANE.CFG"}, 2, "", "folvane: unknown option --verbose; try --help\n"},
      {{"folvane", "C:\\FOLVANE.CFG", "--verbose"}, 2, "", "folvane: unknown option --verbose; try --help\n"},
      {{"folvane", "--"}, 2, "", "folvane: unknown option --; try --help\n"},
      {{"folvane", "-x"}, -1, "", ""},  // one dash: a session's path, as before
  };
  for (const Case& c : kCases) {
    std::vector<char*> argv;
    // The pointers lead into c.args, which outlives the call. No null pointer ends the list;
    // AnswerInfoRequest goes by argc.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    Captured out, err;
    int code = AnswerInfoRequest(static_cast<int>(argv.size()), argv.data(), out.file, err.file);
    std::string text = out.Take();
    EXPECT_EQ(c.code, code) << c.args.back();
    EXPECT_TRUE(text.starts_with(c.out_starts)) << c.args.back() << ": " << text;
    // Every text starts with "", so silence needs a check of its own.
    if (c.out_starts.empty()) {
      EXPECT_EQ("", text) << c.args.back();
    }
    EXPECT_EQ(c.err, err.Take()) << c.args.back();
  }
}

}  // namespace
}  // namespace folvane
