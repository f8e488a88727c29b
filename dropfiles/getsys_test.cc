/*
 * Checks how a path picks a drop-file kind, how the sibling DOOR.SYS path is formed, and which
 * node number a reader leaves in the session. The first two tests are tables over pure functions.
 * The third writes sample files through DoorFixture and sends them through the same choice and
 * error trap that the door uses.
 */
#include "dropfiles/getsys.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/testing/door_fixture.h"
#include "framework/text_forms.h"
#include "framework/testing/session_files.h"

namespace folvane {
namespace {

TEST(DropFileKind, ChosenByTheEndOfThePath) {
  using K = DropFileType;
  // Near misses count here: DOOR32.SYS does not end in DOOR.SYS, and the last 12 characters of
  // C:\DORINFO\ABCDE begin at ORINFO, one character too late.
  struct Case {
    const char* path;
    K want;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", K::DropPcboardSys},
      {"C:\\PCB\\USERS.SYS", K::DropUsersSys},
      {"PCBUSERS.SYS", K::DropUsersSys},  // the end decides
      {"C:\\BBS\\NODE1\\DOOR.SYS", K::DropDoorSys},
      {"/SRV/BBS/DOOR.SYS", K::DropDoorSys},
      {"/SRV/BBS/NODE3/DOOR32.SYS", K::DropDoor32},
      {"DOOR32.SYS", K::DropDoor32},
      {"DOOR32.SYS.BAK", K::None},
      {"DOOR3.SYS", K::None},
      {"CALLINFO.BBS", K::DropCallinfo},
      {"C:\\WWIV\\CHAIN.TXT", K::DropChainTxt},
      {"C:\\RA\\DORINFO1.DEF", K::DropDorinfo},
      {"DORINFO.DEF", K::DropDorinfo},
      {"C:\\DORINFO\\A", K::DropDorinfo},  // anywhere in the last 12 characters
      {"C:\\DORINFO\\ABCDE", K::None},  // DORINFO cut off
      {"SFDOORS.DAT", K::DropSfdoors},
      {"C:\\BBS\\USERINFO.DAT", K::DropUserinfo},
      {"DOOR.SYS.BAK", K::None},
      {"CHAIN.TX", K::None},
      {"", K::None},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, DropFileTypeForPath(c.path)) << '"' << c.path << '"';
}

TEST(DropFileKind, TheSiblingDoorSysOfUserinfo) {
  // C:\BBS\USERINFO.DAT has 19 characters, so the first 7 are kept; X is shorter than 12 and
  // nothing of it is kept.
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"C:\\BBS\\USERINFO.DAT", "C:\\BBS\\DOOR.SYS"},
      {"/srv/bbs/node2/USERINFO.DAT", "/srv/bbs/node2/DOOR.SYS"},
      {"USERINFO.DAT", "DOOR.SYS"},
      {"X", "DOOR.SYS"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, SiblingDoorSysPath(c.path)) << c.path;
}

// Every kind gives the node its file names (7 here), or 1 where it names none.
TEST(DropFileKind, NodeNumberFromEveryKind) {
  // The two DORINFO rows share the same bytes, so the digit in the file name alone makes the
  // difference between node 7 and node 1.
  struct Case {
    const char* file;
    std::string bytes;
    int16_t node;
  } cases[] = {
      {"DOOR.SYS", WithLines(Testdata("DOOR.SYS"), {{4, "7"}}), 7},
      {"DOOR32.SYS", WithLines(Testdata("door32_magicka.sys"), {{11, "7"}}), 7},
      {"CALLINFO.BBS", WithLines(Testdata("callinfo.bbs"), {{35, "7"}}), 7},
      {"CALLINFO.BBS", FirstLines(Testdata("callinfo.bbs"), 30), 1},
      {"SFDOORS.DAT", WithLines(Testdata("sfdoors.dat"), {{24, "7"}}), 7},
      {"DORINFO7.DEF", Testdata("dorinfo1.def"), 7},
      {"DORINFO.DEF", Testdata("dorinfo1.def"), 1},
      {"CHAIN.TXT", Testdata("CHAIN.TXT"), 1},
      {"USERINFO.DAT", Testdata("USERINFO.DAT"), 7},  // from the DOOR.SYS beside it
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.Write(c.file, c.bytes);
    // A DOOR.SYS naming node 7 lies beside the other kinds, so a reader that wrongly took it would
    // fail the rows that want 1. The DOOR.SYS row writes its own bytes again, to keep them from
    // being replaced.
    f.Write("DOOR.SYS", c.file == std::string("DOOR.SYS") ? c.bytes
                                                          : WithLines(Testdata("USERINFO_DOOR.SYS"), {{4, "7"}}));
    // The kind is chosen by upper-case names, so the whole path is raised, directory included.
    f.s.DropFilePath = Upper(f.Path(c.file));
    // Run gives true when the program ended, as it does after a trapped reader error; the node
    // would then mean nothing.
    ASSERT_FALSE(f.Run([](Door& d) { RunDropFileReader(d, DropFileTypeForPath(d.session.DropFilePath)); }))
        << c.file;
    EXPECT_EQ(c.node, f.s.NodeNumber) << c.file;
  }
}

}  // namespace
}  // namespace folvane
