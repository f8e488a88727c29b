#include "platform/linux/posix_file_system.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/fakes/host_files.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

int Entries(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
  closedir(d);
  return n;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSALY_DRIVE_C", dir.path().c_str(), 1);
    unsetenv("TESSALY_DRIVE_Q");
    mkdir((dir / "Bbs").c_str(), 0755);
    mkdir((dir / "Bbs/Node1").c_str(), 0755);
    WriteHostFile(dir / "Bbs/Node1/door.sys", "drop\r\n");
  }
  TempDir dir;
  PosixFileSystem fs;
};

TEST_F(PosixFileSystemTest, ResolvesDosPaths) {
  struct Case {
    const char* name;
    std::string in, want;
  };
  const Case kCases[] = {
      {"drive, backslashes, any case", "C:\\BBS\\NODE1\\DOOR.SYS", dir / "Bbs/Node1/door.sys"},
      {"lower-case drive letter", "c:\\bbs\\node1\\door.sys", dir / "Bbs/Node1/door.sys"},
      {"forward slashes too", "C:/bbs/NODE1/Door.Sys", dir / "Bbs/Node1/door.sys"},
      {"drive root", "C:\\", dir.path() + "/"},
      {"host path as is", dir / "Bbs/Node1/door.sys", dir / "Bbs/Node1/door.sys"},
      {"new file keeps its name as written", "C:\\BBS\\NODE1\\NEW.TXT", dir / "Bbs/Node1/NEW.TXT"},
      {"missing directory keeps the rest as written", "C:\\NONE\\SUB\\X.DAT", dir / "NONE/SUB/X.DAT"},
      {"blanks padding a name (a fixed-width field)", "C:\\BBS\\NODE1\\DOOR.SYS   ", dir / "Bbs/Node1/door.sys"},
      {"padded directory too", "C:\\BBS  \\Node1\\door.sys", dir / "Bbs/Node1/door.sys"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, fs.Resolve(c.in)) << c.name;
  EXPECT_EQ(kErrPathNotFound, CodeOf([&] { fs.Resolve("Q:\\DOOR.SYS"); }));
  EXPECT_EQ(kErrPathNotFound, CodeOf([&] { fs.OpenRead("Q:\\DOOR.SYS"); }));
}

TEST_F(PosixFileSystemTest, ExactMatchWinsOverOtherCases) {
  WriteHostFile(dir / "Bbs/DOOR.SYS", "upper");
  WriteHostFile(dir / "Bbs/door.sys", "lower");
  EXPECT_EQ("lower", fs.ReadAll("C:\\Bbs\\door.sys"));
  EXPECT_EQ("upper", fs.ReadAll("C:\\Bbs\\DOOR.SYS"));
  // Neither written so: the first in sorted order, every time.
  EXPECT_EQ("upper", fs.ReadAll("C:\\bbs\\Door.Sys"));
}

TEST_F(PosixFileSystemTest, ErrorCodes) {
  mkdir((dir / "Bbs/Sub").c_str(), 0755);
  struct Case {
    const char* name;
    std::function<void()> call;
    int want;
  };
  const Case kCases[] = {
      {"missing file", [&] { fs.OpenRead("C:\\BBS\\NOPE.TXT"); }, kErrFileNotFound},
      {"missing directory", [&] { fs.OpenRead("C:\\NOWHERE\\X.TXT"); }, kErrPathNotFound},
      {"a file used as a directory", [&] { fs.OpenRead("C:\\BBS\\NODE1\\DOOR.SYS\\X"); }, kErrPathNotFound},
      {"directory opened as a file", [&] { fs.OpenRead("C:\\BBS\\SUB"); }, kErrPathFileAccess},
      {"append into missing directory", [&] { fs.Append("C:\\NOWHERE\\LOG.TXT", "x"); }, kErrPathNotFound},
      {"replace into missing directory", [&] { fs.ReplaceFile("C:\\NOWHERE\\D.SYS", "x"); }, kErrPathNotFound},
      {"read at missing file", [&] { fs.ReadAt("C:\\BBS\\NOPE.DAT", 0, 4); }, kErrFileNotFound},
      {"write at into missing directory", [&] { fs.WriteAt("C:\\NOWHERE\\U.DAT", 0, "x"); }, kErrPathNotFound},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, CodeOf(c.call)) << c.name;
  EXPECT_FALSE(fs.Exists("C:\\BBS\\SUB"));
  EXPECT_EQ(-1, fs.Length("C:\\BBS\\NOPE.TXT"));
  EXPECT_FALSE(fs.Exists("C:\\NOWHERE\\LOG.TXT"));
}

TEST_F(PosixFileSystemTest, ReadsAndWritesRealFiles) {
  fs.ReplaceFile("C:\\BBS\\NODE1\\DOOR.SYS", "new\r\n");
  EXPECT_EQ("new\r\n", ReadHostFile(dir / "Bbs/Node1/door.sys"));
  EXPECT_TRUE(fs.Exists("c:\\bbs\\node1\\door.sys"));
  EXPECT_EQ(5, fs.Length("C:\\BBS\\NODE1\\DOOR.SYS"));

  fs.Append("C:\\BBS\\QZ.LOG", "one\r\n");
  fs.Append("C:\\BBS\\QZ.LOG", "two\r\n");
  EXPECT_EQ("one\r\ntwo\r\n", ReadHostFile(dir / "Bbs/QZ.LOG"));

  fs.WriteAt("C:\\BBS\\USERS", 4, "abcd");
  EXPECT_EQ(std::string(4, '\0') + "abcd", ReadHostFile(dir / "Bbs/USERS"));
  fs.WriteAt("C:\\BBS\\USERS", 2, "XY");
  EXPECT_EQ(std::string(2, '\0') + "XYabcd", ReadHostFile(dir / "Bbs/USERS"));
  EXPECT_EQ("Yabcd", fs.ReadAt("C:\\BBS\\USERS", 3, 100));
  EXPECT_EQ("", fs.ReadAt("C:\\BBS\\USERS", 50, 4));
}

TEST_F(PosixFileSystemTest, ReplaceKeepsModeAndLeavesNoTemporaryFiles) {
  const std::string target = dir / "Bbs/Node1/door.sys";
  chmod(target.c_str(), 0640);
  fs.ReplaceFile("C:\\BBS\\NODE1\\DOOR.SYS", "rewritten");
  EXPECT_EQ(0640u, ModeOf(target));
  EXPECT_EQ("rewritten", ReadHostFile(target));
  EXPECT_EQ(1, Entries(dir / "Bbs/Node1"));
}

TEST_F(PosixFileSystemTest, ReplaceLeavesDirectoriesAndSpecialFilesAlone) {
  mkdir((dir / "Bbs/Node1/CHAIN.TXT").c_str(), 0755);
  EXPECT_EQ(kErrPathFileAccess, CodeOf([&] { fs.ReplaceFile("C:\\BBS\\NODE1\\CHAIN.TXT", "x"); }));
  struct stat st;
  ASSERT_EQ(0, stat((dir / "Bbs/Node1/CHAIN.TXT").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  ASSERT_EQ(0, mkfifo((dir / "Bbs/Node1/PIPE").c_str(), 0644));
  EXPECT_EQ(kErrPathFileAccess, CodeOf([&] { fs.ReplaceFile("C:\\BBS\\NODE1\\PIPE", "x"); }));
  ASSERT_EQ(0, lstat((dir / "Bbs/Node1/PIPE").c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(3, Entries(dir / "Bbs/Node1"));
}

TEST_F(PosixFileSystemTest, ReplaceOnAFullDiskKeepsTheOldFile) {
  // A file-size limit makes the write fail the way a full disk does.
  const std::string target = dir / "Bbs/Node1/door.sys";
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 16;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  int code = CodeOf([&] { fs.ReplaceFile("C:\\BBS\\NODE1\\DOOR.SYS", std::string(4096, 'z')); });
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(kErrDiskFull, code);
  EXPECT_EQ("drop\r\n", ReadHostFile(target));
  EXPECT_EQ(1, Entries(dir / "Bbs/Node1"));
}

TEST_F(PosixFileSystemTest, ReplaceInAReadOnlyDirectoryKeepsTheOldFile) {
  chmod(dir.path().c_str(), 0755);
  chmod((dir / "Bbs/Node1").c_str(), 0555);
  auto replace = [&] { return CodeOf([&] { fs.ReplaceFile("C:\\BBS\\NODE1\\DOOR.SYS", "lost?"); }); };
  int code;
  if (geteuid() != 0) {
    code = replace();
  } else {
    // Root writes anywhere: try it as an ordinary user in a child.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 ? replace() : 255);
    int status = 0;
    waitpid(pid, &status, 0);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  chmod((dir / "Bbs/Node1").c_str(), 0755);
  EXPECT_EQ(kErrPermissionDenied, code);
  EXPECT_EQ("drop\r\n", ReadHostFile(dir / "Bbs/Node1/door.sys"));
  EXPECT_EQ(1, Entries(dir / "Bbs/Node1"));
}

TEST(PosixFileSystem, DevFullIsADiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  PosixFileSystem fs;
  EXPECT_EQ(kErrDiskFull, CodeOf([&] { fs.Append("/dev/full", "log line\r\n"); }));
  EXPECT_EQ(kErrDiskFull, CodeOf([&] { fs.WriteAt("/dev/full", 0, "record"); }));
  // Never swapped for a regular file, whoever runs this.
  EXPECT_EQ(kErrPathFileAccess, CodeOf([&] { fs.ReplaceFile("/dev/full", "x"); }));
}

TEST(ErrorCodeForErrno, MapsOnce) {
  EXPECT_EQ(kErrFileNotFound, ErrorCodeForErrno(ENOENT));
  EXPECT_EQ(kErrPermissionDenied, ErrorCodeForErrno(EACCES));
  EXPECT_EQ(kErrPermissionDenied, ErrorCodeForErrno(EROFS));
  EXPECT_EQ(kErrDiskFull, ErrorCodeForErrno(ENOSPC));
  EXPECT_EQ(kErrDeviceIo, ErrorCodeForErrno(EIO));
  EXPECT_EQ(kErrPathNotFound, ErrorCodeForErrno(ENOTDIR));
  EXPECT_EQ(kErrPathFileAccess, ErrorCodeForErrno(EBUSY));
}

}  // namespace
}  // namespace folvane
