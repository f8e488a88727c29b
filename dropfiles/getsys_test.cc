#include "dropfiles/getsys.h"

#include <gtest/gtest.h>

namespace folvane {
namespace {

TEST(DropFileKind, ChosenByTheEndOfThePath) {
  using K = DropFileType;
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

}  // namespace
}  // namespace folvane
