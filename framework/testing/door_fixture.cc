#include "framework/testing/door_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "framework/errors_types.h"
#include "framework/startup.h"

namespace folvane {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "folvane-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.code;
  }
  return 0;
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

DoorFixture::DoorFixture(DateTime start) : clock(start) {
  char buf[4096];
  if (getcwd(buf, sizeof buf)) old_cwd_ = buf;
  if (chdir(dir.path().c_str()) != 0) throw std::runtime_error("chdir failed");
}

DoorFixture::~DoorFixture() {
  if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
  }
}

bool DoorFixture::Exists(std::string_view name) const {
  struct stat st;
  return stat(Path(name).c_str(), &st) == 0;
}

bool DoorFixture::Run(const std::function<void(Door&)>& routine) {
  try {
    routine(door);
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

void DoorFixture::RunProgram(std::string_view commandLine, void (*mainRoutine)(Door&)) {
  door.command_line = std::string(commandLine);
  RunDoorProgram(door, mainRoutine);
}

void DoorFixture::UseLocalSession() {
  s.DoorTitle = "Folvane";
  s.DoorVersion = "1.01";
  s.IdleLimit = 300;
  s.BbsName = "Test BBS";
  s.UserName = "JANE DOE";
  s.UserFirstName = "JANE";
  s.BaudText = "LOCAL";
  s.LocalMode = 1;
  s.LocalDisplay = -1;
  s.AnsiDetected = -1;
  s.AnsiGraphics = -1;
  s.NodeNumber = 1;
  s.TimeAllowed = 60;
  s.CursorRow = 1;
  s.CursorColumn = 1;
  s.DropFileType = DropFileType::DropDoorSys;
  DateTime now = clock.Now();
  s.DoorEntryMinute = static_cast<int16_t>(now.MinuteOfDay());
  s.LogonMinute = s.DoorEntryMinute;
  s.LastActivity = static_cast<float>(now.SecondsSinceMidnight());
  screen.SetView(1, 23);
}

void DoorFixture::UseRemoteSession() {
  UseLocalSession();
  s.BaudText = "2400";
  s.LocalMode = 0;
  s.ComPort = 1;
  serial.ComOpen(1, 0, 8, 0, 0, 2);
  serial.SetCarrierNotice(true);
  serial.Log().clear();
}

}  // namespace folvane
