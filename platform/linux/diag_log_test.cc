/*
 * Checks the exact form of a log line, appending to an existing file, and the fallback for paths
 * that cannot serve as a log. The file tests work in a temporary directory and read the chosen
 * route from LastWentToFile.
 */
#include "platform/linux/diag_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "platform/fakes/host_files.h"

namespace folvane {
namespace {

TEST(DiagLogFile, FileLineForm) {
  EXPECT_EQ("2026-12-22 10:00:00 folvane[42]: node 3: session end: quit\n",
            DiagFileLine("2026-12-22 10:00:00", 42, "node 3: session end: quit"));
  // The newline and the ESC byte each become "?", while the printable "[2J" after the ESC stays as
  // it was.
  EXPECT_EQ("2026-12-22 10:00:00 folvane[42]: node 3: error 53 File not found: /BBS/X?Y?[2J: gone\n",
            DiagFileLine("2026-12-22 10:00:00", 42, "node 3: error 53 File not found: /BBS/X\nY\x1b[2J: gone"))
      << "a line end or escape inside a path cannot forge a line";
}

TEST(DiagLogFile, AppendsWholeLinesToTheNamedFile) {
  TempDir dir;
  std::string path = dir / "folvane.log";
  WriteHostFile(path, "earlier line\n");
  DiagLogWriter log(path.c_str());
  log.Write("node 1: session start: DOOR.SYS /bbs/node1/door.sys, local");
  EXPECT_TRUE(log.LastWentToFile());
  log.Write("node 1: session end: quit");
  std::string text = ReadHostFile(path);
  // regex_match must cover the whole text, so a lost earlier line or stray extra bytes would fail
  // too.
  std::regex form("earlier line\n"
                  "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d folvane\\[" + std::to_string(getpid()) +
                  "\\]: node 1: session start: DOOR\\.SYS /bbs/node1/door\\.sys, local\n"
                  "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d folvane\\[\\d+\\]: node 1: session end: quit\n");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST(DiagLogFile, SomethingOtherThanARegularFileIsNeverWrittenTo) {
  TempDir dir;
  std::string fifo = dir / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // /dev/null opens but fails the S_ISREG check; the directory, the FIFO without a reader and the
  // missing parent fail in open; the empty path never reaches it.
  struct Case {
    std::string path;
  } cases[] = {{"/dev/null"}, {dir.path()}, {fifo}, {dir / "missing/dir/log"}, {""}};
  for (const Case& c : cases) {
    DiagLogWriter log(c.path.c_str());
    log.Write("node 1: session end: quit");  // to the system log instead
    EXPECT_FALSE(log.LastWentToFile()) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace folvane
