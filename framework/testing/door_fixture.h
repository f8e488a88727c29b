// A whole door over fake platform parts for in-process tests: virtual clock,
// scripted keyboard and caller's line, the real screen model and the real
// file system on a temporary directory (which is also the current directory
// while the fixture lives, so TESSLY.ERR lands there).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/door.h"
#include "platform/fakes/fake_platform.h"
#include "platform/fakes/host_files.h"
#include "platform/fakes/screen_search.h"

namespace folvane {

class DoorFixture : public FakePlatform {
 public:
  explicit DoorFixture(DateTime start = DateTime{2026, 12, 22, 10, 0, 0});
  ~DoorFixture();

  // Files in the temporary directory (host names).
  std::string Path(std::string_view name) const { return dir / name; }
  void Write(std::string_view name, std::string_view bytes) const { WriteHostFile(Path(name), bytes); }
  std::string Read(std::string_view name) const { return ReadHostFile(Path(name)); }
  bool Exists(std::string_view name) const;

  // Runs routine to its end; true when it ended the program (ProgramEnd).
  bool Run(const std::function<void(Door&)>& routine);
  // Runs the whole program with this command line; run-time errors go
  // through the same traps as in the real program.
  void RunProgram(std::string_view commandLine, void (*mainRoutine)(Door&));

  // A session as the framework holds it after start-up, without a drop file:
  // local, display on, ANSI, colour; or remote over the fake line (port open,
  // notice on).
  void UseLocalSession();
  void UseRemoteSession();

  TempDir dir;
  Door door{platform};
  Session& s = door.session;

 private:
  std::string old_cwd_;
};

}  // namespace folvane
