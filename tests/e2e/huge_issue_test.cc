// The built program reading a magazine file far larger than memory: an
// 8 GB sparse index (NULs without a line end) is read a piece at a time, so
// a termination signal still ends the session with the drop file written back.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

}  // namespace
}  // namespace folvane::e2e
