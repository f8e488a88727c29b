// The built program reading a magazine file far larger than memory: an
// 8 GB sparse file (NULs without a line end) is read a piece at a time, so a
// termination signal or the caller hanging up still ends the session with
// the drop file written back.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "framework/dos_text.h"
#include "platform/fakes/host_files.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/remote_door.h"

namespace folvane::e2e {
namespace {

TEST(HugeFiles, SigtermWhileReadingAnEightGigabyteSparseIndex) {
  TempDir dir;
  CopyDemo(dir.path());
  ASSERT_EQ(0, truncate((dir / "MAG.IDX").c_str(), off_t{8} << 30));
  struct stat before;
  ASSERT_EQ(0, stat((dir / "DOOR.SYS").c_str(), &before));
  HeadlessDoor door = StartHeadlessDemo(dir.path());
  EXPECT_TRUE(door.joined);
  // Past the 3-second banner: the index is being read.
  std::this_thread::sleep_for(std::chrono::milliseconds(4000));
  int code = TerminateAndWait(door.pid, 5);
  if (code < 0) FAIL() << "still reading 5 s after SIGTERM";
  EXPECT_EQ(0, code);
  EXPECT_FALSE(std::ifstream(dir / "TESSLY.ERR").good()) << ReadHostFile(dir / "TESSLY.ERR");
  struct stat after;
  ASSERT_EQ(0, stat((dir / "DOOR.SYS").c_str(), &after));
  EXPECT_NE(before.st_ino, after.st_ino) << "written back";
  EXPECT_EQ(52u, DosTextLines(ReadHostFile(dir / "DOOR.SYS")).size());
}

TEST(HugeFiles, HangUpWhileAnEightGigabyteSparseIssueIsShown) {
  for (const char* line : {"pty", "socket"}) {
    PtyPair pty;
    int sv[2] = {-1, -1};
    Launch how;
    int caller_fd = -1;
    if (std::string(line) == "pty") {
      if (pty.master < 0) GTEST_SKIP() << "no pty available";
      how.env = {"TESSALY_COM1=" + pty.name};
      caller_fd = pty.master;
    } else {
      ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
      how.env = {"TESSALY_COM1=fd:3"};
      how.line_fd = sv[1];
      caller_fd = sv[0];
    }
    Tree tree;
    ASSERT_EQ(0, truncate((tree.dir / "MAG1").c_str(), off_t{8} << 30));
    Door door(tree, how);
    if (sv[1] >= 0) close(sv[1]);
    Caller caller(caller_fd);
    ReachMenu(caller);
    caller.Send("1\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the issue is being read
    // The caller hangs up.
    if (std::string(line) == "pty") {
      close(pty.slave);
      pty.slave = -1;
      close(pty.master);
      pty.master = -1;
    } else {
      close(sv[0]);
    }
    EXPECT_EQ(0, door.Wait(5)) << line << ": the hang-up is seen between two pieces, not at the file's end";
    ExpectWrittenBack(tree);
    EXPECT_FALSE(fs::exists(tree.dir / "TESSLY.ERR")) << line << ": " << tree.Get("TESSLY.ERR");
  }
}

}  // namespace
}  // namespace folvane::e2e
