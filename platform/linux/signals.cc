#include "platform/linux/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "platform/hot_path.h"
#include "platform/linux/linux_clock.h"

namespace folvane {
namespace {

volatile sig_atomic_t g_raised = 0;
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop_asked = 0;
bool g_seen = false;  // a look found the signal: the pipe is drained and unwatched

void OnLineSignal(int signo) {
  int saved = errno;
  if (!g_raised) g_raised = signo;
  if (g_pipe[1] >= 0) {
    char b = 1;
    ssize_t n = write(g_pipe[1], &b, 1);  // a full pipe is already readable
    (void)n;
  }
  errno = saved;
}

void OnResize(int) { g_resized = 1; }
void OnStop(int) { g_stop_asked = 1; }

void SetHandler(int signo, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR and the flag is seen
  sigaction(signo, &sa, nullptr);
}

}  // namespace

void InstallLineSignals() {
  if (g_pipe[0] >= 0) return;
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  for (int signo : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) SetHandler(signo, OnLineSignal);
  SetHandler(SIGPIPE, SIG_IGN);
}

int LineSignalFd() { return g_pipe[0]; }

FOLVANE_HOT int LineSignalRaised() { return g_raised; }

void DrainLineSignalPipe() {
  if (g_pipe[0] < 0) return;
  char buf[64];
  while (read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

FOLVANE_HOT bool LineSignalSeen(LinuxClock& clock) {
  if (!g_raised) return false;
  if (!g_seen) {
    g_seen = true;
    DrainLineSignalPipe();
    clock.Unwatch(g_pipe[0]);
    clock.Wake();  // the pipe no longer wakes a wait: the one that comes next must not sleep
  }
  return true;
}

void InstallConsoleSignals() {
  SetHandler(SIGWINCH, OnResize);
  SetHandler(SIGTSTP, OnStop);
}

void RemoveConsoleSignals() {
  // A stop asked for while there was a console is still carried out.
  SetHandler(SIGWINCH, SIG_DFL);
  SetHandler(SIGTSTP, SIG_DFL);
  if (g_stop_asked) {
    g_stop_asked = 0;
    raise(SIGTSTP);
  }
}

FOLVANE_HOT bool TakeResizeNotice() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

FOLVANE_HOT bool TakeStopRequest() {
  if (!g_stop_asked) return false;
  g_stop_asked = 0;
  return true;
}

void StopAsAsked() {
  struct sigaction dfl {}, ours {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp, old;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &old);
  raise(SIGTSTP);  // returns on SIGCONT, or at once where the kernel discards it (an orphaned group)
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

void ClearLineSignalForTest() {
  DrainLineSignalPipe();
  g_raised = 0;
  g_seen = false;
}

}  // namespace folvane
