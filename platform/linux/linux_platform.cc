#include "platform/linux/linux_platform.h"

#include "platform/linux/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

ConsoleChoice ChooseConsole(const std::function<const char*(const char*)>& getenv, bool stdio_is_tty) {
  if (LineIsStdio(getenv)) {
    const char* named = getenv("TESSALY_CONSOLE");
    if (named && *named) return {ConsoleChoice::kNamed, named};
    return {};
  }
  if (stdio_is_tty) return {ConsoleChoice::kStdio, {}};
  return {};
}

bool LinuxSystem::TerminationRequested() {
  if (!LineSignalRaised()) return false;
  DrainLineSignalPipe();
  clock_.Unwatch(LineSignalFd());
  return true;
}

LinuxPlatform::LinuxPlatform() : serial_(std::make_unique<LinuxSerialPort>(clock_)) {
  ConsoleChoice choice = ChooseConsole(std::getenv, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO));
  if (choice.kind == ConsoleChoice::kStdio) {
    in_fd_ = STDIN_FILENO;
    out_fd_ = STDOUT_FILENO;
    in_file_ = stdin;
    out_file_ = stdout;
  } else if (choice.kind == ConsoleChoice::kNamed) {
    int fd;
    do fd = open(choice.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 && isatty(fd)) {
      in_fd_ = out_fd_ = fd;
      own_fd_ = true;
      in_file_ = fdopen(fcntl(fd, F_DUPFD_CLOEXEC, 3), "r");
      out_file_ = fdopen(fcntl(fd, F_DUPFD_CLOEXEC, 3), "w");
      if (!in_file_ || !out_file_) {
        if (in_file_) fclose(in_file_);
        if (out_file_) fclose(out_file_);
        in_file_ = out_file_ = nullptr;
      }
    } else if (fd >= 0) {
      close(fd);
    }
  }

  if (in_fd_ >= 0) {
    if (in_file_ && out_file_) {
      mirror_ = std::make_unique<CursesConsole>(screen_, in_file_, out_file_);
      if (!mirror_->Ok()) mirror_.reset();  // an unknown terminal type: keys still work
    }
    auto keyboard = std::make_unique<LinuxKeyboard>(in_fd_, &clock_);
    keyboard->MakeRaw();
    linux_keyboard_ = keyboard.get();
    keyboard_ = std::move(keyboard);
    // The mirror draws before every wait, at most a frame every 1/30 s; the
    // wait wakes for a frame held back, so the last one always shows.
    clock_.SetBeforeWait([this] {
      return mirror_ && !shut_down_ ? mirror_->PresentFrame(clock_.Monotonic())
                                    : std::numeric_limits<double>::infinity();
    });
    system_.SetShell([this] { return RunShell(); });
  } else {
    keyboard_ = std::make_unique<NoKeyboard>();
  }
  platform_.reset(new Platform{clock_, screen_, *keyboard_, *serial_, files_, system_});
  // A hang-up or termination ends any session, local ones too, through the carrier path.
  InstallLineSignals();
  clock_.Watch(LineSignalFd());
}

LinuxPlatform::~LinuxPlatform() {
  Shutdown();
  mirror_.reset();
  if (own_fd_) {
    if (in_file_) fclose(in_file_);
    if (out_file_) fclose(out_file_);
  }
  // The keyboard stops watching before its descriptor goes.
  platform_.reset();
  keyboard_.reset();
  if (own_fd_) close(in_fd_);
}

void LinuxPlatform::Present() {
  if (mirror_ && !shut_down_) mirror_->Present();
}

void LinuxPlatform::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  clock_.SetBeforeWait(nullptr);
  // The keyboard's modes first, then ncurses gives back the ones it found.
  if (linux_keyboard_) linux_keyboard_->RestoreModes();
  if (mirror_) mirror_->End(/*leave_screen=*/true);
}

bool LinuxPlatform::RunShell() {
  if (in_fd_ < 0 || shut_down_) return false;
  // The keyboard's modes first, then ncurses gives back the ones it found,
  // so the shell gets the terminal as it was before the door.
  if (linux_keyboard_) linux_keyboard_->RestoreModes();
  if (mirror_) mirror_->Suspend();

  struct sigaction ignore {}, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  const char* env_shell = std::getenv("SHELL");
  std::string shell = env_shell && *env_shell ? env_shell : "/bin/sh";
  int report[2];  // the child tells through it why exec failed; exec closes it
  bool started = false;
  if (pipe2(report, O_CLOEXEC) == 0) {
    pid_t pid = fork();
    if (pid == 0) {
      close(report[0]);
      signal(SIGINT, SIG_DFL);
      signal(SIGQUIT, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      signal(SIGHUP, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (own_fd_) {  // a terminal of its own: make it the shell's controlling terminal
        setsid();
        ioctl(in_fd_, TIOCSCTTY, 0);
      }
      dup2(in_fd_, STDIN_FILENO);
      dup2(out_fd_, STDOUT_FILENO);
      dup2(out_fd_, STDERR_FILENO);
      char* argv[] = {shell.data(), nullptr};
      execvp(shell.c_str(), argv);
      int err = errno;
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
      _exit(127);
    }
    close(report[1]);
    if (pid > 0) {
      int err = 0;
      ssize_t n;
      do n = read(report[0], &err, sizeof err);
      while (n < 0 && errno == EINTR);
      started = n == 0;
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    close(report[0]);
  }

  // An interactive shell moves the terminal to its own process group; take it back.
  if (!own_fd_ && tcgetpgrp(in_fd_) != getpgrp()) {
    struct sigaction old_ttou {};
    sigaction(SIGTTOU, &ignore, &old_ttou);
    tcsetpgrp(in_fd_, getpgrp());
    sigaction(SIGTTOU, &old_ttou, nullptr);
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (mirror_) mirror_->Resume();
  if (linux_keyboard_) linux_keyboard_->MakeRaw();
  return started;
}

}  // namespace folvane
