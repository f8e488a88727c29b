/*
 * Checks sample entries of the code-to-text table and of the errno mapping, with the fallback of
 * each.
 */
#include "platform/run_time_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace folvane {
namespace {

TEST(RunTimeError, MessageTable) {
  EXPECT_STREQ("File not found", ErrorMessageText(53));
  EXPECT_STREQ("Input Past End", ErrorMessageText(62));
  EXPECT_STREQ("Disk Full", ErrorMessageText(61));
  // 99 lies past the last code, 76, while 8 falls in the gap between 7 and 9; both must reach the
  // fallback.
  EXPECT_STREQ("Undefined error", ErrorMessageText(99));
  EXPECT_STREQ("Undefined error", ErrorMessageText(8));
}

TEST(ErrorCodeForErrno, MapsOnce) {
  EXPECT_EQ(kErrFileNotFound, ErrorCodeForErrno(ENOENT));
  EXPECT_EQ(kErrPermissionDenied, ErrorCodeForErrno(EACCES));
  EXPECT_EQ(kErrPermissionDenied, ErrorCodeForErrno(EROFS));
  EXPECT_EQ(kErrDiskFull, ErrorCodeForErrno(ENOSPC));
  EXPECT_EQ(kErrDeviceIo, ErrorCodeForErrno(EIO));
  EXPECT_EQ(kErrPathNotFound, ErrorCodeForErrno(ENOTDIR));
  // EBUSY has no case of its own, so it exercises the default.
  EXPECT_EQ(kErrPathFileAccess, ErrorCodeForErrno(EBUSY));
}

}  // namespace
}  // namespace folvane
