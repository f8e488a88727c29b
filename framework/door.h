// The door: the session record, the platform it runs on, its pending events
// and the few pieces of framework state that are not session fields.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "framework/dos_text.h"
#include "framework/session.h"
#include "platform/cursor_report.h"
#include "platform/platform.h"

namespace folvane {

struct Door;
using Handler = void (*)(Door&);

// Event kinds: the trapped sysop keys, the 30-second tick, the carrier-lost notice.
enum class EventKind { Carrier, Tick, F3, F4, F5, F7, F8, F9, F10, AltX, AltN, kCount };
inline constexpr int kEventKinds = static_cast<int>(EventKind::kCount);

struct Events {
  std::array<Handler, kEventKinds> handler{};   // installed handlers
  std::array<bool, kEventKinds> enabled{};      // keys: trapped; tick: armed
  std::array<bool, kEventKinds> pending{};
  std::array<bool, kEventKinds> running{};
  double next_tick = 0;  // monotonic time of the next 30-second tick
};

inline constexpr double kTickSeconds = 30.0;

// Why a session ended, for the diagnostic log.
enum class EndReason { kNone, kQuit, kGoodbye, kHangUp, kTimeExpired, kKeyboardTimeout, kSysop, kSignal, kError };

struct Door {
  explicit Door(Platform& p) : platform(p) {}

  Session session;
  Platform& platform;
  Events events;
  // Local keys that were not trapped, waiting for the input engine.
  std::deque<Key> keys;
  // The caller's bytes with the terminal's position reports taken out (one
  // answers the ANSI check, however late it comes), and what it gave back
  // that the input engine has not taken yet.
  CursorReportFilter cursor_reports;
  std::string typed_ahead;
  // The command line after the program name.
  std::string command_line;
  // The configuration file, left open by StartDoor at line 5 for the reader.
  std::unique_ptr<DosTextReader> config;
  // The port arguments of StartDoor, for the idle refresh.
  int port_irq = 0;
  // The port the caller's line is on when the drop file gave none but the
  // environment names one (0: ComPort's).
  int16_t line_port = 0;
  // The caller's security level as the drop file gave it (shown on the status bar).
  int32_t security_at_start = 0;
  // What the failing operation said (a path, the system's reason), shown to the sysop.
  std::string error_detail;
  // StartDoor armed the framework error trap.
  bool error_trap_armed = false;
  // StartDoor read the drop file and armed the sysop keys and the tick: the
  // session's figures are the caller's (the console socket shows them).
  bool session_started = false;
  // The configuration path as the command line gave it (upper-cased).
  std::string config_path;
  // Set by whoever ends the session; ExitDoor fills it from its mode otherwise.
  EndReason end_reason = EndReason::kNone;
  // The host asked the door to end (a termination signal), not a carrier loss.
  bool termination_seen = false;
  // The drop file's time of call when the door could not believe it (the
  // session counts from the door's start instead); DOOR.SYS gets it back.
  std::optional<std::string> logon_time_as_read;
  // The time ran out: the status bar shows 0 minutes left from then on.
  bool time_expired = false;
  // Writes the drop file back; set once the drop file was read whole, so the
  // error path can give the BBS its accounting.
  void (*write_back)(Door&) = nullptr;
  bool drop_file_written = false;
  // The files a caller was shown "File not found!" for, each logged once.
  std::set<std::string> missing_logged;
  bool write_back_failed = false;
};

// The port the caller's line is opened on.
inline int LinePort(const Door& door) { return door.line_port > 0 ? door.line_port : door.session.ComPort; }

}  // namespace folvane
