// A whole door over fake platform parts for in-process tests: virtual clock,
// scripted keyboard and caller's line, the real screen model and the real
// file system on a temporary directory (which is also the current directory
// while the fixture lives, so TESSLY.ERR lands there).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/door.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_keyboard.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/fake_system.h"
#include "platform/linux/posix_file_system.h"

namespace folvane {

// A temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

std::string ReadHostFile(const std::string& path);
// The error code a call throws as a RunTimeError, or 0 when it throws none.
int CodeOf(const std::function<void()>& f);
void WriteHostFile(const std::string& path, std::string_view bytes);

class DoorFixture {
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
  FakeClock clock;
  LocalScreen screen;
  FakeKeyboard keyboard{clock};
  FakeSerialPort serial{clock};
  PosixFileSystem files;
  FakeSystem system{screen};
  Platform platform{clock, screen, keyboard, serial, files, system};
  Door door{platform};
  Session& s = door.session;

 private:
  std::string old_cwd_;
};

}  // namespace folvane
