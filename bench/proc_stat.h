// What the kernel counts for a process: CPU time from the per-task schedstat
// (nanoseconds on a CPU, not 10 ms ticks) and voluntary context switches.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

struct ProcStat {
  double cpu = 0;    // seconds on a CPU, every thread
  long wakeups = 0;  // voluntary context switches
};

inline ProcStat Stat(pid_t pid) {
  ProcStat s;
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
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.wakeups += std::atol(line.c_str() + 24);
    }
    closedir(d);
  }
  return s;
}
