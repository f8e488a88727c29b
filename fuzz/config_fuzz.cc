// The command line and the configuration file of any bytes over a small
// tree of mixed-case names reached through drive C: and the DOS path rules
// (backslashes, any case, padded names), with a drop file of any bytes under
// every text kind's name. The whole program runs with the sysop typing "q"
// and Enter. It must end without an exception escaping, leave the
// configuration and the magazine byte for byte, and log at most one error
// line of the error log's form.
//
// Inputs that could name a path outside the tree (a "..", a line starting
// with a separator) are skipped: the program may write where they point.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/door.h"
#include "framework/dos_text.h"
#include "framework/startup.h"
#include "fuzz/fuzz_tree.h"
#include "platform/fakes/fake_platform.h"
#include "platform/fakes/host_files.h"
#include "reader/qzread.h"

namespace folvane {
namespace {

constexpr const char* kDropNames[] = {"Bbs/Node1/Door.Sys",     "Bbs/Node1/chain.txt",  "Bbs/Node1/DORINFO1.DEF",
                                      "Bbs/Node1/Callinfo.Bbs", "Bbs/Node1/sfdoors.dat", "Bbs/Node1/UserInfo.Dat"};
constexpr const char* kConfigName = "Door/Folvane.Cfg";
const std::vector<std::string> kMagazine = {"Door/Qz.Idx", "Door/QZ1"};

}  // namespace
}  // namespace folvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  std::vector<std::string_view> parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view commandLine = parts[0];
  const std::string_view config = parts.size() > 1 ? parts[1] : std::string_view();
  const std::string_view dropFile = parts.size() > 2 ? parts[2] : std::string_view();
  if (LeavesTheTree(commandLine) || LeavesTheTree(config)) return 0;

  const std::string& dir = EmptyWorkDir();
  static const bool drives = (DrivesOnlyC(dir), true);
  (void)drives;
  for (const char* sub : {"Bbs", "Bbs/Node1", "Door"}) std::filesystem::create_directory(dir + "/" + sub);
  for (const char* name : kDropNames) WriteHostFile(dir + "/" + name, dropFile);
  WriteHostFile(dir + "/" + kConfigName, config);
  const std::vector<std::string> magazine = {DosLines({"{Index{", "1  One"}), DosLines({"Issue one"})};
  for (size_t i = 0; i < kMagazine.size(); ++i) WriteHostFile(dir + "/" + kMagazine[i], magazine[i]);

  FakePlatform fakes;
  fakes.keyboard.Type("q\r");
  Door door{fakes.platform};
  door.command_line = std::string(commandLine);
  RunDoorProgram(door, QzMain);

  if (ReadHostFile(dir + "/" + kConfigName) != config) FuzzFault("the configuration file changed");
  for (size_t i = 0; i < kMagazine.size(); ++i)
    if (ReadHostFile(dir + "/" + kMagazine[i]) != magazine[i]) FuzzFault("a magazine file changed");
  const std::vector<std::string> errors = DosTextLines(ReadHostFile(dir + "/TESSLY.ERR"));
  if (errors.size() > 1) FuzzFault("more than one error logged");
  if (errors.size() == 1 && errors[0].rfind("Tessaly: ERROR #  ", 0) != 0) FuzzFault("error line: " + errors[0]);
  return 0;
}
