#include "platform/console/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/linux/terminal_write.h"

namespace folvane {
namespace {

constexpr std::string_view kClearConsole = "\x1b[H\x1b[2J";

// Ignores SIGINT and SIGQUIT in the door while the shell runs (its Ctrl-C is
// its own), and gives the old actions back.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }

 private:
  struct sigaction old_int_ {}, old_quit_ {};
};

// In the child: default signals, an empty mask, the terminal as 0, 1 and 2,
// then the shell. Reports errno through `report` when exec fails.
[[noreturn]] void ExecShell(const std::string& shell, int terminal_fd, int report) {
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGCHLD, SIGWINCH, SIGTTOU, SIGTTIN, SIGTSTP})
    signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  dup2(terminal_fd, STDIN_FILENO);
  dup2(terminal_fd, STDOUT_FILENO);
  dup2(terminal_fd, STDERR_FILENO);
  if (terminal_fd > STDERR_FILENO) close(terminal_fd);
  std::string argv0 = shell;
  char* argv[] = {argv0.data(), nullptr};
  execvp(shell.c_str(), argv);
  int err = errno;
  ssize_t ignored = write(report, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// Forks the shell; `child_setup` runs in the child before the exec and gives
// the descriptor that becomes the shell's terminal. Returns the child's pid
// once it has exec'd, or -1 (the child reaped) when it could not start.
template <typename Setup>
pid_t StartShell(const std::string& shell, Setup child_setup) {
  int report[2];  // the child tells through it why exec failed; exec closes it
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    ExecShell(shell, child_setup(), report[1]);
  }
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return -1;
  }
  int err = 0;
  ssize_t n;
  do n = read(report[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n != 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

void WaitFor(pid_t pid) {
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The shell on the door's own controlling terminal: it inherits it, and an
// interactive shell moves the terminal to its own process group; take it back.
bool RunOnTheDoorsTerminal(const ShellConsole& console, const std::string& shell) {
  pid_t pid = StartShell(shell, [&] { return console.in_fd; });
  if (pid < 0) return false;
  WaitFor(pid);
  if (tcgetpgrp(console.in_fd) != getpgrp()) {
    struct sigaction ignore {}, old_ttou {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &old_ttou);
    tcsetpgrp(console.in_fd, getpgrp());
    sigaction(SIGTTOU, &old_ttou, nullptr);
  }
  return true;
}

// A pseudo-terminal for the shell: the master for the relay, the slave's
// name for the child, which makes it its controlling terminal.
struct OwnTerminal {
  int master = -1;
  int slave = -1;  // held open by the door so the master never hangs up early
  std::string slave_name;
  std::string error;
  bool Open(int console_fd) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return Fail("posix_openpt");
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return Fail("ptsname");
    slave_name = name;
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return Fail(name);
    termios t{};
    if (tcgetattr(console_fd, &t) == 0) tcsetattr(slave, TCSANOW, &t);  // the console's cooked modes
    CopySize(console_fd);
    return true;
  }
  void CopySize(int console_fd) const {
    winsize ws{};
    if (ioctl(console_fd, TIOCGWINSZ, &ws) == 0) ioctl(master, TIOCSWINSZ, &ws);
  }
  bool Fail(const std::string& what) {
    error = what + ": " + std::strerror(errno);
    return false;
  }
  ~OwnTerminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

// The console raw for the relay (its Ctrl-C is a byte for the shell's
// terminal, not a signal for the console's owner); its modes back at the end.
class RawConsole {
 public:
  explicit RawConsole(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ok_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawConsole() {
    if (ok_) tcsetattr(fd_, TCSANOW, &saved_);
  }

 private:
  int fd_;
  termios saved_{};
  bool ok_ = false;
};

// Copies bytes between the console and the shell's terminal until the shell
// ends; a resized console resizes the shell's terminal.
void Relay(const ShellConsole& console, const OwnTerminal& term, pid_t pid, int sigfd) {
  bool console_open = true;
  char buf[4096];
  for (;;) {
    pollfd p[3] = {{sigfd, POLLIN, 0}, {term.master, POLLIN, 0}, {console_open ? console.in_fd : -1, POLLIN, 0}};
    if (poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents & POLLIN) {
      signalfd_siginfo info;
      while (read(sigfd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGWINCH) term.CopySize(console.in_fd);
      }
      int status;
      pid_t r;
      do r = waitpid(pid, &status, WNOHANG);
      while (r < 0 && errno == EINTR);
      if (r == pid) break;
    }
    if (p[1].revents & POLLIN) {
      ssize_t n = read(term.master, buf, sizeof buf);
      if (n > 0) WriteToTerminal(console.out_fd, std::string_view(buf, static_cast<size_t>(n)));
    }
    if (p[2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      ssize_t n = read(console.in_fd, buf, sizeof buf);
      if (n > 0) {
        WriteToTerminal(term.master, std::string_view(buf, static_cast<size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        console_open = false;  // the console is gone: the shell is hung up
        kill(pid, SIGHUP);
      }
    }
  }
  // What the shell wrote last.
  int flags = fcntl(term.master, F_GETFL);
  fcntl(term.master, F_SETFL, flags | O_NONBLOCK);
  for (ssize_t n; (n = read(term.master, buf, sizeof buf)) > 0;)
    WriteToTerminal(console.out_fd, std::string_view(buf, static_cast<size_t>(n)));
}

bool RunOnItsOwnTerminal(const ShellConsole& console, const std::string& shell, OwnTerminal& term) {
  sigset_t relay_signals, old_mask;
  sigemptyset(&relay_signals);
  sigaddset(&relay_signals, SIGCHLD);
  sigaddset(&relay_signals, SIGWINCH);
  sigprocmask(SIG_BLOCK, &relay_signals, &old_mask);  // before the fork: no exit goes unseen
  int sigfd = signalfd(-1, &relay_signals, SFD_CLOEXEC | SFD_NONBLOCK);
  bool started = false;
  if (sigfd >= 0) {
    const std::string& name = term.slave_name;
    pid_t pid = StartShell(shell, [&name] {
      setsid();
      int fd = open(name.c_str(), O_RDWR);  // a session leader's first terminal becomes its own
      if (fd >= 0) ioctl(fd, TIOCSCTTY, 0);
      return fd;
    });
    if (pid > 0) {
      started = true;
      RawConsole raw(console.in_fd);
      Relay(console, term, pid, sigfd);
    }
    close(sigfd);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return started;
}

}  // namespace

std::string SysopShellPath() {
  const char* env_shell = std::getenv("SHELL");
  return env_shell && *env_shell ? env_shell : "/bin/sh";
}

bool ConsoleNeedsOwnTerminal(int fd) {
  pid_t sid = tcgetsid(fd);
  return sid < 0 || sid != getsid(0);
}

bool RunSysopShell(const ShellConsole& console, const std::string& shell) {
  WriteToTerminal(console.out_fd, kClearConsole);  // the shell starts on a clear screen
  IgnoreInterrupts ignore;
  if (!ConsoleNeedsOwnTerminal(console.in_fd)) return RunOnTheDoorsTerminal(console, shell);
  OwnTerminal term;
  if (term.Open(console.in_fd)) return RunOnItsOwnTerminal(console, shell, term);
  WriteToTerminal(console.out_fd, "The shell has no job control here (no terminal of its own: " + term.error + ").\r\n");
  return RunOnTheDoorsTerminal(console, shell);
}

}  // namespace folvane
