/*
 * Checks the form of a log line and the choice between the named file and the system log. The
 * writing tests build a DiagLogWriter on a path, send lines through it and judge the outcome by
 * LastWentToFile, backed by the file's contents or the text captured from standard error. Paths
 * come from a TempDir, apart from /dev/null, so the FIFO, links and files are made fresh for the
 * test that uses them.
 */
#include "platform/linux/diag_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/fakes/host_files.h"

namespace folvane {
namespace {

TEST(DiagLogFile, FileLineForm) {
  EXPECT_EQ("2026-12-22 10:00:00 folvane[42]: node 3: session end: quit\n",
            DiagFileLine("2026-12-22 10:00:00", 42, "node 3: session end: quit"));
  // The newline and the escape byte become one "?" each; the "[2J" after the escape is printable
  // and stays.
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
  // regex_match has to cover the whole text, so a stray byte or a lost "earlier line" fails it.
  // The latter shows that the writer appends and does not truncate.
  std::regex form("earlier line\n"
                  "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d folvane\\[" + std::to_string(getpid()) +
                  "\\]: node 1: session start: DOOR\\.SYS /bbs/node1/door\\.sys, local\n"
                  "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d folvane\\[\\d+\\]: node 1: session end: quit\n");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST(DiagLogFile, SomethingOtherThanARegularFileIsNeverWrittenToAndSaysSoOnce) {
  TempDir dir;
  std::string fifo = dir / "fifo";
  // Nobody reads this FIFO: a plain open for writing would block, but with O_NONBLOCK it fails
  // with ENXIO, so the case cannot hang the test.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string target = dir / "only-root-writes-here";
  WriteHostFile(target, "kept\n");
  std::string link = dir / "planted.log";
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
  std::string dirLink = dir / "dir-link";
  ASSERT_EQ(0, symlink(dir.path().c_str(), dirLink.c_str()));
  struct Case {
    std::string path;
    std::string said;  // on standard error, once
  } cases[] = {
      {"/dev/null", "TESSALY_LOG /dev/null: not a regular file"},
      {dir.path(), "TESSALY_LOG " + dir.path() + ": "},
      {fifo, "TESSALY_LOG " + fifo + ": not a regular file"},
      {link, "TESSALY_LOG " + link + ": a symbolic link"},
      {dirLink, "TESSALY_LOG " + dirLink + ": a symbolic link"},
      {dir / "missing/dir/log", "TESSALY_LOG " + (dir / "missing/dir/log") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    // Capturing has to start before the writer is built, because its constructor already tries the
    // file and prints the refusal. Both writes try again and are refused again, but stay silent.
    testing::internal::CaptureStderr();
    DiagLogWriter log(c.path.c_str());  // says it before any console is up
    log.Write("node 1: session start: local");  // to the system log instead
    log.Write("node 1: session end: quit");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log.LastWentToFile()) << c.path;
    EXPECT_EQ(0u, said.find("folvane: " + c.said)) << said;
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
    EXPECT_NE(std::string::npos, said.find("the system log")) << said;
  }
  EXPECT_EQ("kept\n", ReadHostFile(target)) << "a planted link is never followed";
  // O_CREAT makes a missing file but not the directories above it.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(DiagLogFile, NoPathMeansTheSystemLogWithoutANotice) {
  testing::internal::CaptureStderr();
  DiagLogWriter log("");
  // With an empty path Write goes to syslog without trying to open a file, so no refusal can
  // arise.
  log.Write("node 1: session end: quit");
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_FALSE(log.LastWentToFile());
}

}  // namespace
}  // namespace folvane
