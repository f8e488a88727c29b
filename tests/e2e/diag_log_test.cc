// The built program's diagnostic log in the file TESSALY_LOG names.
#include <gtest/gtest.h>

#include "framework/dos_text.h"
#include "framework/testing/door_fixture.h"
#include "tests/e2e/e2e_util.h"

namespace folvane::e2e {
namespace {

TEST(DiagLogProgram, AFailureAndItsEndGoToTheNamedFile) {
  TempDir dir;
  std::string log = dir / "folvane.log";
  // TESSALY_DRIVE_C makes C: the temporary directory, which has no NOPE subdirectory, so the
  // configuration path fails with error 76.
  Result r = RunProgram({Binary(), "C:\\NOPE\\FOLVANE.CFG"}, dir.path(),
                        {"TESSALY_DRIVE_C=" + dir.path(), "TESSALY_LOG=" + log}, 30);
  // A failed start still exits 0, so only the logs tell the failure.
  EXPECT_EQ(0, r.exit_code);
  std::string text = ReadHostFile(log);
  EXPECT_NE(std::string::npos, text.find("]: node 0: error 76 Path not found: ")) << text;
  EXPECT_NE(std::string::npos, text.find("]: node 0: session end: error\n")) << text;
  // Zero means the entry opens the file; a missing entry would give npos.
  EXPECT_EQ(0u, ReadHostFile(dir / "TESSLY.ERR").find("Tessaly: ERROR #  76  in Line 0  ON ")) << "unchanged";
  EXPECT_EQ(std::string::npos, r.output.find("node 0")) << "nothing on standard output";
}

}  // namespace
}  // namespace folvane::e2e
