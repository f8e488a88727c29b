// The write-back at the end of a session under faults: a full disk, a drop
// file replaced by a directory, a vanished or read-only directory, an error
// log on a full device. The BBS's old files survive byte for byte, the
// error is shown and logged with its code, and the program still ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/dos_text.h"
#include "framework/exit.h"
#include "framework/startup.h"
#include "framework/testing/door_fixture.h"
#include "framework/testing/session_files.h"
#include "platform/fakes/faulty_file_system.h"
#include "reader/qzread.h"

namespace folvane {
namespace {

namespace fs = std::filesystem;

// What the test does to the files between start-up and the exit.
std::function<void(Door&)> g_between;

// Start-up, the damage, then the farewell exit with its write-back.
void StartDamageExit(Door& door) {
  StartDoor(door);
  g_between(door);
  ExitDoor(door, "Y");
}

// No file of the directory but the ones named is left behind (no temporary
// file of a failed replace).
void ExpectOnly(const std::string& dir, std::vector<std::string> names, const std::string& what) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, found) << what;
}

struct Kind {
  const char* file;    // the drop file in BBS/
  const char* sample;  // its bytes from the test data
  const char* written;  // the file the exit writes (USERINFO.DAT: the DOOR.SYS beside it)
};

const Kind kKinds[] = {
    {"DOOR.SYS", "DOOR.SYS", "DOOR.SYS"},
    {"CALLINFO.BBS", "callinfo.bbs", "CALLINFO.BBS"},
    {"DORINFO1.DEF", "dorinfo1.def", "DORINFO1.DEF"},
    {"SFDOORS.DAT", "sfdoors.dat", "SFDOORS.DAT"},
    {"CHAIN.TXT", "CHAIN.TXT", "CHAIN.TXT"},
    {"USERINFO.DAT", "USERINFO.DAT", "DOOR.SYS"},
};

// A fixture tree: BBS/<drop file> (and the DOOR.SYS beside USERINFO.DAT),
// CONFIG.CFG naming it; returns the command line.
std::string WriteTree(DoorFixture& f, const Kind& k) {
  fs::create_directory(f.Path("BBS"));
  f.Write(std::string("BBS/") + k.file, Testdata(k.sample));
  if (std::string(k.file) == "USERINFO.DAT") f.Write("BBS/DOOR.SYS", Testdata("USERINFO_DOOR.SYS"));
  f.Write("CONFIG.CFG", DosLines({f.Path("BBS") + "/" + k.file, "Test BBS", "Sam", "Sysop"}));
  return f.Path("CONFIG.CFG");
}

void ExpectLogged(DoorFixture& f, int code, const std::string& what) {
  auto log = DosTextLines(f.Read("TESSLY.ERR"));
  ASSERT_EQ(1u, log.size()) << what;
  EXPECT_EQ(0u, log[0].find("Tessaly: ERROR #  " + std::to_string(code) + "  in Line 0  ON ")) << what << ": "
                                                                                              << log[0];
}

TEST(HostileWriteBack, DropFileReplacedByADirectory) {
  for (const auto& k : kKinds) {
    DoorFixture f;
    std::string cmd = WriteTree(f, k);
    const std::string target = f.Path("BBS") + "/" + k.written;
    g_between = [&](Door&) {
      fs::remove(target);
      fs::create_directory(target);
      WriteHostFile(target + "/KEEP", "kept");
    };
    f.RunProgram(cmd, StartDamageExit);
    EXPECT_TRUE(fs::is_directory(target)) << k.file;
    EXPECT_EQ("kept", ReadHostFile(target + "/KEEP")) << k.file;
    EXPECT_TRUE(ScreenHas(f.screen, "Path/File access error")) << k.file;
    ExpectLogged(f, 75, k.file);
  }
}

TEST(HostileWriteBack, VanishedDirectory) {
  for (const auto& k : kKinds) {
    DoorFixture f;
    std::string cmd = WriteTree(f, k);
    g_between = [&](Door&) { fs::remove_all(f.Path("BBS")); };
    f.RunProgram(cmd, StartDamageExit);
    EXPECT_FALSE(fs::exists(f.Path("BBS"))) << k.file << ": nothing is created in its place";
    EXPECT_TRUE(ScreenHas(f.screen, "Path not found")) << k.file;
    ExpectLogged(f, 76, k.file);
  }
}

TEST(HostileWriteBack, ReadOnlyDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  for (const auto& k : kKinds) {
    DoorFixture f;
    std::string cmd = WriteTree(f, k);
    const std::string before = f.Read(std::string("BBS/") + k.written);
    g_between = [&](Door&) { fs::permissions(f.Path("BBS"), fs::perms::owner_read | fs::perms::owner_exec); };
    f.RunProgram(cmd, StartDamageExit);
    fs::permissions(f.Path("BBS"), fs::perms::owner_all);
    EXPECT_EQ(before, f.Read(std::string("BBS/") + k.written)) << k.file;
    ExpectLogged(f, 70, k.file);
  }
}

// Forwards to the real files; writes under one directory fail as on a full disk.
class FullDirectory : public FileSystem {
 public:
  FullDirectory(FileSystem& base, std::string dir) : base_(base), dir_(std::move(dir)) {}
  std::string Resolve(std::string_view p) override { return base_.Resolve(p); }
  bool Exists(std::string_view p) override { return base_.Exists(p); }
  int64_t Length(std::string_view p) override { return base_.Length(p); }
  std::unique_ptr<InputFile> OpenRead(std::string_view p) override { return base_.OpenRead(p); }
  void ReplaceFile(std::string_view p, std::string_view b) override { Check(p), base_.ReplaceFile(p, b); }
  void Append(std::string_view p, std::string_view b) override { Check(p), base_.Append(p, b); }
  std::string ReadAt(std::string_view p, int64_t o, size_t n) override { return base_.ReadAt(p, o, n); }
  void WriteAt(std::string_view p, int64_t o, std::string_view b) override { Check(p), base_.WriteAt(p, o, b); }
  void RemoveStaleTemporaries(std::string_view p) override { base_.RemoveStaleTemporaries(p); }
  void NoteSpelling(std::string_view p) override { base_.NoteSpelling(p); }

 private:
  void Check(std::string_view p) {
    if (base_.Resolve(p).rfind(dir_, 0) == 0) Fail(kErrDiskFull, std::string(p));
  }
  FileSystem& base_;
  std::string dir_;
};

TEST(HostileWriteBack, FullDiskUnderTheDropFile) {
  for (const auto& k : kKinds) {
    DoorFixture f;
    std::string cmd = WriteTree(f, k);
    const std::string before = f.Read(std::string("BBS/") + k.written);
    FullDirectory full(f.files, f.Path("BBS"));
    Platform p{f.clock, f.screen, f.keyboard, f.serial, full, f.system};
    Door door{p};
    door.command_line = cmd;
    g_between = [](Door&) {};
    RunDoorProgram(door, StartDamageExit);
    EXPECT_EQ(before, f.Read(std::string("BBS/") + k.written)) << k.file;
    EXPECT_TRUE(ScreenHas(f.screen, "Disk Full")) << k.file;
    ExpectLogged(f, 61, k.file);
    ExpectOnly(f.Path("BBS"), std::string(k.file) == "USERINFO.DAT"
                                  ? std::vector<std::string>{"USERINFO.DAT", "DOOR.SYS"}
                                  : std::vector<std::string>{k.file},
               k.file);
  }
}

// The whole disk full, the error log included: the line is lost, the old
// drop file stays, the usage log keeps what it had, the program ends.
TEST(HostileWriteBack, WholeDiskFullLosesOnlyTheLogLine) {
  DoorFixture f;
  std::string cmd = WriteSessionFiles(f, SampleDoorSys(), {f.Path("QZ"), "0"});
  f.Write("QZ.IDX", DosLines({"The index"}));
  const std::string before = f.Read("DOOR.SYS");
  FaultyFileSystem faulty(f.files);
  faulty.Inject(FaultyFileSystem::Fault::kDiskFull, 2);  // the two usage-log lines pass
  Platform p{f.clock, f.screen, f.keyboard, f.serial, faulty, f.system};
  Door door{p};
  door.command_line = cmd;
  f.keyboard.Type("q\r", 10);
  RunDoorProgram(door, QzMain);
  EXPECT_EQ(before, f.Read("DOOR.SYS"));
  EXPECT_EQ(2u, DosTextLines(f.Read("QZ.LOG")).size());
  EXPECT_TRUE(ScreenHas(f.screen, "Disk Full"));
  EXPECT_FALSE(f.Exists("TESSLY.ERR"));
  EXPECT_GE(faulty.Faults(), 2);  // the write-back and the log line
}

// The usage log's disk fills in the middle of a line: the part written is
// taken back, so no torn line stays for the next one to continue.
TEST(HostileWriteBack, UsageLogLineCutByAFullDiskIsTakenBack) {
  DoorFixture f;
  std::string cmd = WriteSessionFiles(f, SampleDoorSys(), {f.Path("QZ"), "0"});
  f.Write("QZ.IDX", DosLines({"The index"}));
  const std::string before = DosLines({"* 12-21-2026 09:00:00 SOMEONE ELSE Joined",
                                       "! 12-21-2026 09:05:00 SOMEONE ELSE Returned to BBS"});
  f.Write("QZ.LOG", before);
  // A file-size limit a few bytes past the log's end fails the next line
  // part-way (the error log's one line, shorter than the limit, still fits).
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = before.size() + 10;
  setrlimit(RLIMIT_FSIZE, &small);
  f.keyboard.Type("q\r", 10);
  f.RunProgram(cmd, QzMain);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(ScreenHas(f.screen, "Disk Full"));
  EXPECT_EQ(before, f.Read("QZ.LOG"));
  ExpectLogged(f, 61, "usage log");
}

// A write-back killed before its rename left a copy of the drop file, the
// password in it; the next start removes it.
TEST(HostileWriteBack, StaleCopyOfTheDropFileGoesAtTheNextStart) {
  for (const auto& k : kKinds) {
    DoorFixture f;
    std::string cmd = WriteTree(f, k);
    const std::string stale = f.Path("BBS") + "/." + k.written + ".Qx3Zt9";
    WriteHostFile(stale, "a whole drop file, SECRET password and all\r\n");
    g_between = [&](Door&) { EXPECT_FALSE(std::filesystem::exists(stale)) << k.file << ": gone before the session"; };
    f.RunProgram(cmd, StartDamageExit);
    EXPECT_FALSE(f.Exists("TESSLY.ERR")) << k.file;
    ExpectOnly(f.Path("BBS"), std::string(k.file) == "USERINFO.DAT"
                                  ? std::vector<std::string>{"USERINFO.DAT", "DOOR.SYS"}
                                  : std::vector<std::string>{k.file},
               k.file);
  }
}

// A drop file that has to be created at the write-back is the caller's
// alone, whatever the umask; one that exists keeps its mode.
TEST(HostileWriteBack, NewDropFileIsPrivateAnExistingOneKeepsItsMode) {
  const mode_t old_mask = umask(0);
  for (bool remove : {true, false}) {
    DoorFixture f;
    std::string cmd = WriteTree(f, kKinds[0]);
    const std::string target = f.Path("BBS/DOOR.SYS");
    chmod(target.c_str(), 0644);
    g_between = [&](Door&) {
      if (remove) std::filesystem::remove(target);
    };
    f.RunProgram(cmd, StartDamageExit);
    struct stat st;
    ASSERT_EQ(0, stat(target.c_str(), &st)) << remove;
    EXPECT_EQ(remove ? 0600u : 0644u, st.st_mode & 07777) << remove;
  }
  umask(old_mask);
}

// A real full device as the error log: the error still shows and the program
// ends; nothing else is touched.
TEST(HostileWriteBack, ErrorLogOnDevFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  DoorFixture f;
  fs::create_symlink("/dev/full", f.Path("TESSLY.ERR"));
  f.Write("CONFIG.CFG", DosLines({f.Path("MISSING") + "/DOOR.SYS", "Test BBS", "Sam", "Sysop"}));
  f.RunProgram(f.Path("CONFIG.CFG"), QzMain);
  EXPECT_TRUE(ScreenHas(f.screen, "Path not found"));
  EXPECT_TRUE(ScreenHas(f.screen, "  Aborting......."));
  EXPECT_TRUE(fs::is_symlink(f.Path("TESSLY.ERR")));
  ExpectOnly(f.dir.path(), {"CONFIG.CFG", "TESSLY.ERR"}, "dev/full");
}

}  // namespace
}  // namespace folvane
