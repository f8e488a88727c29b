// Feeds whole drop files, as the host would leave them, to one reader kind
// (FOLVANE_FUZZ_KIND) and, when the reader accepts them, writes them back.
// The input holds the kind's files one after another, split by kSplit; a
// file with no part is missing. Every end the program may take (the size
// check, ReportError, the silent PCBoard end) is a ProgramEnd caught here;
// anything else escaping is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "framework/door.h"
#include "framework/program_end.h"
#include "framework/testing/door_fixture.h"
#include "platform/fakes/fake_platform.h"
#include "platform/run_time_error.h"

#ifndef FOLVANE_FUZZ_KIND
#error "FOLVANE_FUZZ_KIND names the drop-file kind"
#endif

namespace folvane {
namespace {

constexpr DropFileType kKind = DropFileType::FOLVANE_FUZZ_KIND;
constexpr std::string_view kSplit = "@@FILE@@";

// The files each kind reads, in the order of the input's parts; the first
// is the one DropFilePath names.
std::vector<std::string> FileNames() {
  switch (kKind) {
    case DropFileType::DropDoorSys: return {"DOOR.SYS"};
    case DropFileType::DropPcboardSys: return {"PCBOARD.SYS", "PCBOARD.DAT", "PCBUSERS"};
    case DropFileType::DropUsersSys: return {"USERS.SYS", "PCBOARD.SYS", "PCBOARD.DAT", "PCBUSERS"};
    case DropFileType::DropDorinfo: return {"DORINFO1.DEF"};
    case DropFileType::DropCallinfo: return {"CALLINFO.BBS"};
    case DropFileType::DropSfdoors: return {"SFDOORS.DAT"};
    case DropFileType::DropUserinfo: return {"USERINFO.DAT", "DOOR.SYS"};
    case DropFileType::DropChainTxt: return {"CHAIN.TXT"};
    case DropFileType::DropDoor32: return {"DOOR32.SYS"};
    case DropFileType::None: break;
  }
  return {};
}

std::vector<std::string_view> Parts(std::string_view in) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = in.find(kSplit);
    if (at == std::string_view::npos) break;
    parts.push_back(in.substr(0, at));
    in.remove_prefix(at + kSplit.size());
  }
  parts.push_back(in);
  return parts;
}

// One directory for the process; emptied before every input. The reader
// and the error log find their files here (it is the current directory).
const std::string& WorkDir() {
  static TempDir* dir = [] {
    auto* d = new TempDir();
    if (chdir(d->path().c_str()) != 0) std::abort();
    return d;
  }();
  return dir->path();
}

void EmptyDir(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
}

}  // namespace
}  // namespace folvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace folvane;
  const std::string& dir = WorkDir();
  EmptyDir(dir);
  std::vector<std::string> names = FileNames();
  std::vector<std::string_view> parts = Parts(std::string_view(reinterpret_cast<const char*>(data), size));
  for (size_t i = 0; i < names.size() && i < parts.size(); ++i) WriteHostFile(dir + "/" + names[i], parts[i]);

  FakePlatform fakes;
  Door door{fakes.platform};
  Session& s = door.session;
  s.DropFilePath = dir + "/" + names[0];
  try {
    RunDropFileReader(door, kKind);
  } catch (const ProgramEnd&) {
    return 0;
  }
  // The callers log is named by PCBOARD.DAT: keep the fuzzer's writes here.
  s.CallerLogPath = dir + "/CALLER";
  s.MinutesUsed = 5;
  s.MinutesLeft = 10;
  // A goodbye after a log-off request: every writer of the kind runs.
  s.GoodbyeMode = kOn1;
  s.LogoffRequested = kOn1;
  try {
    WriteDropFile(door);
  } catch (const RunTimeError&) {
  }
  return 0;
}
