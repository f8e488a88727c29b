/*
 * Gives tests a door on a fake platform, working inside a temporary directory. A test either runs
 * start-up itself or has one of the two session helpers fill the fields StartDoor would have set.
 */
#include "framework/testing/door_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "framework/program_end.h"
#include "framework/startup.h"

namespace folvane {

// The working directory belongs to the whole process, so overlapping fixtures must be destroyed in
// reverse order of creation.
DoorFixture::DoorFixture(DateTime start) : FakePlatform(start) {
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

// True means the routine ended the program, false that it returned. Other exceptions reach the
// test, whereas RunProgram sends them to the error trap.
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
  s.LocalMode = kOn1;
  s.LocalDisplay = kYes16;
  s.AnsiDetected = kYes16;
  s.AnsiGraphics = kYes16;
  s.NodeNumber = 1;
  s.TimeAllowed = 60;
  s.CursorRow = 1;
  s.CursorColumn = 1;
  s.DropFileType = DropFileType::DropDoorSys;
  DateTime now = clock.Now();
  s.DoorEntryMinute = static_cast<int16_t>(now.MinuteOfDay());
  // Equal logon and entry minutes make MinutesUsed and DoorMinutes start together at 0.
  s.LogonMinute = s.DoorEntryMinute;
  s.LastActivity = static_cast<float>(now.SecondsSinceMidnight());
  screen.SetView(1, kTextRows);
}

void DoorFixture::UseRemoteSession() {
  UseLocalSession();
  s.BaudText = "2400";
  s.LocalMode = kOff1;
  s.ComPort = 1;
  serial.ComOpen(1, 0, 8, 0, 0, 2);
  serial.SetCarrierNotice(true);
  // Drops the set-up entries, so a test sees just its own.
  serial.Log().clear();
}

}  // namespace folvane
