#include "framework/startup.h"

#include "dropfiles/getsys.h"
#include "framework/chat.h"
#include "framework/checks.h"
#include "framework/diag.h"
#include "framework/errors.h"
#include "framework/events.h"
#include "framework/exit.h"
#include "framework/output.h"
#include "framework/text_forms.h"
#include "platform/big_text.h"

namespace folvane {
namespace {

// The configuration lines the framework reads.
constexpr int kConfigLines = 4;

void ExitOnF8(Door& door) {
  door.end_reason = EndReason::kSysop;
  ExitDoor(door, "Y");
}

// A start-up failure that ends the program without the error trap: its
// reason in the diagnostic log, then the end.
[[noreturn]] void EndAtStartUp(Door& door, const std::string& why) {
  LogNote(door, why);
  door.end_reason = EndReason::kError;
  LogSessionEnd(door);
  EndProgram();
}

void InstallKeyHandlers(Door& door) {
  InstallHandler(door, EventKind::F3, TogglePrinterKey);
  InstallHandler(door, EventKind::F4, TogglePageBellKey);
  InstallHandler(door, EventKind::F5, DosShell);
  InstallHandler(door, EventKind::F7, ToggleCallerAlarmKey);
  InstallHandler(door, EventKind::F8, ExitOnF8);
  InstallHandler(door, EventKind::F9, ToggleDisplay);
  InstallHandler(door, EventKind::F10, SysopChat);
  InstallHandler(door, EventKind::AltX, SysopNextXKey);
  InstallHandler(door, EventKind::AltN, SysopNextNKey);
}

void EnableKeyHandlers(Door& door) {
  for (EventKind k : {EventKind::F3, EventKind::F4, EventKind::F5, EventKind::F7, EventKind::F8, EventKind::F9,
                      EventKind::AltX, EventKind::AltN})
    EnableEvent(door, k, true);
  // No chat while the local display is off.
  EnableEvent(door, EventKind::F10, door.session.LocalDisplay == kYes16);
}

[[noreturn]] void ConfigurationError(Door& door) {
  LocalScreen& screen = door.platform.screen;
  screen.Bell();
  screen.NewLine();
  for (const char* line : {"Configuration error!  You must specify the path to one of the following:",
                           "USER.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
                           "DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT."}) {
    screen.Print(line);
    screen.NewLine();
  }
  door.platform.clock.PauseSeconds(2);
  door.config.reset();
  EndAtStartUp(door, "configuration error: " + door.platform.files.PathAndFile(door.config_path) + ": line 1 (" +
                         door.session.DropFilePath + ") names no drop-file kind");
}

[[noreturn]] void NoConfigurationFile(Door& door) {
  LocalScreen& screen = door.platform.screen;
  screen.SetView(1, kScreenRows);
  screen.SetColor(7, 0);
  screen.Clear();
  screen.Bell();
  BigText(screen, "ERROR!", "", 8, 20, TextAttr(12, 0));
  screen.Locate(20, 20);
  screen.Print("No Configuration file has been specified!");
  WaitOrKey(door.platform, 5);
  EndAtStartUp(door, "no configuration file on the command line");
}

// A time of call the door cannot believe (none at all, a host's 12-hour time
// of the afternoon, one after the time of day) gives way to the door's own start
// for the minutes used and the status bar; DOOR.SYS goes back as it said.
void TrustTimeOfCall(Door& door, const DateTime& start) {
  Session& s = door.session;
  const bool missing = Trim(s.LogonTime).empty();
  if (!missing && TimeOfCallPlausible(s.LogonMinute, s.DoorEntryMinute, s.TimeAllowed)) return;
  const std::string entry = ClockMinutes(start);
  std::string why;
  if (missing) why = "the drop file gives no time of call";
  else if (s.LogonMinute > s.DoorEntryMinute) why = "the drop file's time of call " + s.LogonTime + " is after the time of day (" + entry + ")";
  else
    why = "the drop file's time of call " + s.LogonTime + " is " +
          std::to_string(MinutesSince(s.LogonMinute, s.DoorEntryMinute)) + " minutes ago, more than the " +
          std::to_string(s.TimeAllowed) + " allowed";
  LogNote(door, why + ": minutes used count from " + entry + ", the door's start");
  door.logon_time_as_read = s.LogonTime;
  s.LogonTime = entry;
  s.LogonMinute = s.DoorEntryMinute;
}

}  // namespace

std::string ConfigPathAsTyped(std::string_view commandLine, int16_t& irq) {
  std::string line(commandLine);
  // The IRQ switch is a word of its own: "/", a character, and anything
  // after it without another "/". A "/" inside a word belongs to a path,
  // since Linux paths are full of them; a lone first word is a switch only
  // when short ("/3"), as a path it would name a file in the root.
  size_t pos = 0;
  bool first = true;
  while (pos < line.size()) {
    size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    bool last = line.find_first_not_of(' ', end) == std::string::npos;
    bool slash_word = line[start] == '/' && line.find('/', start + 1) >= end;
    if (slash_word && (first ? last && end - start <= 3 : true)) {
      char c = start + 1 < end ? line[start + 1] : '\0';
      irq = (c >= '0' && c <= '9') ? static_cast<int16_t>(c - '0') : 0;
      line.resize(start);
      break;
    }
    first = false;
    pos = end;
  }
  return Trim(line);
}

std::string ConfigPathFromCommandLine(std::string_view commandLine, int16_t& irq) {
  return Upper(ConfigPathAsTyped(commandLine, irq));
}

std::unique_ptr<DosTextReader> OpenConfiguration(FileSystem& files, std::string_view commandLine,
                                                 const std::string& asTyped) {
  const std::string configPath = Upper(asTyped);
  // Paths are shown and created as they were written, not upper-cased.
  if (size_t at = Upper(commandLine).find(configPath); at != std::string::npos)
    files.NoteSpelling(commandLine.substr(at, configPath.size()));
  return OpenDosText(files, configPath);
}

ConfigLines ReadConfigLines(FileSystem& files, DosTextReader& config) {
  ConfigLines lines;
  const std::string dropFileLine = Trim(config.ReadLine(kConfigLines));
  files.NoteSpelling(dropFileLine);
  lines.drop_file_path = Upper(dropFileLine);
  lines.bbs_name = Trim(config.ReadLine(kConfigLines));
  lines.sysop_first_name = Trim(config.ReadLine(kConfigLines));
  lines.sysop_last_name = Trim(config.ReadLine(kConfigLines));
  return lines;
}

void OpenCallersLine(Door& door) {
  Session& s = door.session;
  SerialPort& port = door.platform.serial;
  door.port_irq = s.ComIrq;
  if (s.DropFileType == DropFileType::DropDoor32) port.SetHostLine(s.CommHandle, s.CommType == 2);
  port.ComOpen(LinePort(door), s.ComIrq, 8, 0, 0, 2);
  port.SetCarrierNotice(true);
}

void StartDoor(Door& door) {
  Session& s = door.session;
  Platform& p = door.platform;

  DosVersionInfo v = p.system.DosVersion();
  if (v.major == 0) v = {1, 0};
  if (v.major < 3) {
    p.screen.Bell();
    p.screen.SetView(1, kScreenRows);
    p.screen.Clear();
    p.screen.NewLine();
    p.screen.Print("This program requires the use of DOS 3.x and above!!");
    p.screen.Bell();
    WaitOrKey(door.platform, 5);
    LogNote(door, "the system's version " + std::to_string(v.major) + "." + std::to_string(v.minor) +
                      " is below 3");
    door.end_reason = EndReason::kError;
    ExitDoor(door, "N");
  }

  s.TimeAdjust = 0;
  InstallKeyHandlers(door);
  s.CrLf = "\r\n";
  s.EscChar = "\x1b";
  s.ClearSeqAnsi = "\x1b[1;37;40m\x1b[2J";
  s.KeyUp = std::string("\0\x48", 2);
  s.KeyDown = std::string("\0\x50", 2);
  s.KeyLeft = std::string("\0\x4b", 2);
  s.KeyRight = std::string("\0\x4d", 2);

  DateTime now = p.clock.Now();
  s.DoorEntryMinute = static_cast<int16_t>(now.MinuteOfDay());
  s.LastActivity = static_cast<float>(now.SecondsSinceMidnight());
  s.LogoffRequested = kOff1;

  door.config_path = ConfigPathAsTyped(door.command_line, s.ComIrq);
  if (door.config_path.empty()) NoConfigurationFile(door);

  door.error_trap_armed = true;
  door.config = OpenConfiguration(p.files, door.command_line, door.config_path);
  ConfigLines lines = ReadConfigLines(p.files, *door.config);
  s.DropFilePath = lines.drop_file_path;
  s.BbsName = lines.bbs_name;
  s.SysopFirstName = lines.sysop_first_name;
  s.SysopLastName = lines.sysop_last_name;
  s.SysopName = s.SysopFirstName + " " + s.SysopLastName;

  DropFileType kind = DropFileTypeForPath(s.DropFilePath);
  if (kind == DropFileType::None) ConfigurationError(door);
  RunDropFileReader(door, kind);
  TrustTimeOfCall(door, now);
  // These two carry no node number a host can set per node (WWIV writes
  // DORINFO1.DEF on every node): the node of the host's wrapper is theirs.
  if (kind == DropFileType::DropChainTxt || kind == DropFileType::DropDorinfo) {
    if (int node = p.system.WrapperNode(); node > 0) s.NodeNumber = static_cast<int16_t>(node);
  }
  // A write-back killed before its rename may have left a copy, password included.
  p.files.RemoveStaleTemporaries(s.DropFilePath);
  door.write_back = WriteBackAtEnd;  // read whole: every ending gives it back

  door.security_at_start = s.SecurityLevel;
  bool door32Local = s.DropFileType == DropFileType::DropDoor32 && s.CommType == 0;
  s.LocalMode = s.BaudText == "LOCAL" || door32Local ? kOn1 : kOff1;
  // A line the environment names (a host's wrapper always names one) is the
  // caller's, whatever the drop file says of a local call.
  if (s.LocalMode == kOn1) {
    if (int named = p.serial.NamedPort(s.ComPort); named > 0) {
      s.LocalMode = kOff1;
      door.line_port = static_cast<int16_t>(named);
      if (std::string speed = SpeedOfLocalCall(s); !speed.empty()) s.BaudText = speed;
    }
  }
  PumpKeys(door);  // keys pressed before the trap is armed stay ordinary keys
  EnableKeyHandlers(door);
  InstallHandler(door, EventKind::Tick, TimeCheck);
  StartTicks(door);
  door.session_started = true;
  // Carrier loss, and in every session a hang-up or termination signal from the host.
  InstallHandler(door, EventKind::Carrier, CarrierLost);

  if (s.LocalMode == kOn1) {
    LogSessionStart(door);
    ClearScreen(door);
    return;
  }
  OpenCallersLine(door);
  LogSessionStart(door);
  ClearScreen(door);
}

void RunDoorProgram(Door& door, void (*mainRoutine)(Door&)) {
  auto trap = [&door](const RunTimeError& e) {
    if (door.error_trap_armed) {
      try {
        ErrorTrap(door, e);
      } catch (const RunTimeError& again) {  // a handler failed inside the trap's wait
        ReportError(door, again);
      }
    }
    ReportError(door, e);
  };
  try {
    try {
      mainRoutine(door);
    } catch (const RunTimeError& e) {
      trap(e);
    } catch (const std::bad_alloc&) {
      trap(RunTimeError{kErrOutOfMemory, 0, "out of memory"});
    } catch (const std::exception& e) {
      trap(RunTimeError{kErrIllegalFunctionCall, 0, e.what()});
    }
  } catch (const ProgramEnd&) {
  }
}

}  // namespace folvane
