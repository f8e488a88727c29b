/*
 * Checks how a node number is read from text and how a hang-up request is left for the host. The
 * hang-up tests steer the code through SBBSNODE and look for the result in a temporary directory.
 */
#include "platform/linux/linux_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/fakes/host_files.h"

namespace folvane {
namespace {

TEST(LinuxSystem, WrapperNodeIsANumberOrNone) {
  struct Case {
    const char* text;
    int node;
  } const kCases[] = {{"3", 3}, {"32767", 32767}, {"32768", 0}, {"0", 0}, {"", 0},
                      {"-2", 0}, {"3x", 0}, {" 3", 0}, {"123456", 0}, {nullptr, 0}};
  for (const Case& c : kCases) EXPECT_EQ(c.node, NodeOfText(c.text)) << (c.text ? c.text : "(unset)");
}

class HostHangUpTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a value left set would reach later tests.
  void TearDown() override { unsetenv("SBBSNODE"); }
  LocalScreen screen;
  LinuxClock clock;
  // Keeps a reference to clock, so it is declared after it and destroyed before it.
  LinuxSystem system{screen, clock};
  TempDir dir;
};

TEST_F(HostHangUpTest, LeavesHangupNowInSynchronetsNodeDirectory) {
  unsetenv("SBBSNODE");
  EXPECT_FALSE(system.HostHangUp()) << "no such host";
  for (const std::string& node_dir : {dir.path(), dir.path() + "/"}) {
    // Otherwise the second pass would find the first pass's file and prove nothing about the
    // closing slash.
    unlink((dir / "hangup.now").c_str());
    setenv("SBBSNODE", node_dir.c_str(), 1);
    EXPECT_TRUE(system.HostHangUp()) << node_dir;
    struct stat st;
    ASSERT_EQ(0, stat((dir / "hangup.now").c_str(), &st)) << node_dir;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);
  }
}

TEST_F(HostHangUpTest, NeverFollowsALinkPlantedInItsPlace) {
  const std::string target = dir / "someone-elses";
  WriteHostFile(target, "kept");
  chmod(target.c_str(), 0644);
  ASSERT_EQ(0, symlink(target.c_str(), (dir / "hangup.now").c_str()));
  setenv("SBBSNODE", dir.path().c_str(), 1);
  // O_NOFOLLOW makes the open fail on the link, yet the answer stays true.
  EXPECT_TRUE(system.HostHangUp()) << "still Synchronet's to hang up: its socket is left alone";
  EXPECT_EQ("kept", ReadHostFile(target));
  struct stat st;
  ASSERT_EQ(0, stat(target.c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);
}

}  // namespace
}  // namespace folvane
