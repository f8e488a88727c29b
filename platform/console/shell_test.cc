/*
 * Runs a real shell through RunSysopShell on a pty that belongs to another session, and checks job
 * control, Ctrl-C and a shell that cannot start. OthersTerminal forks a child that owns the pty,
 * and Typist plays the sysop at the master end. A second thread types while the test's own thread
 * sits in RunSysopShell, so the gathered text is examined only after the join. SysopShellPath is
 * tested apart, through the environment.
 */
#include "platform/console/shell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace folvane {
namespace {

using Clock = std::chrono::steady_clock;

// A terminal that is another session's controlling terminal, as a console
// named by TESSALY_CONSOLE is: a pty whose slave a child made its own. The
// child notes a SIGINT in a pipe, so a test sees a Ctrl-C that went astray.
struct OthersTerminal {
  int master = -1, console = -1;
  int interrupts[2] = {-1, -1};
  pid_t owner = -1;

  // A step that fails returns with console still -1, which the tests check before they use it.
  OthersTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    std::string name = ptsname(master);
    if (pipe(interrupts) != 0) return;
    int ready[2];
    if (pipe(ready) != 0) return;
    owner = fork();
    if (owner == 0) {
      // A new session has no controlling terminal, so the open below, made without O_NOCTTY, can
      // take the pty as one.
      setsid();
      int fd = open(name.c_str(), O_RDWR);  // becomes this session's controlling terminal
      // Static because a signal handler must be a lambda without captures, yet needs the pipe's
      // descriptor.
      static int note = -1;
      note = interrupts[1];
      signal(SIGINT, [](int) {
        char c = 'i';
        ssize_t ignored = write(note, &c, 1);
        (void)ignored;
      });
      char c = fd >= 0 ? 'r' : 'x';
      // Sent only once the terminal is taken and the SIGINT handler stands, so the parent cannot
      // go on too early.
      ssize_t ignored = write(ready[1], &c, 1);
      (void)ignored;
      for (int i = 0; i < 600; ++i) usleep(50000);
      _exit(0);
    }
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c != 'r') return;
    close(ready[0]);
    close(ready[1]);
    console = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(console, &t);  // a sysop's terminal in its usual cooked modes
  }
  ~OthersTerminal() {
    // owner is still -1 when no child was forked, and kill(-1) would signal every process this
    // user may signal.
    if (owner > 0) {
      kill(owner, SIGKILL);
      waitpid(owner, nullptr, 0);
    }
    for (int fd : {master, console, interrupts[0], interrupts[1]})
      if (fd >= 0) close(fd);
  }
  bool Interrupted() const {
    // A zero timeout looks for a noted SIGINT without waiting, and leaves the byte in the pipe.
    pollfd p{interrupts[0], POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }
};

// What the console shows, gathered while the sysop types.
struct Typist {
  int master;
  std::string seen;
  void Type(const std::string& keys) {
    ssize_t ignored = write(master, keys.data(), keys.size());
    (void)ignored;
  }
  // Searches everything seen since the start, so text that came earlier matches at once. The
  // master is read in slices of at most 50 ms, and the search after the loop catches text that
  // came in the last slice.
  bool WaitFor(const std::string& text, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (seen.find(text) != std::string::npos) return true;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[1024];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) seen.append(buf, static_cast<size_t>(n));
      }
    }
    return seen.find(text) != std::string::npos;
  }
};

TEST(SysopShell, OnAnotherSessionsTerminalItHasJobControlAndItsOwnCtrlC) {
  OthersTerminal term;
  ASSERT_GE(term.console, 0) << "no pty";
  ASSERT_TRUE(ConsoleNeedsOwnTerminal(term.console));

  // The relay waits for the shell's SIGCHLD; no other thread may take it.
  sigset_t relay, old;
  sigemptyset(&relay);
  sigaddset(&relay, SIGCHLD);
  sigaddset(&relay, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &relay, &old);
  std::atomic<bool> saw_job_control{false}, saw_interrupted_sleep{false};
  Typist sysop{term.master, {}};
  std::thread typing([&] {
    if (!sysop.WaitFor("sh> ", 10)) return;
    // The terminal echoes the typed keys, so the sum is there to tell output from echo:
    // "monitor-2" appears only when the shell has run the line and $- holds m.
    sysop.Type("case $- in *m*) echo monitor-$((1+1));; esac\r");
    saw_job_control = sysop.WaitFor("monitor-2", 10);
    sysop.Type("sleep 30\r");
    // Gives the shell time to start the sleep, so that the Ctrl-C meets a running command and not
    // the prompt.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sysop.Type("\x03");
    sysop.Type("echo after-$((6*7))\r");
    saw_interrupted_sleep = sysop.WaitFor("after-42", 10);
    sysop.Type("exit\r");
    sysop.WaitFor("\x01", 1);  // what the shell says last
  });
  // The typing thread inherited the blocked signals and keeps them blocked; only this thread gets
  // its old mask back.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);

  setenv("PS1", "sh> ", 1);
  auto start = Clock::now();
  bool started = RunSysopShell({term.console, term.console}, "/bin/sh");
  double took = std::chrono::duration<double>(Clock::now() - start).count();
  typing.join();
  unsetenv("PS1");

  EXPECT_TRUE(started);
  EXPECT_EQ(0u, sysop.seen.find("\x1b[H\x1b[2J")) << "the shell starts on a clear screen";
  EXPECT_TRUE(saw_job_control) << sysop.seen;
  EXPECT_TRUE(saw_interrupted_sleep) << "Ctrl-C ended the shell's sleep: " << sysop.seen;
  // The limit lies below the sleep's 30 s, so a sleep that ran to its end fails here.
  EXPECT_LT(took, 25) << "the sleep ran its 30 s";
  EXPECT_FALSE(term.Interrupted()) << "the Ctrl-C went to the terminal's owner";
  termios t{};
  ASSERT_EQ(0, tcgetattr(term.console, &t));
  EXPECT_TRUE(t.c_lflag & ICANON) << "the console's modes are given back";
}

TEST(SysopShell, AShellThatCannotStartIsReported) {
  OthersTerminal term;
  ASSERT_GE(term.console, 0) << "no pty";
  EXPECT_FALSE(RunSysopShell({term.console, term.console}, "/nonexistent/shell"));
}

TEST(SysopShell, ShellPathFromTheEnvironment) {
  const char* saved = std::getenv("SHELL");
  // Copied before setenv, which may make the pointer from getenv invalid.
  std::string keep = saved ? saved : "";
  setenv("SHELL", "/bin/bash", 1);
  EXPECT_EQ("/bin/bash", SysopShellPath());
  setenv("SHELL", "", 1);
  EXPECT_EQ("/bin/sh", SysopShellPath());
  if (saved) setenv("SHELL", keep.c_str(), 1);
  else unsetenv("SHELL");
}

}  // namespace
}  // namespace folvane
