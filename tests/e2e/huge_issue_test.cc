// The built program reading a magazine file far larger than memory: an
// 8 GB sparse index (NULs without a line end) is read a piece at a time, so
// a termination signal still ends the session with the drop file written back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "framework/dos_text.h"
#include "platform/fakes/host_files.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

TEST(HugeFiles, SigtermWhileReadingAnEightGigabyteSparseIndex) {
  TempDir dir;
  CopyDemo(dir.path());
  ASSERT_EQ(0, truncate((dir / "MAG.IDX").c_str(), off_t{8} << 30));
  struct stat before;
  ASSERT_EQ(0, stat((dir / "DOOR.SYS").c_str(), &before));
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    setenv("TESSALY_DRIVE_C", dir.path().c_str(), 1);
    execl(Binary(), Binary(), "C:\\FOLVANE.CFG", nullptr);
    _exit(127);
  }
  bool joined = false;
  for (int i = 0; i < 200 && !joined; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    joined = ReadHostFile(dir / "MAG.LOG").find(" Joined\r\n") != std::string::npos;
  }
  EXPECT_TRUE(joined);
  // Past the 3-second banner: the index is being read.
  std::this_thread::sleep_for(std::chrono::milliseconds(4000));
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) != pid; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "still reading 5 s after SIGTERM";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::ifstream(dir / "TESSLY.ERR").good()) << ReadHostFile(dir / "TESSLY.ERR");
  struct stat after;
  ASSERT_EQ(0, stat((dir / "DOOR.SYS").c_str(), &after));
  EXPECT_NE(before.st_ino, after.st_ino) << "written back";
  EXPECT_EQ(52u, DosTextLines(ReadHostFile(dir / "DOOR.SYS")).size());
}

}  // namespace
}  // namespace folvane::e2e
