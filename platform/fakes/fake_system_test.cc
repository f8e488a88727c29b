/*
 * Checks that the fake reports the version and shell result a test sets, and that console output
 * is both kept raw and drawn.
 */
#include "platform/fakes/fake_system.h"

#include <gtest/gtest.h>

namespace folvane {
namespace {

TEST(FakeSystem, RecordsShellsAndInterpretsConsoleOutput) {
  LocalScreen screen;
  FakeSystem sys(screen);
  EXPECT_EQ(7, sys.DosVersion().major);
  sys.version = {2, 11};
  EXPECT_EQ(2, sys.DosVersion().major);
  EXPECT_TRUE(sys.RunShell());
  sys.shell_works = false;
  EXPECT_FALSE(sys.RunShell());
  EXPECT_EQ(2, sys.shells);
  sys.DosConsoleWrite("\x1b[5;1H\x1b[44mX");
  EXPECT_EQ("\x1b[5;1H\x1b[44mX", sys.console_text);
  EXPECT_EQ('X', screen.Char(5, 1));
  // Blue background gives 0x10 and the default grey text 7.
  EXPECT_EQ(0x17, screen.Attr(5, 1));
}

}  // namespace
}  // namespace folvane
