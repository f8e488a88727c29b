// The sysop's console on Linux: stdin/stdout when both are terminals and not
// the caller's line, the terminal named by TESSALY_CONSOLE when the line is
// standard I/O, or none (headless: the screen model is kept, nothing is
// drawn, no keys). A headless door lends its console to a terminal that
// attaches through the node's console socket (folvane --attach), for as long
// as it stays. The host brings the console up and takes it down, draws the
// mirror a frame at a time, runs the sysop's shell on it, and stops and
// continues with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/console/attach_server.h"
#include "platform/console/attach_view.h"
#include "platform/console/curses_console.h"
#include "platform/console/linux_keyboard.h"
#include "platform/keyboard.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_system.h"
#include "platform/local_screen.h"

namespace folvane {

// The keyboard the framework holds: the console's keys while there is a
// console, none otherwise. On an attached console Ctrl-] and the terminal
// hanging up end the attachment (through on_detach) instead of reaching the door.
class ConsoleKeyboard : public Keyboard {
 public:
  std::optional<Key> NextKey() override;
  // The console's keys (null: none); attached: the console came through the socket.
  void Set(std::unique_ptr<LinuxKeyboard> keys, bool attached);
  LinuxKeyboard* Keys() const { return keys_.get(); }
  std::function<void(const std::string& why)> on_detach;
  // Runs each time the door looks for a key while there is a console: the
  // door looks between its waits too, where a frame may be due.
  std::function<void()> on_look;

 private:
  std::unique_ptr<LinuxKeyboard> keys_;
  bool attached_ = false;
};

// Where the sysop's console is, by the environment and what stdin/stdout are.
struct ConsoleChoice {
  enum Kind { kNone, kStdio, kNamed } kind = kNone;
  std::string path;  // the terminal for kNamed
};
// getenv is the environment to consult; stdio_is_tty: stdin and stdout are terminals.
ConsoleChoice ChooseConsole(const std::function<const char*(const char*)>& getenv, bool stdio_is_tty);

class ConsoleHost {
 public:
  // Brings up the console the environment chooses, if any. The screen is
  // mirrored, the system's shell runs on the console, the clock's waits draw.
  ConsoleHost(LinuxClock& clock, const LocalScreen& screen, LinuxSystem& system);
  ~ConsoleHost();
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  Keyboard& Keys() { return keyboard_; }
  // Gives the terminal back and closes the console socket (idempotent).
  void Shutdown();
  // A console is drawn and read (false when headless).
  bool HasConsole() const { return in_fd_ >= 0; }
  // The console is a terminal attached through the console socket.
  bool Attached() const { return attached_; }
  // Draws the mirror now (it is drawn before every wait anyway, a frame at a time).
  void Present();
  // What the console socket tells of the session, nullopt until it has
  // started; the node's socket is made on the first wait after that.
  void SetSessionInfo(std::function<std::optional<AttachServer::NodeInfo>()> info);
  // The caller's line's descriptors (-1 while closed): standard I/O that is
  // the line is never the console.
  void SetLineQuery(std::function<std::pair<int, int>()> line_fds);
  // The status bar's word an attached console shows its detach key's in place of.
  void SetBarWord(BarWord word) { bar_word_ = std::move(word); }

 private:
  // The caller's line is standard input or output, or their terminal.
  bool LineOnStdio();
  bool LineOnStdioAsked(int in, int out) const;
  // Brings the console up on standard I/O at the first wait unless the line
  // is there, and takes it down should the line turn out to be there later.
  void SettleStdioConsole();
  // The before-wait hook: a frame when one is due; returns when a held-back one is.
  double PresentFrame();
  // The same as the door looks for a key: a door that never waits (the
  // caller's keys typed ahead) is still drawn at the frame rate. A look
  // costs a read of the coarse clock until a frame may be due.
  void FrameBetweenWaits();
  bool RunShell();
  // A SIGTSTP with a console: the terminal handed back, stopped, taken up again.
  void StopWithTheConsole();
  // The console on a terminal: the mirror (term: its type, null for $TERM)
  // and the raw keys. False when ncurses cannot draw on it (the keys still work).
  bool BringUpConsole(int in_fd, int out_fd, bool own_fd, const char* term);
  // Gives the console's terminal back and closes what was opened for it.
  void TakeDownConsole(bool leave_screen);
  // Console socket hooks: a terminal lent by `folvane --attach`, and its going.
  std::string AttachConsole(int fd, const std::string& term);
  void DetachConsole(const std::string& why);
  void ServeConsoleSocket();
  // The console's terminal takes no output: an attached one is detached, the
  // door's own dropped; the session goes on headless either way.
  void LetGoOfStalledConsole();
  bool stalled_ = false;  // found so by a frame, let go before the next wait

  LinuxClock& clock_;
  const LocalScreen& screen_;
  LinuxSystem& system_;
  ConsoleKeyboard keyboard_;

  int in_fd_ = -1, out_fd_ = -1;  // the console's descriptors
  bool own_fd_ = false;            // opened from TESSALY_CONSOLE
  FILE* in_file_ = nullptr;
  FILE* out_file_ = nullptr;
  std::unique_ptr<CursesConsole> mirror_;
  uint64_t viewed_version_ = ~uint64_t{0};  // the screen's version an attached view was copied at
  bool shut_down_ = false;
  double next_look_ = 0;  // when FrameBetweenWaits looks again

  bool own_console_ = false;  // started with a console: attaching is refused
  bool stdio_pending_ = false;  // standard I/O is to be the console unless it is the line
  bool stdio_console_ = false;  // the console is up on standard I/O
  std::function<std::pair<int, int>()> line_fds_;
  // The line's descriptors LineOnStdio last looked at, and what it found:
  // an open line keeps its terminal, so a wait asks the system again only
  // when the line has been opened anew.
  std::pair<int, int> looked_fds_{-2, -2};
  bool looked_on_stdio_ = false;
  bool attached_ = false;
  std::unique_ptr<AttachedView> view_;
  BarWord bar_word_;
  std::function<std::optional<AttachServer::NodeInfo>()> session_info_;
  // Says once, on stderr (for a console of its own) and in the log, that the
  // terminal's type could not draw and what was done instead.
  void SayTerminalProblem(const std::string& problem, bool drawn);
  bool problem_said_ = false;
  std::unique_ptr<AttachServer> attach_;
  bool attach_tried_ = false;
  int serve_hook_ = 0;
};

}  // namespace folvane
