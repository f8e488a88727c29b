#include "platform/linux/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace folvane {
namespace {

volatile sig_atomic_t g_raised = 0;
int g_pipe[2] = {-1, -1};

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

}  // namespace

void InstallLineSignals() {
  if (g_pipe[0] >= 0) return;
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnLineSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR and the flag is seen
  for (int signo : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(signo, &sa, nullptr);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, nullptr);
}

int LineSignalFd() { return g_pipe[0]; }

int LineSignalRaised() { return g_raised; }

void DrainLineSignalPipe() {
  if (g_pipe[0] < 0) return;
  char buf[64];
  while (read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

void ClearLineSignalForTest() {
  DrainLineSignalPipe();
  g_raised = 0;
}

}  // namespace folvane
