// Local-session figures: wall time from start to the menu prompt (banner
// off), CPU seconds and wake-ups while the session sits 10 s at the prompt,
// and peak resident memory. The door runs on a pty as its terminal.
//   bench/run_local.sh  (builds this and runs it against build/folvane)
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "proc_stat.h"

namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Reads what the door drew for up to `seconds`; true once `want` was seen.
bool Drain(int fd, double seconds, std::string* seen, const std::string& want) {
  double end = Now() + seconds;
  while (Now() < end) {
    pollfd p{fd, POLLIN, 0};
    int ms = static_cast<int>((end - Now()) * 1000) + 1;
    if (poll(&p, 1, ms) <= 0) continue;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen->append(buf, static_cast<size_t>(n));
    if (!want.empty() && seen->find(want) != std::string::npos) return true;
  }
  return want.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLVANE_BINARY DEMO_TREE_DIR\n", argv[0]);
    return 2;
  }
  std::string tree = argv[2];
  winsize ws{25, 80, 0, 0};
  int master = -1;
  double start = Now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (chdir(tree.c_str()) != 0) _exit(127);
    setenv("TESSALY_DRIVE_C", tree.c_str(), 1);
    setenv("TERM", "xterm-256color", 1);
    execl(argv[1], argv[1], "C:\\FOLVANE.CFG", nullptr);
    _exit(127);
  }
  std::string seen;
  if (!Drain(master, 10, &seen, "min left")) {
    std::fprintf(stderr, "no menu prompt\n");
    kill(pid, SIGKILL);
    return 1;
  }
  double to_menu = Now() - start;
  Drain(master, 0.5, &seen, "");
  ProcStat before = Stat(pid);
  Drain(master, 10, &seen, "");
  ProcStat after = Stat(pid);
  if (write(master, "\x1b[19~", 5) != 5) std::perror("write");
  Drain(master, 2, &seen, "");
  int status = 0;
  rusage ru{};
  for (int i = 0; i < 100 && wait4(pid, &status, WNOHANG, &ru) != pid; ++i) usleep(50000);
  std::printf("start to menu prompt: %.1f ms\n", to_menu * 1000);
  std::printf("idle 10 s at the prompt: %.4f s CPU, %.1f wake-ups/s\n", after.cpu - before.cpu,
              (after.wakeups - before.wakeups) / 10.0);
  std::printf("peak resident memory: %.2f MB\n", ru.ru_maxrss / 1024.0);
  return 0;
}
