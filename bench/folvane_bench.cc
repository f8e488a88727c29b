// Benchmarks of the door on a remote session over a pty, side by side with
// a reference program that only blocks in poll() and echoes:
//   idle CPU and wake-ups at the menu, echo latency, paging throughput
//   against cat, hang-up to exit, start to first byte, 100 idle sessions.
// Usage: folvane_bench [idle|echo|throughput|hangup|start|many]...
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

const std::string kEsc = "\x1b";
const std::string kProbe = kEsc + "[6n";
const std::string kCursorReport = kEsc + "[1;1R";
const std::string kMenuEnd = "[G]oodbye (Log-off) >";

std::string Dos(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

struct Tree {
  fs::path dir;
  explicit Tree(size_t issue_bytes = 0) {
    char tmpl[] = "/tmp/folvane-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    Put("FOLVANE.CFG", Dos({"C:\\DOOR.SYS", "Bench BBS", "Sam", "Sysop", "C:\\MAG", "0"}));
    Put("DOOR.SYS",
        Dos({"COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "JANE DOE", "TOWN", "1", "2", "PW", "100",
             "5", "12/21/26", "3600", "60", "GR", "24", "N", "1", "1", "12/31/27", "7", "Z", "1", "1", "0", "9999",
             "01/02/70", "C:\\BBS", "C:\\BBS", "SAM", "JD", "00:00", "Y", "N", "Y", "7", "0", "12/21/26", "13:05",
             "09:30", "9999", "0", "1", "2", "x", "3", "5"}));
    Put("MAG.IDX", Dos({"  The Bench Gazette", "", "   1   A long issue"}));
    if (issue_bytes) {
      std::string issue;
      std::string line = "A line of the issue, long enough to look like prose in a magazine.";
      for (int i = 0; issue.size() < issue_bytes; ++i) issue += line + " " + std::to_string(i) + "\r\n";
      issue += "END OF ISSUE\r\n";
      Put("MAG1", issue);
    }
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  size_t Size(const std::string& name) const { return fs::file_size(dir / name); }
};

struct Pty {
  int master = -1, slave = -1;
  std::string name;
  Pty() {
    char buf[256];
    if (openpty(&master, &slave, buf, nullptr, nullptr) != 0) {
      perror("openpty");
      std::exit(1);
    }
    name = buf;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

// A child process; reaped with its resource usage.
struct Proc {
  pid_t pid = -1;
  rusage usage{};
  int status = 0;
  ~Proc() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  bool Reap(double seconds) {
    double end = Now() + seconds;
    while (Now() < end) {
      pid_t r = wait4(pid, &status, WNOHANG, &usage);
      if (r == pid) {
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }
  double CpuSeconds() const {
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  }
};

void Spawn(Proc& p, const std::vector<std::string>& args, const fs::path& dir, const std::string& line) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TESSALY_", 8) != 0) env.push_back(*e);
  env.push_back("TESSALY_DRIVE_C=" + dir.string());
  env.push_back("TESSALY_COM1=" + line);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::string d = dir.string();
  p.pid = fork();
  if (p.pid == 0) {
    setsid();
    int n = open("/dev/null", O_RDWR);
    dup2(n, 0);
    dup2(n, 1);
    dup2(n, 2);
    if (chdir(d.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

void SpawnDoor(Proc& p, const Tree& t, const Pty& pty) {
  Spawn(p, {FOLVANE_BINARY, (t.dir / "FOLVANE.CFG").string()}, t.dir, pty.name);
}
void SpawnReference(Proc& p, const Pty& pty) { Spawn(p, {ECHO_REFERENCE, pty.name}, fs::temp_directory_path(), pty.name); }

// The caller's side: reads into a window and waits for texts.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {}
  bool Expect(const std::string& what, double seconds = 20) {
    double end = Now() + seconds;
    for (;;) {
      size_t at = seen_.find(what);
      if (at != std::string::npos) {
        seen_.erase(0, at + what.size());
        return true;
      }
      if (seen_.size() > 1 << 16) seen_.erase(0, seen_.size() - 1024);
      double left = end - Now();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      char buf[65536];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      total_ += n;
      seen_.append(buf, n);
    }
  }
  void Send(const std::string& s) {
    if (write(fd_, s.data(), s.size()) != static_cast<ssize_t>(s.size())) perror("write");
  }
  size_t Total() const { return total_; }

 private:
  int fd_;
  std::string seen_;
  size_t total_ = 0;
};

bool ReachMenu(Caller& c) {
  if (!c.Expect(kProbe)) return false;
  c.Send(kCursorReport);
  return c.Expect(kMenuEnd);
}

struct ProcStat {
  double cpu = 0;  // seconds on a CPU
  long wakeups = 0;  // voluntary context switches
};

ProcStat Stat(pid_t pid) {
  ProcStat s;
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  sched >> ns;
  s.cpu = ns / 1e9;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.wakeups = std::atol(line.c_str() + 24);
  return s;
}

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))];
}

void Idle() {
  Tree t;
  Pty door_pty, ref_pty;
  Proc door, ref;
  SpawnDoor(door, t, door_pty);
  SpawnReference(ref, ref_pty);
  Caller dc(door_pty.master), rc(ref_pty.master);
  if (!ReachMenu(dc) || !rc.Expect("R")) return (void)std::puts("idle: no menu");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ProcStat d0 = Stat(door.pid), r0 = Stat(ref.pid);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  ProcStat d1 = Stat(door.pid), r1 = Stat(ref.pid);
  std::printf("idle 10 s at the menu: door %.4f s CPU, %.1f wake-ups/s; reference %.4f s, %.1f wake-ups/s\n",
              d1.cpu - d0.cpu, (d1.wakeups - d0.wakeups) / 10.0, r1.cpu - r0.cpu, (r1.wakeups - r0.wakeups) / 10.0);
}

// Key-to-echo times of n 'x' keys, each followed by an unmeasured backspace.
std::vector<double> EchoTimes(Caller& c, int n, const std::string& bs_echo) {
  std::vector<double> times;
  for (int i = 0; i < n; ++i) {
    double t0 = Now();
    c.Send("x");
    if (!c.Expect("x", 5)) break;
    times.push_back(Now() - t0);
    c.Send("\b");
    if (!c.Expect(bs_echo, 5)) break;
  }
  return times;
}

void Echo() {
  Tree t;
  Pty door_pty, ref_pty;
  Proc door, ref;
  SpawnDoor(door, t, door_pty);
  SpawnReference(ref, ref_pty);
  Caller dc(door_pty.master), rc(ref_pty.master);
  if (!ReachMenu(dc) || !rc.Expect("R")) return (void)std::puts("echo: no menu");
  std::vector<double> d = EchoTimes(dc, 1000, "\b \b");
  std::vector<double> r = EchoTimes(rc, 1000, "\b");
  if (d.size() < 1000 || r.size() < 1000) return (void)std::printf("echo: only %zu/%zu keys\n", d.size(), r.size());
  double dm = Percentile(d, 0.5), dp = Percentile(d, 0.99), rm = Percentile(r, 0.5), rp = Percentile(r, 0.99);
  std::printf("echo over 1000 keys: door median %.1f us p99 %.1f us; reference median %.1f us p99 %.1f us; ratio %.2fx / %.2fx\n",
              dm * 1e6, dp * 1e6, rm * 1e6, rp * 1e6, dm / rm, dp / rp);
}

void Throughput() {
  Tree t(5 << 20);
  double mb = t.Size("MAG1") / 1e6;
  // cat to the same kind of line, read as fast as it comes.
  double cat_s;
  {
    Pty pty;
    termios raw;
    tcgetattr(pty.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(pty.slave, TCSANOW, &raw);
    Proc cat;
    std::string cmd = "exec cat " + (t.dir / "MAG1").string() + " > " + pty.name;
    double t0 = Now();
    Spawn(cat, {"/bin/sh", "-c", cmd}, t.dir, pty.name);
    Caller c(pty.master);
    if (!c.Expect("END OF ISSUE", 60)) return (void)std::puts("throughput: cat did not finish");
    cat_s = Now() - t0;
    cat.Reap(5);
  }
  Pty pty;
  Proc door;
  SpawnDoor(door, t, pty);
  Caller c(pty.master);
  if (!ReachMenu(c)) return (void)std::puts("throughput: no menu");
  double t0 = Now();
  c.Send("1\r");
  int prompts = 0;
  // Answer every continue prompt at once until the last line arrives.
  const std::string kPrompt = "> to Continue or", kLast = "END OF ISSUE";
  std::string window;  // the unsearched rest of the stream
  bool done = false;
  pollfd p{pty.master, POLLIN, 0};
  while (!done && poll(&p, 1, 20000) > 0) {
    char buf[65536];
    ssize_t n = read(pty.master, buf, sizeof buf);
    if (n <= 0) break;
    window.append(buf, n);
    done = window.find(kLast) != std::string::npos;
    size_t at;
    while ((at = window.find(kPrompt)) != std::string::npos) {
      c.Send("\r");
      ++prompts;
      window.erase(0, at + kPrompt.size());
    }
    if (window.size() > 256) window.erase(0, window.size() - 256);
  }
  if (!done) {
    std::string tail;
    for (unsigned char ch : window) tail += ch < 32 ? '.' : static_cast<char>(ch);
    return (void)std::printf("throughput: the issue did not finish after %d prompts: ...%s\n", prompts, tail.c_str());
  }
  double door_s = Now() - t0;
  std::printf("throughput of a %.1f MB issue: door %.2f MB/s (%.2f s, %d prompts); cat %.2f MB/s (%.2f s); door/cat %.2f\n",
              mb, mb / door_s, door_s, prompts, mb / cat_s, cat_s, cat_s / door_s);
}

void Hangup() {
  std::vector<double> times, cpus;
  for (int i = 0; i < 5; ++i) {
    Tree t;
    auto pty = std::make_unique<Pty>();
    Proc door;
    SpawnDoor(door, t, *pty);
    Caller c(pty->master);
    if (!ReachMenu(c)) return (void)std::puts("hangup: no menu");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ProcStat before = Stat(door.pid);
    double t0 = Now();
    pty.reset();  // the caller hangs up
    if (!door.Reap(10)) return (void)std::puts("hangup: the door did not exit within 10 s");
    times.push_back(Now() - t0);
    cpus.push_back(door.CpuSeconds() - before.cpu);
    if (!fs::exists(t.dir / "DOOR.SYS")) std::puts("hangup: no drop file");
  }
  std::printf("hang-up to exit over 5 runs: median %.1f ms, worst %.1f ms; CPU after the hang-up median %.1f ms\n",
              Percentile(times, 0.5) * 1e3, Percentile(times, 1) * 1e3, Percentile(cpus, 0.5) * 1e3);
}

void Start() {
  std::vector<double> door_t, ref_t;
  for (int i = 0; i < 20; ++i) {
    Tree t;
    {
      Pty pty;
      Proc door;
      double t0 = Now();
      SpawnDoor(door, t, pty);
      pollfd p{pty.master, POLLIN, 0};
      if (poll(&p, 1, 5000) > 0) door_t.push_back(Now() - t0);
    }
    {
      Pty pty;
      Proc ref;
      double t0 = Now();
      SpawnReference(ref, pty);
      pollfd p{pty.master, POLLIN, 0};
      if (poll(&p, 1, 5000) > 0) ref_t.push_back(Now() - t0);
    }
  }
  if (door_t.empty() || ref_t.empty()) return (void)std::puts("start: no first byte");
  std::printf("start to first byte over 20 runs: door median %.2f ms (p90 %.2f); reference median %.2f ms\n",
              Percentile(door_t, 0.5) * 1e3, Percentile(door_t, 0.9) * 1e3, Percentile(ref_t, 0.5) * 1e3);
}

void Many() {
  constexpr int kSessions = 100;
  Tree t;
  std::vector<std::unique_ptr<Pty>> ptys;
  std::vector<std::unique_ptr<Proc>> doors;
  std::vector<std::unique_ptr<Caller>> callers;
  for (int i = 0; i < kSessions; ++i) {
    ptys.push_back(std::make_unique<Pty>());
    doors.push_back(std::make_unique<Proc>());
    SpawnDoor(*doors.back(), t, *ptys.back());
    callers.push_back(std::make_unique<Caller>(ptys.back()->master));
  }
  for (auto& c : callers)
    if (!c->Expect(kProbe)) return (void)std::puts("many: no probe");
  for (auto& c : callers) c->Send(kCursorReport);
  for (auto& c : callers)
    if (!c->Expect(kMenuEnd)) return (void)std::puts("many: no menu");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double cpu0 = 0, cpu1 = 0;
  long w0 = 0, w1 = 0;
  for (auto& d : doors) {
    ProcStat s = Stat(d->pid);
    cpu0 += s.cpu;
    w0 += s.wakeups;
  }
  std::this_thread::sleep_for(std::chrono::seconds(10));
  for (auto& d : doors) {
    ProcStat s = Stat(d->pid);
    cpu1 += s.cpu;
    w1 += s.wakeups;
  }
  std::printf("%d idle sessions over 10 s: total %.4f s CPU, %ld wake-ups\n", kSessions, cpu1 - cpu0, w1 - w0);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> which(argv + 1, argv + argc);
  if (which.empty()) which = {"start", "idle", "echo", "throughput", "hangup", "many"};
  for (const auto& w : which) {
    if (w == "idle") Idle();
    else if (w == "echo") Echo();
    else if (w == "throughput") Throughput();
    else if (w == "hangup") Hangup();
    else if (w == "start") Start();
    else if (w == "many") Many();
    else std::printf("unknown benchmark %s\n", w.c_str());
    std::fflush(stdout);
  }
}
