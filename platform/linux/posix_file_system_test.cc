/*
 * Runs PosixFileSystem against a real temporary directory and checks path resolution, error codes,
 * file modes and what is left on disk after a failure. The fixture maps drive C to that directory,
 * so a test can act through a DOS path and check the outcome through the host path. Where a call
 * might block, be killed or need another user, a child process makes it, and its exit status or
 * the files it leaves carry the result back. Several replacement tests run with both unnamed and
 * named temporaries.
 */
#include "platform/linux/posix_file_system.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/fakes/host_files.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

// Counts dot files too, so a leftover temporary shows in the number; only . and .. are skipped.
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

// The error code of a call run in a child that may block: -1 when it was
// still blocked after two seconds.
int CodeInChild(const std::function<void()>& f) {
  pid_t pid = fork();
  if (pid == 0) {
    // SIGALRM kills a child that is still blocked, so it ends without an exit status and the
    // parent returns -1.
    alarm(2);
    // An exit status holds eight bits, so the code must lie in 0 to 255 to come back unchanged.
    _exit(CodeOf(f));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The error a call throws (empty when none).
RunTimeError ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e;
  }
  return {};
}

// Runs f with the file-size limit at `bytes`: writes past it fail as on a full disk.
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& f) {
  // Left at its default, SIGXFSZ would kill the process at the limit; ignored, the write fails
  // with EFBIG.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit drops, so an ordinary user may raise it again afterwards.
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
  // f must not throw: only the two calls after it put the limit and the handler back.
  f();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
}

std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
      names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // Q is left without a directory, so a path on it fails while it is being resolved. The mixed
  // case of Bbs and Node1 makes the upper-case paths in the tests depend on the search that
  // ignores case.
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
  // The drive letter selects TESSALY_DRIVE_C, then a part that is not there as written takes the
  // name of the entry matching it ignoring case. "BBS  " matches nothing with its blanks, so BBS
  // is tried and finds Bbs. At NONE the matching stops, and SUB and X.DAT are added as written.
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
  // ENOENT is split by whether the directory part exists: NOPE.TXT in BBS is a missing file, X.TXT
  // in NOWHERE a missing path. A file used as a directory fails with ENOTDIR instead and must
  // still end as a missing path.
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
  // Bytes 2 and 3 change in place; abcd from offset 4 on stays, because the file is not truncated
  // on opening.
  fs.WriteAt("C:\\BBS\\USERS", 2, "XY");
  EXPECT_EQ(std::string(2, '\0') + "XYabcd", ReadHostFile(dir / "Bbs/USERS"));
  // The file holds 8 bytes, so from offset 3 only 5 of the 100 come back. Starting past the end
  // gives an empty string, not an error.
  EXPECT_EQ("Yabcd", fs.ReadAt("C:\\BBS\\USERS", 3, 100));
  EXPECT_EQ("", fs.ReadAt("C:\\BBS\\USERS", 50, 4));
}

TEST_F(PosixFileSystemTest, ReplaceKeepsModeAndLeavesNoTemporaryFiles) {
  const std::string target = dir / "Bbs/Node1/door.sys";
  // The rename puts a new file in place, created as 0600, so 0640 survives only because the old
  // mode is copied to it.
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
  // These are door.sys, CHAIN.TXT and PIPE; a fourth entry would be a temporary made before the
  // refusal.
  EXPECT_EQ(3, Entries(dir / "Bbs/Node1"));
}

TEST_F(PosixFileSystemTest, ReplaceOnAFullDiskKeepsTheOldFile) {
  // A file-size limit makes the write fail the way a full disk does.
  const std::string target = dir / "Bbs/Node1/door.sys";
  for (bool anonymous : {true, false}) {
    PosixFileSystem files(anonymous);
    int code = 0;
    // The limit lets 16 of the 4096 bytes through and the next write fails, before any rename. An
    // unnamed temporary vanishes when closed, and a named one is unlinked.
    WithFileSizeLimit(16, [&] { code = CodeOf([&] { files.ReplaceFile(target, std::string(4096, 'z')); }); });
    EXPECT_EQ(kErrDiskFull, code) << anonymous;
    EXPECT_EQ("drop\r\n", ReadHostFile(target)) << anonymous;
    EXPECT_EQ(1, Entries(dir / "Bbs/Node1")) << anonymous;
  }
}

TEST_F(PosixFileSystemTest, ReplaceInAReadOnlyDirectoryKeepsTheOldFile) {
  // Lets the child that gives up root search the top directory; otherwise the failure could come
  // from there and not from Node1.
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
    // The group changes first, since after setuid the process has no right to change it. 255
    // stands for a failed switch.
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

// Nothing but a regular file is read, and looking never blocks: a pipe
// with no writer, a link to /dev/zero, a device.
TEST_F(PosixFileSystemTest, ReadsOnlyRegularFilesAndNeverBlocks) {
  const std::string node = dir / "Bbs/Node1";
  // Nothing opens the other end, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(0, mkfifo((node + "/FIFO.SYS").c_str(), 0600));
  ASSERT_EQ(0, symlink("/dev/zero", (node + "/ZERO.SYS").c_str()));
  ASSERT_EQ(0, symlink("/dev/null", (node + "/NULL.SYS").c_str()));
  struct Case {
    const char* name;
    int want;
    const char* why;
  } cases[] = {
      {"FIFO.SYS", kErrBadFileMode, "FIFO.SYS: a pipe, not a regular file"},
      {"ZERO.SYS", kErrBadFileMode, "ZERO.SYS: a character device, not a regular file (a link to /dev/zero)"},
      {"NULL.SYS", kErrBadFileMode, "NULL.SYS: a character device, not a regular file (a link to /dev/null)"},
      {"DOOR.SYS", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string path = "C:\\BBS\\NODE1\\" + std::string(c.name);
    EXPECT_EQ(c.want, CodeInChild([&] { fs.ReadAll(path); })) << c.name;
    EXPECT_EQ(c.want, CodeInChild([&] { fs.ReadAt(path, 0, 128); })) << c.name;
    if (c.want) {
      // Called in this process because a child's exit status cannot carry the text. The path is
      // the resolved one, and the link's target comes from realpath.
      EXPECT_EQ(node + "/" + c.why, ErrorOf([&] { fs.OpenRead(path); }).detail) << c.name;
    }
  }
  EXPECT_FALSE(fs.Exists("C:\\BBS\\NODE1\\FIFO.SYS"));
  // Writes into a pipe with no reader fail at once too.
  EXPECT_NE(-1, CodeInChild([&] { fs.Append(node + "/FIFO.SYS", "line\r\n"); }));
  EXPECT_NE(-1, CodeInChild([&] { fs.WriteAt(node + "/FIFO.SYS", 0, "record"); }));
}

// A log line is appended whole or not at all: a write cut short by a full
// disk is taken back, so the next line does not continue a torn one.
TEST_F(PosixFileSystemTest, AppendIsWholeOrNothing) {
  const std::string log = dir / "Bbs/QZ.LOG";
  WriteHostFile(log, "* first\r\n");  // 9 bytes
  int code = 0;
  // The file has 9 bytes and the limit is 16, so 7 bytes of the line go in. The short count makes
  // Append report a full disk and cut the file from 16 back to 9.
  WithFileSizeLimit(16, [&] { code = CodeOf([&] { fs.Append(log, "! 12-22-2026 10:00:00 JANE DOE Logged off\r\n"); }); });
  EXPECT_EQ(kErrDiskFull, code);
  EXPECT_EQ("* first\r\n", ReadHostFile(log)) << "no torn line is left";
  fs.Append(log, "* second\r\n");
  EXPECT_EQ("* first\r\n* second\r\n", ReadHostFile(log));
}

// Appends from many processes at once land whole, none inside another.
TEST_F(PosixFileSystemTest, ConcurrentAppendsNeverInterleave) {
  const std::string log = dir / "Bbs/CALLERS";
  constexpr int kWriters = 8, kLines = 200;
  std::vector<pid_t> kids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      // Append opens the log anew for each line, so the result rests on O_APPEND and not on a
      // shared offset.
      PosixFileSystem mine;
      const std::string line = std::string(250, static_cast<char>('a' + w)) + "\r\n";
      for (int i = 0; i < kLines; ++i) mine.Append(log, line);
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) waitpid(pid, nullptr, 0);
  const std::string all = ReadHostFile(log);
  // A line is 250 letters, CR and LF, so 8 writers with 200 lines each make 403200 bytes; a lost
  // or overwritten line shows here.
  ASSERT_EQ(size_t{kWriters * kLines * 252}, all.size());
  for (size_t at = 0; at < all.size(); at += 252)
    ASSERT_EQ(std::string(250, all[at]) + "\r\n", all.substr(at, 252)) << "at " << at;
}

TEST_F(PosixFileSystemTest, ModesOfNewFiles) {
  // With nothing masked out, the modes found below are the ones the code itself asks for.
  const mode_t old_mask = umask(0);
  for (bool anonymous : {true, false}) {
    PosixFileSystem files(anonymous);
    const std::string drop = dir / (anonymous ? "Bbs/NEW1.SYS" : "Bbs/NEW2.SYS");
    files.ReplaceFile(drop, "password inside\r\n");
    EXPECT_EQ(0600u, ModeOf(drop)) << "a new drop file, even under umask 000";
  }
  chmod((dir / "Bbs/Node1/door.sys").c_str(), 0644);
  fs.ReplaceFile("C:\\BBS\\NODE1\\DOOR.SYS", "again\r\n");
  EXPECT_EQ(0644u, ModeOf(dir / "Bbs/Node1/door.sys")) << "an existing one keeps its mode";
  fs.WriteAt(dir / "Bbs/USERS", 0, "record");
  EXPECT_EQ(0600u, ModeOf(dir / "Bbs/USERS"));
  fs.Append(dir / "Bbs/LOG0", "x");
  umask(027);
  fs.Append(dir / "Bbs/LOG27", "x");
  umask(old_mask);
  EXPECT_EQ(0666u, ModeOf(dir / "Bbs/LOG0")) << "logs follow the umask";
  EXPECT_EQ(0640u, ModeOf(dir / "Bbs/LOG27"));
}

TEST_F(PosixFileSystemTest, OpenFilesAreCloseOnExec) {
  auto in = fs.OpenRead("C:\\BBS\\NODE1\\DOOR.SYS");
  const std::string target = dir / "Bbs/Node1/door.sys";
  int found = 0;
  for (const auto& name : EntriesOf("/proc/self/fd")) {
    char link[4096];
    ssize_t n = readlink(("/proc/self/fd/" + name).c_str(), link, sizeof link);
    if (n <= 0 || std::string(link, static_cast<size_t>(n)) != target) continue;
    ++found;
    EXPECT_TRUE(fcntl(std::stoi(name), F_GETFD) & FD_CLOEXEC);
  }
  // Without this count the test would also pass if the loop had never met the open file.
  EXPECT_EQ(1, found);
}

// Only this door's own leftovers go: ".NAME.XXXXXX", a regular file of ours
// beside a file NAME.
TEST_F(PosixFileSystemTest, RemovesStaleTemporariesBesideTheDropFile) {
  const std::string node = dir / "Bbs/Node1";
  // Names are compared exactly here, so .DOOR.SYS.zzzzzz is stale only because this file exists.
  // The sweep takes leftovers of any file in the directory, not just of the path passed in.
  WriteHostFile(node + "/DOOR.SYS", "upper too\r\n");
  // The first two go. The others each miss one condition: a suffix of three, no file gone.sys, a !
  // in the suffix, no leading dot, a suffix of seven.
  for (const char* name : {".door.sys.Ab12Cd", ".DOOR.SYS.zzzzzz", ".door.sys.abc", ".gone.sys.Ab12Cd",
                           ".door.sys.Ab12C!", "door.sys.Ab12Cd", ".door.sys.Ab12Cdx"})
    WriteHostFile(node + "/" + name, "PASSWORD\r\n");
  mkdir((node + "/.door.sys.Dir123").c_str(), 0700);
  ASSERT_EQ(0, symlink("door.sys", (node + "/.door.sys.Lnk123").c_str()));
  WriteHostFile(node + "/.door.sys.Other1", "another user's");
  if (chown((node + "/.door.sys.Other1").c_str(), 65534, 65534) != 0) {
    // Not root: the file stays the tester's own, and is still not this door's.
  }
  fs.RemoveStaleTemporaries("C:\\BBS\\NODE1\\DOOR.SYS");
  std::vector<std::string> want = {".door.sys.Ab12C!", ".door.sys.Ab12Cdx", ".door.sys.Dir123", ".door.sys.Lnk123",
                                   ".door.sys.abc",    ".gone.sys.Ab12Cd",  "DOOR.SYS",         "door.sys",
                                   "door.sys.Ab12Cd"};
  // Root could give the file away, so it stays; for an ordinary user the chown failed and it was
  // removed as their own.
  if (geteuid() == 0) want.push_back(".door.sys.Other1");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, EntriesOf(node));
}

// A write-back killed at any moment leaves the old or the new file whole,
// and what it left beside it is gone after the next start's clean-up.
TEST_F(PosixFileSystemTest, KillDuringReplaceLeavesNothingAfterTheCleanUp) {
  const std::string target = dir / "Bbs/Node1/door.sys";
  const std::string bytes = std::string(200000, 'p') + "\r\n";
  std::mt19937 gen(5);
  for (bool anonymous : {true, false}) {
    int left = 0;
    for (int kill_no = 0; kill_no < 25; ++kill_no) {
      pid_t pid = fork();
      if (pid == 0) {
        PosixFileSystem files(anonymous);
        for (;;) files.ReplaceFile(target, bytes);
      }
      usleep(2000 + gen() % 8000);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      // One entry is the file itself, the rest are leftovers. Their number is only recorded, since
      // it is chance whether a kill strikes between naming and renaming.
      left += Entries(dir / "Bbs/Node1") - 1;
      fs.RemoveStaleTemporaries(target);
      ASSERT_EQ(1, Entries(dir / "Bbs/Node1")) << anonymous;
      const std::string now = ReadHostFile(target);
      // The old text is possible only until some child completes a replacement; from then on old
      // and new hold the same bytes.
      ASSERT_TRUE(now == bytes || now == "drop\r\n") << anonymous;
    }
    RecordProperty(anonymous ? "left_anonymous" : "left_named", left);
  }
}

TEST_F(PosixFileSystemTest, PartsThatDoNotExistKeepTheirSpelling) {
  fs.NoteSpelling("C:\\bbs\\node9\\door.sys");
  fs.NoteSpelling(dir / "Bbs/Node1/Sub/Folvane.cfg");
  struct Case {
    const char* name;
    std::string in, want;
  };
  // Noted spellings apply part by part from the front, up to the first that differs.
  // C:\BBS\NODE9\PCBOARD.DAT takes bbs and node9 from the first note and keeps its own file name;
  // the disk then turns bbs into Bbs, while node9, absent there, stays as noted.
  const Case kCases[] = {
      {"missing directory", "C:\\BBS\\NODE9\\DOOR.SYS", dir / "Bbs/node9/door.sys"},
      {"another file in it", "C:\\BBS\\NODE9\\PCBOARD.DAT", dir / "Bbs/node9/PCBOARD.DAT"},
      {"host path", dir / "BBS/NODE1/SUB/FOLVANE.CFG", dir / "Bbs/Node1/Sub/Folvane.cfg"},
      {"an existing file as it is on disk", "C:\\BBS\\NODE1\\DOOR.SYS", dir / "Bbs/Node1/door.sys"},
      {"not noted", "C:\\OTHER\\X.SYS", dir / "OTHER/X.SYS"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, fs.Resolve(c.in)) << c.name;
  RunTimeError e = ErrorOf([&] { fs.OpenRead("C:\\BBS\\NODE9\\DOOR.SYS"); });
  EXPECT_EQ(kErrPathNotFound, e.code);
  EXPECT_EQ(dir / "Bbs/node9/door.sys: No such file or directory", e.detail);
}

TEST(PosixFileSystem, DevFullIsADiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  PosixFileSystem fs;
  // Writing to /dev/full fails with ENOSPC, so no disk has to be filled. Append and WriteAt,
  // unlike the reading calls, do not insist on a regular file.
  EXPECT_EQ(kErrDiskFull, CodeOf([&] { fs.Append("/dev/full", "log line\r\n"); }));
  EXPECT_EQ(kErrDiskFull, CodeOf([&] { fs.WriteAt("/dev/full", 0, "record"); }));
  // Never swapped for a regular file, whoever runs this.
  EXPECT_EQ(kErrPathFileAccess, CodeOf([&] { fs.ReplaceFile("/dev/full", "x"); }));
}

TEST(HostFolder, OfABareNameARootFileAndANestedOne) {
  // ReplaceFile and RemoveStaleTemporaries open the result as a directory, so a bare name must
  // give "." and not an empty string.
  const struct {
    const char* path;
    const char* folder;
  } kCases[] = {{"MAG.IDX", "."}, {"/MAG.IDX", "/"}, {"/srv/folvane/MAG.IDX", "/srv/folvane"}, {"mag/MAG.IDX", "mag"}};
  for (const auto& c : kCases) EXPECT_EQ(c.folder, HostFolder(c.path)) << c.path;
}

}  // namespace
}  // namespace folvane
