#include "platform/console/console_host.h"

#include "platform/console/attach_protocol.h"
#include "platform/console/shell.h"
#include "platform/hot_path.h"
#include "platform/linux/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace folvane {
namespace {

// TESSALY_COMn names standard input/output as the caller's line.
bool LineIsStdio(const std::function<const char*(const char*)>& getenv) {
  for (const char* name : {"TESSALY_COM1", "TESSALY_COM2", "TESSALY_COM3", "TESSALY_COM4"}) {
    const char* v = getenv(name);
    if (!v) continue;
    std::string_view s = v;
    if (s == "stdio" || s == "fd:0" || s == "fd:1") return true;
  }
  return false;
}

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace

ConsoleChoice ChooseConsole(const std::function<const char*(const char*)>& getenv, bool stdio_is_tty) {
  if (LineIsStdio(getenv)) {
    const char* named = getenv("TESSALY_CONSOLE");
    if (named && *named) return {ConsoleChoice::kNamed, named};
    return {};
  }
  // A door a host's wrapper started: its terminal is the host's (wwivd's,
  // shared by every node), never the sysop's console.
  if (getenv("TESSALY_NODE")) return {};
  if (stdio_is_tty) return {ConsoleChoice::kStdio, {}};
  return {};
}

FOLVANE_HOT std::optional<Key> ConsoleKeyboard::NextKey() {
  if (!keys_) return std::nullopt;
  if (on_look) on_look();
  std::optional<Key> key = keys_->NextKey();
  if (!attached_ || !on_detach) return key;
  // The terminal is gone or wants itself back: the session goes on headless.
  if (key == CharKey(kDetachKey)) {
    on_detach("detached");
    return std::nullopt;
  }
  if (!key && keys_->AtEnd()) {
    on_detach("the terminal hung up");
    return std::nullopt;
  }
  return key;
}

void ConsoleKeyboard::Set(std::unique_ptr<LinuxKeyboard> keys, bool attached) {
  keys_ = std::move(keys);
  attached_ = keys_ && attached;
}

ConsoleHost::ConsoleHost(LinuxClock& clock, const LocalScreen& screen, LinuxSystem& system)
    : clock_(clock), screen_(screen), system_(system) {
  ConsoleChoice choice = ChooseConsole(std::getenv, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO));
  if (choice.kind == ConsoleChoice::kStdio) {
    // Brought up at the first wait, once it is known whether the drop file
    // made standard I/O the caller's line.
    stdio_pending_ = true;
  } else if (choice.kind == ConsoleChoice::kNamed) {
    int fd;
    do fd = open(choice.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 && isatty(fd)) BringUpConsole(fd, fd, true, nullptr);
    else if (fd >= 0) close(fd);
  }
  own_console_ = HasConsole() || stdio_pending_;
  keyboard_.on_detach = [this](const std::string& why) { DetachConsole(why); };
  keyboard_.on_look = [this] { FrameBetweenWaits(); };
  // The console socket is served before every wait; it is made once the session has started.
  serve_hook_ = clock_.AddBeforeWait([this] { ServeConsoleSocket(); });
}

ConsoleHost::~ConsoleHost() {
  Shutdown();
  clock_.RemoveBeforeWait(serve_hook_);
}

bool ConsoleHost::BringUpConsole(int in_fd, int out_fd, bool own_fd, const char* term) {
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  own_fd_ = own_fd;
  if (own_fd) {
    in_file_ = fdopen(fcntl(in_fd, F_DUPFD_CLOEXEC, 3), "r");
    out_file_ = fdopen(fcntl(out_fd, F_DUPFD_CLOEXEC, 3), "w");
    if (!in_file_ || !out_file_) {
      if (in_file_) fclose(in_file_);
      if (out_file_) fclose(out_file_);
      in_file_ = out_file_ = nullptr;
    }
  } else {
    in_file_ = stdin;
    out_file_ = stdout;
  }
  if (in_file_ && out_file_) {
    InstallConsoleSignals();
    const LocalScreen& shown = view_ ? view_->View() : screen_;
    mirror_ = std::make_unique<CursesConsole>(shown, in_file_, out_file_, term);
    if (!mirror_->Problem().empty()) SayTerminalProblem(mirror_->Problem(), mirror_->Ok());
    if (!mirror_->Ok()) mirror_.reset();  // not even the fallback: keys still work
  }
  auto keys = std::make_unique<LinuxKeyboard>(in_fd_, &clock_);
  keys->MakeRaw();
  keyboard_.Set(std::move(keys), view_ != nullptr);
  // The mirror draws before every wait, at most a frame every 1/30 s; the
  // wait wakes for a frame held back, so the last one always shows.
  clock_.SetBeforeWait([this] { return PresentFrame(); });
  system_.SetShell([this] { return RunShell(); });
  return mirror_ != nullptr;
}

void ConsoleHost::SayTerminalProblem(const std::string& problem, bool drawn) {
  if (problem_said_) return;
  problem_said_ = true;
  std::string line = problem + (drawn ? std::string("; the console is drawn with plain ANSI sequences (") +
                                            kFallbackTerminal + ")"
                                      : "; the console is not drawn (no description of " +
                                            std::string(kFallbackTerminal) + " either); keys still work");
  // An attached terminal is another user's command: the log tells the sysop.
  if (!view_) std::fprintf(stderr, "folvane: %s\n", line.c_str());
  std::optional<AttachServer::NodeInfo> info = session_info_ ? session_info_() : std::nullopt;
  system_.DiagLog("node " + std::to_string(info ? info->node : 0) + ": console: " + line);
}

void ConsoleHost::TakeDownConsole(bool leave_screen) {
  if (in_fd_ < 0) return;
  clock_.SetBeforeWait(nullptr);
  system_.SetShell(nullptr);
  // The keyboard's modes first, then ncurses gives back the ones it found.
  if (keyboard_.Keys()) keyboard_.Keys()->RestoreModes();
  if (mirror_) mirror_->End(leave_screen);
  mirror_.reset();
  RemoveConsoleSignals();
  // The keyboard stops watching before its descriptor goes.
  keyboard_.Set(nullptr, false);
  if (own_fd_) {
    if (in_file_) fclose(in_file_);
    if (out_file_) fclose(out_file_);
    close(in_fd_);
  }
  in_file_ = out_file_ = nullptr;
  in_fd_ = out_fd_ = -1;
  own_fd_ = false;
  view_.reset();
  attached_ = false;
}

void ConsoleHost::SetSessionInfo(std::function<std::optional<AttachServer::NodeInfo>()> info) {
  session_info_ = std::move(info);
}

void ConsoleHost::SetLineQuery(std::function<std::pair<int, int>()> line_fds) { line_fds_ = std::move(line_fds); }

bool ConsoleHost::LineOnStdio() {
  if (!line_fds_) return false;
  const std::pair<int, int> fds = line_fds_();
  if (fds.first < 0) {
    looked_fds_ = {-2, -2};  // closed: the line opened next is looked at afresh
    return false;
  }
  if (fds != looked_fds_) {
    looked_fds_ = fds;
    looked_on_stdio_ = LineOnStdioAsked(fds.first, fds.second);
  }
  return looked_on_stdio_;
}

bool ConsoleHost::LineOnStdioAsked(int in, int out) const {
  for (int fd : {in, out})
    if (fd == STDIN_FILENO || fd == STDOUT_FILENO || SameTerminal(fd, STDIN_FILENO) || SameTerminal(fd, STDOUT_FILENO))
      return true;
  return false;
}

FOLVANE_HOT void ConsoleHost::SettleStdioConsole() {
  if (stdio_pending_) {
    stdio_pending_ = false;
    own_console_ = false;
    if (!LineOnStdio()) {
      BringUpConsole(STDIN_FILENO, STDOUT_FILENO, false, nullptr);
      own_console_ = stdio_console_ = HasConsole();
    }
  } else if (stdio_console_ && LineOnStdio()) {
    // Up for a wait before the line opened (an error screen, a size check)
    // and the line turned out to be this terminal: it is the caller's.
    TakeDownConsole(false);
    own_console_ = stdio_console_ = false;
  }
}

FOLVANE_HOT void ConsoleHost::ServeConsoleSocket() {
  if (shut_down_) return;
  if (stalled_) {
    stalled_ = false;
    LetGoOfStalledConsole();
  }
  SettleStdioConsole();
  if (!attach_ && !attach_tried_ && session_info_) {
    std::optional<AttachServer::NodeInfo> info = session_info_();
    if (!info) return;
    attach_tried_ = true;
    AttachServer::Hooks hooks;
    // Past the session's end the node is still this one.
    hooks.info = [this, node = info->node] { return session_info_().value_or(AttachServer::NodeInfo{node, 0, {}}); };
    hooks.attach = [this](int fd, const std::string& term) { return AttachConsole(fd, term); };
    hooks.detach = [this] { TakeDownConsole(false); };
    // Each line names its node, as the session's own lines do.
    hooks.log = [this, node = info->node](const std::string& line) {
      system_.DiagLog("node " + std::to_string(node) + ": " + line);
    };
    if (info->node < 1) {
      hooks.log("console socket: the session has no node number; no console can attach");
      return;
    }
    attach_ = std::make_unique<AttachServer>(clock_, std::move(hooks));
    if (!attach_->Listen(AttachDirChoices(std::getenv, geteuid()), info->node)) attach_.reset();
  }
  if (attach_) attach_->ServeReady();
}

std::string ConsoleHost::AttachConsole(int fd, const std::string& term) {
  std::string refused;
  if (own_console_) refused = "this node has a console of its own";
  else if (HasConsole()) refused = "this node has a console attached already";
  else if (!isatty(fd)) refused = "what was passed is not a terminal";
  if (!refused.empty()) {
    close(fd);
    return refused;
  }
  view_ = std::make_unique<AttachedView>(screen_, bar_word_);
  if (!BringUpConsole(fd, fd, true, term.c_str())) {
    TakeDownConsole(false);
    return "the console cannot be drawn on a terminal of type " + term;
  }
  attached_ = true;
  return {};
}

void ConsoleHost::DetachConsole(const std::string& why) {
  TakeDownConsole(false);
  if (attach_) attach_->EndAttached(why);
}

void ConsoleHost::Present() {
  if (!mirror_ || shut_down_) return;
  if (view_) {
    view_->Update();
    viewed_version_ = screen_.Version();
  }
  mirror_->Present();
}

FOLVANE_HOT double ConsoleHost::PresentFrame() {
  if (TakeStopRequest()) StopWithTheConsole();
  if (!mirror_ || shut_down_) return std::numeric_limits<double>::infinity();
  const double now = clock_.Monotonic();
  if (stalled_) return now;
  if (view_ && !mirror_->Pending()) {
    // An attached terminal shows a copy of the screen, taken only for a frame that is due.
    if (now < mirror_->NextFrameTime()) {
      return screen_.Version() != viewed_version_ ? mirror_->NextFrameTime()
                                                  : std::numeric_limits<double>::infinity();
    }
    view_->Update();
    viewed_version_ = screen_.Version();
  }
  const double again = mirror_->PresentFrame(now);
  if (!mirror_->Stalled()) return again;
  // Let go by the console socket's hook, which runs next, not inside this one.
  stalled_ = true;
  return now;
}

void ConsoleHost::LetGoOfStalledConsole() {
  const std::string why = "the terminal took no output for " +
                          std::to_string(static_cast<int>(ConsoleOutput::kStallSeconds)) + " seconds";
  if (attached_) {
    DetachConsole(why);  // said in the log by the console socket
    return;
  }
  system_.DiagLog("console dropped: " + why + "; the session goes on without it");
  TakeDownConsole(false);
  own_console_ = false;  // another terminal may attach now
}

FOLVANE_HOT void ConsoleHost::FrameBetweenWaits() {
  if (!mirror_ || clock_.SurelyBefore(next_look_)) return;
  // A frame drawn, or none needed: the next may be due a frame's time from now.
  const double due = PresentFrame();
  next_look_ = std::isinf(due) ? clock_.Monotonic() + CursesConsole::kFrameSeconds : due;
}

void ConsoleHost::Shutdown() {
  if (shut_down_) return;
  // An attached terminal is given back as it was; a console of its own keeps the last frame.
  bool attached = attached_;
  TakeDownConsole(/*leave_screen=*/!attached);
  shut_down_ = true;
  // The socket goes with the session.
  attach_.reset();
}

void ConsoleHost::StopWithTheConsole() {
  // The terminal goes back as the shell had it while the program is stopped,
  // and is taken up again (redrawn) when it is continued.
  Present();
  if (keyboard_.Keys()) keyboard_.Keys()->RestoreModes();
  if (mirror_) mirror_->Suspend();
  StopAsAsked();
  if (mirror_) mirror_->Resume();
  if (keyboard_.Keys()) keyboard_.Keys()->MakeRaw();
}

bool ConsoleHost::RunShell() {
  if (in_fd_ < 0 || shut_down_) return false;
  Present();  // the cleared screen before the console steps aside
  // The keyboard's modes first, then ncurses gives back the ones it found,
  // so the shell gets the terminal as it was before the door.
  if (keyboard_.Keys()) keyboard_.Keys()->RestoreModes();
  if (mirror_) mirror_->Suspend();
  bool started = RunSysopShell({in_fd_, out_fd_}, SysopShellPath());
  if (mirror_) mirror_->Resume();
  if (keyboard_.Keys()) keyboard_.Keys()->MakeRaw();
  return started;
}

}  // namespace folvane
