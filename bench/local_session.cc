// Local-session figures: wall time from start to the menu prompt (banner
// off), CPU seconds and wake-ups while the session sits 10 s at the prompt,
// and peak resident memory. The door runs on a pty as its terminal.
//   bench/run_local.sh  (builds this and runs it against build/folvane)
#include <dirent.h>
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

struct ProcCpu {
  double cpu = 0;
  long wakeups = 0;
};

// CPU from the kernel's per-task schedstat (nanoseconds on a CPU), not ticks.
ProcCpu Sample(pid_t pid) {
  ProcCpu s;
  std::string base = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(base.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string task = base + "/" + e->d_name;
      long long ns = 0;
      std::ifstream(task + "/schedstat") >> ns;
      s.cpu += ns / 1e9;
      std::ifstream status(task + "/status");
      std::string line;
      while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.wakeups += std::stol(line.substr(24));
    }
    closedir(d);
  }
  return s;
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
  ProcCpu before = Sample(pid);
  Drain(master, 10, &seen, "");
  ProcCpu after = Sample(pid);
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
