/*
 * Puts the fault injector over a real file system in a temporary directory. Results are checked
 * both through the injector and with ReadHostFile, which goes round it and shows what is really on
 * disk.
 */
#include "platform/fakes/faulty_file_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/fakes/host_files.h"
#include "platform/linux/posix_file_system.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

// Member order matters: file needs dir, and fs needs real. Each test starts with a new directory
// and a file holding "old".
class FaultyFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteHostFile(file, "old"); }
  TempDir dir;
  std::string file = dir / "DOOR.SYS";
  PosixFileSystem real;
  FaultyFileSystem fs{real};
};

TEST_F(FaultyFileSystemTest, ForwardsAndCountsWithoutAFault) {
  fs.ReplaceFile(file, "new");
  fs.Append(file, "+");
  EXPECT_EQ("new+", fs.ReadAll(file));
  EXPECT_TRUE(fs.Exists(file));
  // ReplaceFile, Append, ReadAll and Exists: ReadAll adds one counted call.
  EXPECT_EQ(4, fs.Calls());
  EXPECT_EQ(0, fs.Faults());
}

TEST_F(FaultyFileSystemTest, DiskFullLeavesTheTargetUntouched) {
  fs.Inject(FaultyFileSystem::Fault::kDiskFull);
  EXPECT_EQ(kErrDiskFull, CodeOf([&] { fs.ReplaceFile(file, "new"); }));
  EXPECT_EQ(kErrDiskFull, CodeOf([&] { fs.Append(file, "+"); }));
  EXPECT_EQ(kErrDiskFull, CodeOf([&] { fs.WriteAt(file, 0, "X"); }));
  EXPECT_EQ("old", ReadHostFile(file));
  EXPECT_EQ("old", fs.ReadAll(file));  // reads still work
  // One for each failed write; the read between them did not match the fault and added none.
  EXPECT_EQ(3, fs.Faults());
  fs.Clear();
  fs.Append(file, "!");
  EXPECT_EQ("old!", ReadHostFile(file));
}

TEST_F(FaultyFileSystemTest, IoErrorOnReadsAndAccessDeniedOnOpens) {
  fs.Inject(FaultyFileSystem::Fault::kIoError);
  EXPECT_EQ(kErrDeviceIo, CodeOf([&] { fs.ReadAll(file); }));
  EXPECT_EQ(kErrDeviceIo, CodeOf([&] { fs.ReadAt(file, 0, 3); }));
  fs.Append(file, "+");  // writes unaffected

  fs.Inject(FaultyFileSystem::Fault::kAccessDenied);
  EXPECT_EQ(kErrPermissionDenied, CodeOf([&] { fs.OpenRead(file); }));
  EXPECT_EQ(kErrPermissionDenied, CodeOf([&] { fs.ReplaceFile(file, "x"); }));
  // The "+" was appended while only reads failed, and the refused replace changed nothing.
  EXPECT_EQ("old+", ReadHostFile(file));
}

TEST_F(FaultyFileSystemTest, SkipLetsEarlierCallsThrough) {
  // The first append uses up the skip and writes "1"; the second throws before "2" reaches the
  // file.
  fs.Inject(FaultyFileSystem::Fault::kDiskFull, 1);
  fs.Append(file, "1");
  EXPECT_EQ(kErrDiskFull, CodeOf([&] { fs.Append(file, "2"); }));
  EXPECT_EQ("old1", ReadHostFile(file));
}

}  // namespace
}  // namespace folvane
