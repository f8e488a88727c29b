// Benchmarks of the door on a remote session over a pty, each against a
// reference run in the same benchmark, interleaved run by run:
//   paging   a 5 MB issue: headless against a replay of the door's own bytes
//            (paging_reference), and with a console attached against headless;
//            peak resident memory of the sessions
//   echo     CPU per echoed key and echo latency: headless against a program
//            that blocks in poll() and echoes, and a console against headless
//   idle     CPU and wake-ups over 10 s at the menu (idle130: over 130 s, the
//            30-second ticks and a port-refresh window included; on request only)
//   hangup   the caller's side closed at the menu, to the drop file rewritten
//   start    fork and exec to the first byte on the line
//   menu     fork and exec to the whole menu, the caller's terminal answering
//            the ANSI check at once (banner off), against the first byte
//   many     100 doors idle at the menu
// CPU comes from /proc/PID/task/*/schedstat (nanoseconds on a CPU), wake-ups
// from voluntary_ctxt_switches. Usage: folvane_bench [NAME]... ($FOLVANE_DOOR
// names another build of the door to measure instead).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "proc_stat.h"

// Starts door sessions and reference programs as children on ptys, plays the caller on the master
// side, and compares what the kernel counted before and after a measured stretch. A run builds a
// Tree of input files, opens a Pty per line, spawns the programs into Proc objects and lets a
// Caller bring each door to its menu before measuring. Locals are declared in the order Tree, Pty,
// Proc, because destruction runs backwards: the child is killed and reaped first, then its line
// closes, then its directory goes. Results are printed as spreads over the runs or as plain
// totals.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Steady clock, so a change of the wall clock cannot distort a measurement; only differences
// between two calls mean anything.
double Now() { return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count(); }
void SleepFor(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Stays ahead of the strings built from it: namespace-scope objects in one file are initialized in
// the order they are written.
const std::string kEsc = "\x1b";
// The ANSI request for the cursor position; a terminal answers with row and column, as in the
// report below.
const std::string kProbe = kEsc + "[6n";
const std::string kCursorReport = kEsc + "[1;1R";
const std::string kMenuEnd = "[G]oodbye (Log-off) >";
// The continue prompt ends here; the door then waits for the caller's key.
const std::string kContinueEnd = "> to Exit" + kEsc + "[0m";
// The closing prompt after an issue.
const std::string kClosingEnd = "> to Continue" + kEsc + "[0m";
// Tree writes this as the end of the generated issue and PageOnce looks for it, so no other line
// of the issue may contain it.
const std::string kLastLine = "END OF ISSUE";

// Ends each line with CR LF, the last one included: {"a", "b"} becomes "a\r\nb\r\n", and an empty
// string gives a blank line.
std::string Dos(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// A temporary directory with the files a door needs, owned by this object and deleted with it. The
// index lists issue 1 in either case, but its text MAG1 exists only when issue_bytes is not zero.
struct Tree {
  fs::path dir;
  explicit Tree(size_t issue_bytes = 0) {
    // A writable array, since mkdtemp replaces the X characters in place.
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
      std::string line = "A line of the issue, long enough to look like prose in a {magazine{.";
      for (int i = 0; issue.size() < issue_bytes; ++i) issue += line + " " + std::to_string(i) + "\r\n";
      issue += kLastLine + "\r\n";
      Put("MAG1", issue);
    }
  }
  ~Tree() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Put(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the file is flushed before a
    // child is spawned to read it.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  size_t Size(const std::string& name) const { return fs::file_size(dir / name); }
};

// Both ends of one line. The parent keeps the slave open too, so the master reports no hang-up
// while a child has yet to open the line or after it has exited; a waiting caller then runs into
// its timeout instead.
struct Pty {
  int master = -1, slave = -1;
  std::string name;
  Pty() {
    char buf[256];
    winsize ws{25, 80, 0, 0};
    if (openpty(&master, &slave, buf, nullptr, &ws) != 0) {
      perror("openpty");
      std::exit(1);
    }
    name = buf;
    // Without close-on-exec, children spawned later would inherit this master, and closing it here
    // would no longer hang up the line, which Hangup depends on.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

// Reads a console's terminal and throws the bytes away, as a fast terminal would.
class Drainer {
 public:
  explicit Drainer(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drainer() {
    // Set before the join: Run looks at the flag at least every 50 ms while the terminal is
    // silent, so the join returns soon.
    stop_ = true;
    thread_.join();
  }
  // Can be called while the thread still runs, hence the atomic counter; bytes not yet read from
  // the terminal are missing from it.
  size_t Bytes() const { return bytes_; }

 private:
  void Run() {
    char buf[65536];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The timeout bounds how long a stop request can go unnoticed; read is called only when poll
      // has reported something, so it does not block on a silent terminal.
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      bytes_ += static_cast<size_t>(n);
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> bytes_{0};
  // Declared last because members are initialized in this order: the thread starts at once and
  // uses fd_, stop_ and bytes_.
  std::thread thread_;
};

// A child process; reaped with its status.
struct Proc {
  // -1 means there is no child to kill or reap. A failed fork leaves the same value.
  pid_t pid = -1;
  int status = 0;
  ~Proc() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is gone, so it no longer uses the line or the directory when
      // those are torn down next.
      waitpid(pid, nullptr, 0);
    }
  }
  // Polls for the exit every 200 microseconds. On success pid goes back to -1, so the destructor
  // cannot signal a number the system has since given to another process; on a timeout pid stays
  // set and the destructor kills the child.
  bool Reap(double seconds) {
    double end = Now() + seconds;
    while (Now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      SleepFor(200e-6);
    }
    return false;
  }
};

// console_fd >= 0 becomes the child's standard input and output (the sysop's terminal).
void Spawn(Proc& p, const std::vector<std::string>& args, const fs::path& dir, const std::string& line,
           int console_fd = -1) {
  std::vector<std::string> env;
  // Inherited TESSALY_ and TERM entries are left out so the shell's own settings cannot reach the
  // child or stand beside the values added below.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TESSALY_", 8) != 0 && std::strncmp(*e, "TERM=", 5) != 0) env.push_back(*e);
  env.push_back("TESSALY_DRIVE_C=" + dir.string());
  env.push_back("TESSALY_COM1=" + line);
  env.push_back("TERM=xterm-256color");
  // Filled only once env is complete: these are pointers into its strings, and a later push_back
  // could move them.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  // Built before the fork, like the argument arrays. The child of a process with threads must not
  // allocate, since a Drainer may have held the heap lock at that moment, so the child makes
  // nothing but system calls.
  std::string d = dir.string();
  p.pid = fork();
  if (p.pid == 0) {
    // Makes the child a session leader without a controlling terminal, which TIOCSCTTY below
    // requires.
    setsid();
    int n = open("/dev/null", O_RDWR);
    if (console_fd >= 0) {
      ioctl(console_fd, TIOCSCTTY, 0);
      // Descriptors made by dup2 do not carry close-on-exec, so the console survives the execve as
      // 0 and 1 although its original descriptor is closed there.
      dup2(console_fd, 0);
      dup2(console_fd, 1);
    } else {
      dup2(n, 0);
      dup2(n, 1);
    }
    dup2(n, 2);
    if (chdir(d.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and leaves the parent's
    // copied stdio buffers unflushed, which would otherwise print twice.
    _exit(127);
  }
}

// The door to measure: the one built with the benchmarks, or $FOLVANE_DOOR (an older build, to compare).
std::string DoorBinary() {
  const char* other = std::getenv("FOLVANE_DOOR");
  // A variable that is set but empty counts as not set.
  return other && *other ? other : FOLVANE_BINARY;
}

void SpawnDoor(Proc& p, const Tree& t, const Pty& line, int console_fd = -1) {
  Spawn(p, {DoorBinary(), (t.dir / "FOLVANE.CFG").string()}, t.dir, line.name, console_fd);
}
void SpawnEchoReference(Proc& p, const Pty& line) {
  Spawn(p, {ECHO_REFERENCE, line.name}, fs::temp_directory_path(), line.name);
}

// The caller's side: reads into a window and waits for texts.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {}
  // Consumes the stream up to and including the match and keeps the rest: with "abXcd" seen,
  // waiting for "X" leaves "cd". Successive calls must therefore name texts in the order they
  // arrive. False means the time ran out or the line ended.
  bool Expect(const std::string& what, double seconds = 20) {
    double end = Now() + seconds;
    for (;;) {
      size_t at = seen_.find(what);
      if (at != std::string::npos) {
        seen_.erase(0, at + what.size());
        return true;
      }
      // Keeps a tail rather than clearing, so a text split over two reads is still found as long
      // as it is shorter than the tail.
      if (seen_.size() > 1 << 16) seen_.erase(0, seen_.size() - 1024);
      double left = end - Now();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      // One millisecond is added because the cast rounds down: with 0.4 ms left the timeout would
      // be 0 and the loop would spin until the deadline.
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      char buf[65536];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, n);
    }
  }
  void Send(const std::string& s) {
    if (write(fd_, s.data(), s.size()) != static_cast<ssize_t>(s.size())) perror("write");
  }
  // Drops what was read but not matched; bytes still waiting in the pty are not affected.
  void Forget() { seen_.clear(); }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string seen_;
};

// Answers every door's ANSI probe first (each waits only 2 s for it), then
// waits for every menu.
bool ReachMenus(std::initializer_list<Caller*> callers) {
  for (Caller* c : callers) {
    if (!c->Expect(kProbe)) return false;
    c->Send(kCursorReport);
  }
  for (Caller* c : callers)
    if (!c->Expect(kMenuEnd)) return false;
  return true;
}
bool ReachMenu(Caller& c) { return ReachMenus({&c}); }

// Peak resident set (VmHWM) in MB.
double PeakMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  // The kernel gives the figure in kB, so 2048 becomes 2.0. The process must still be running:
  // once it is gone there is no such line and the result is 0.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024.0;
  return 0;
}

struct Spread {
  double min = 0, median = 0, max = 0;
};
// Takes a copy because it sorts. With an even count the median is the upper of the two middle
// values, for 20 runs the eleventh; no values give zeros.
Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}
// The scale converts from seconds: 0.0123 with scale 1e3 and one digit prints as 12.3.
std::string Show(const Spread& s, double scale, const char* unit, int digits = 2) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*f / %.*f / %.*f %s", digits, s.min * scale, digits, s.median * scale, digits,
                s.max * scale, unit);
  return buf;
}

// One paging of the issue: sends "1" CR, answers every continue prompt with
// CR at once, and ends when `total` bytes arrived (or, with total 0, when the
// closing prompt after the last line arrived; then *record gets the bytes).
double PageOnce(Caller& c, size_t total, std::string* record = nullptr) {
  // The loop below reads the descriptor directly, past the Caller's window, so old text there is
  // dropped first or a later Expect could match it.
  c.Forget();
  std::string window;
  size_t got = 0;
  bool last_seen = false;
  double t0 = Now();
  c.Send("1\r");
  for (;;) {
    pollfd p{c.fd(), POLLIN, 0};
    // The 20 seconds limit one silence, not the whole paging.
    if (poll(&p, 1, 20000) <= 0) {
      std::string tail;
      for (unsigned char ch : window.substr(window.size() > 700 ? window.size() - 700 : 0))
        tail += ch < 32 ? '.' : static_cast<char>(ch);
      std::printf("paging: nothing for 20 s after %zu bytes: ...%s\n", got, tail.c_str());
      return -1;
    }
    char buf[65536];
    ssize_t n = read(c.fd(), buf, sizeof buf);
    if (n <= 0) return -1;
    got += static_cast<size_t>(n);
    if (record) record->append(buf, static_cast<size_t>(n));
    window.append(buf, static_cast<size_t>(n));
    size_t at;
    // A loop, because one read can bring several prompts and each needs its own CR. Erasing
    // through the prompt keeps it from being answered again.
    while ((at = window.find(kContinueEnd)) != std::string::npos) {
      c.Send("\r");
      window.erase(0, at + kContinueEnd.size());
    }
    // Counting bytes works for the door and the replay alike, but expects each run to send as much
    // as the recording; a shorter run ends in the 20-second timeout.
    if (total > 0 && got >= total) break;
    if (total == 0) {
      // Remembered in a flag, since the trim below may cut the last line away before the closing
      // prompt arrives.
      if (!last_seen && window.find(kLastLine) != std::string::npos) last_seen = true;
      if (last_seen && window.find(kClosingEnd) != std::string::npos) break;
    }
    // The longest text searched for has 17 bytes, so this tail is ample to match one that is split
    // between two reads.
    if (window.size() > 256) window.erase(0, window.size() - 256);
  }
  return Now() - t0;
}

// The door after one paging: the closing prompt answered, back at the menu.
bool BackToMenu(Caller& c) {
  c.Send("\r");
  return c.Expect(kMenuEnd);
}

void Paging() {
  constexpr int kRounds = 5;
  // 5 << 20 is 5242880 bytes, which the report, counting in units of 1e6, shows as 5.2 MB.
  Tree t(5 << 20);
  double mb = t.Size("MAG1") / 1e6;
  Pty line_h, line_c, line_r, console;
  Proc headless, attached, ref;
  SpawnDoor(headless, t, line_h);
  SpawnDoor(attached, t, line_c, console.slave);
  // Has to read from the start: with nobody emptying the console's pty, its buffer would fill and
  // the door's drawing could block.
  Drainer screen(console.master);
  Caller ch(line_h.master), cc(line_c.master), cr(line_r.master);
  if (!ReachMenus({&ch, &cc})) return (void)std::puts("paging: no menu");

  // What the door sends for the issue, recorded once; the reference replays it.
  std::string record;
  if (PageOnce(ch, 0, &record) < 0 || !BackToMenu(ch)) return (void)std::puts("paging: the recording failed");
  fs::path rec = t.dir / "recording";
  t.Put("recording", record);
  // The replay is cut at the same text that PageOnce answers with CR, so both sides agree on how
  // many keys are needed.
  Spawn(ref, {PAGING_REFERENCE, line_r.name, rec.string(), kContinueEnd}, t.dir, line_r.name);
  if (!cr.Expect("R")) return (void)std::puts("paging: no reference");
  size_t prompts = 0;
  for (size_t at = record.find(kContinueEnd); at != std::string::npos; at = record.find(kContinueEnd, at + 1)) ++prompts;

  std::vector<double> th, tc, tr, cpu_h, cpu_c, cpu_r;
  for (int i = 0; i < kRounds; ++i) {
    // The two readings enclose just the paging; the way back to the menu comes after them and is
    // not charged.
    ProcStat h0 = Stat(headless.pid);
    double a = PageOnce(ch, record.size());
    ProcStat h1 = Stat(headless.pid);
    ProcStat r0 = Stat(ref.pid);
    double b = PageOnce(cr, record.size());
    ProcStat r1 = Stat(ref.pid);
    ProcStat c0 = Stat(attached.pid);
    double c = PageOnce(cc, record.size());
    ProcStat c1 = Stat(attached.pid);
    // A stalled run shows as -1000 ms, since PageOnce returns -1; one stall ends the benchmark
    // without figures.
    if (a < 0 || b < 0 || c < 0) return (void)std::printf("paging: run %d stalled (headless %.0f, reference %.0f, console %.0f ms)\n", i + 1, a * 1e3, b * 1e3, c * 1e3);
    // The reference is not asked for a menu: after its last piece it waits for the next request by
    // itself.
    if (!BackToMenu(ch) || !BackToMenu(cc)) return (void)std::printf("paging: run %d: no menu after the issue\n", i + 1);
    th.push_back(a);
    tr.push_back(b);
    tc.push_back(c);
    cpu_h.push_back(h1.cpu - h0.cpu);
    cpu_c.push_back(c1.cpu - c0.cpu);
    cpu_r.push_back(r1.cpu - r0.cpu);
  }
  Spread h = SpreadOf(th), r = SpreadOf(tr), c = SpreadOf(tc);
  std::printf("paging a %.1f MB issue (%zu bytes sent, %zu prompts), min / median / max over %d interleaved runs:\n",
              mb, record.size(), prompts, kRounds);
  std::printf("  headless  %s (CPU %s)\n", Show(h, 1e3, "ms", 1).c_str(), Show(SpreadOf(cpu_h), 1e3, "ms", 1).c_str());
  std::printf("  reference %s (CPU %s)\n", Show(r, 1e3, "ms", 1).c_str(), Show(SpreadOf(cpu_r), 1e3, "ms", 1).c_str());
  std::printf("  console   %s (CPU %s; %zu bytes drawn)\n", Show(c, 1e3, "ms", 1).c_str(),
              Show(SpreadOf(cpu_c), 1e3, "ms", 1).c_str(), screen.Bytes());
  // Ratios of medians, so a single slow run has little weight; above 1 the first named took
  // longer.
  std::printf("  headless / reference %.2fx; console / headless %.2fx\n", h.median / r.median, c.median / h.median);
  // Read while both doors are still alive; they are killed when this function returns.
  std::printf("peak resident memory: headless %.2f MB, console %.2f MB\n", PeakMb(headless.pid), PeakMb(attached.pid));
}

// One batch of echoed keys: 'x' and its backspace, each after a pause so the
// program is asleep when the key comes. CPU per key and each key's latency.
struct EchoBatch {
  double cpu_per_key = 0, wakeups_per_key = 0;
  std::vector<double> latency;
};
// Sends 2 * pairs keys. The backspace takes back the 'x', so the input does not grow from key to
// key. Its echo differs by program: the reference returns the bare byte, the door is expected to
// send backspace, space, backspace.
bool EchoOnce(Caller& c, pid_t pid, int pairs, double pause, const std::string& bs_echo, EchoBatch& out) {
  ProcStat s0 = Stat(pid);
  for (int i = 0; i < pairs; ++i) {
    for (int k = 0; k < 2; ++k) {
      SleepFor(pause);
      // Taken after the pause, so latency covers the send, the program's wake-up and the read
      // here, while the CPU figures also include whatever the program does during the pauses.
      double t0 = Now();
      c.Send(k == 0 ? "x" : "\b");
      if (!c.Expect(k == 0 ? "x" : bs_echo, 5)) {
        std::printf("echo: key %d of %d (%s) not echoed within 5 s\n", 2 * i + k + 1, 2 * pairs, k == 0 ? "x" : "backspace");
        return false;
      }
      out.latency.push_back(Now() - t0);
    }
  }
  ProcStat s1 = Stat(pid);
  // An average over the batch: 0.006 s for 30 pairs is 100 microseconds for each of the 60 keys.
  out.cpu_per_key = (s1.cpu - s0.cpu) / (2 * pairs);
  out.wakeups_per_key = static_cast<double>(s1.wakeups - s0.wakeups) / (2 * pairs);
  return true;
}

void Echo() {
  constexpr int kRounds = 5, kPairs = 30;
  constexpr double kPause = 0.035;  // longer than a console frame: every key is drawn
  Tree t;
  Pty line_h, line_c, line_r, line_r2, console;
  Proc headless, attached, ref, ref2;
  SpawnDoor(headless, t, line_h);
  SpawnDoor(attached, t, line_c, console.slave);
  SpawnEchoReference(ref, line_r);
  // A second copy of the reference, measured the same way: how far two
  // identical programs differ in this run, beside the ratios it shows.
  SpawnEchoReference(ref2, line_r2);
  Drainer screen(console.master);
  Caller ch(line_h.master), cc(line_c.master), cr(line_r.master), cr2(line_r2.master);
  if (!ReachMenus({&ch, &cc}) || !cr.Expect("R") || !cr2.Expect("R")) return (void)std::puts("echo: no menu");
  SleepFor(0.2);
  std::vector<double> cpu_h, cpu_c, cpu_r, cpu_r2, wk_h, wk_c, wk_r, lat_h, lat_c, lat_r;
  for (int i = 0; i < kRounds; ++i) {
    EchoBatch h, r, c, r2;
    if (!EchoOnce(ch, headless.pid, kPairs, kPause, "\b \b", h)) return (void)std::puts("echo: headless missed a key");
    if (!EchoOnce(cr, ref.pid, kPairs, kPause, "\b", r)) return (void)std::puts("echo: the reference missed a key");
    if (!EchoOnce(cc, attached.pid, kPairs, kPause, "\b \b", c)) return (void)std::puts("echo: console missed a key");
    if (!EchoOnce(cr2, ref2.pid, kPairs, kPause, "\b", r2)) return (void)std::puts("echo: the second reference missed a key");
    cpu_h.push_back(h.cpu_per_key);
    cpu_r.push_back(r.cpu_per_key);
    cpu_c.push_back(c.cpu_per_key);
    cpu_r2.push_back(r2.cpu_per_key);
    wk_h.push_back(h.wakeups_per_key);
    wk_r.push_back(r.wakeups_per_key);
    wk_c.push_back(c.wakeups_per_key);
    lat_h.insert(lat_h.end(), h.latency.begin(), h.latency.end());
    lat_r.insert(lat_r.end(), r.latency.begin(), r.latency.end());
    lat_c.insert(lat_c.end(), c.latency.begin(), c.latency.end());
  }
  Spread h = SpreadOf(cpu_h), r = SpreadOf(cpu_r), c = SpreadOf(cpu_c), r2 = SpreadOf(cpu_r2);
  std::printf("CPU per echoed key (%d keys %.0f ms apart per run), min / median / max over %d interleaved runs:\n",
              2 * kPairs, kPause * 1e3, kRounds);
  std::printf("  headless  %s (%.2f wake-ups a key)\n", Show(h, 1e6, "us", 1).c_str(), SpreadOf(wk_h).median);
  std::printf("  reference %s (%.2f wake-ups a key)\n", Show(r, 1e6, "us", 1).c_str(), SpreadOf(wk_r).median);
  std::printf("  console   %s (%.2f wake-ups a key)\n", Show(c, 1e6, "us", 1).c_str(), SpreadOf(wk_c).median);
  std::printf("  reference, a second copy %s\n", Show(r2, 1e6, "us", 1).c_str());
  std::printf("  headless / reference %.2fx; console / headless %.2fx; second copy / reference %.2fx\n",
              h.median / r.median, c.median / h.median, r2.median / r.median);
  Spread lh = SpreadOf(lat_h), lr = SpreadOf(lat_r), lc = SpreadOf(lat_c);
  std::printf("echo latency over %zu keys each, min / median / max:\n", lat_h.size());
  std::printf("  headless  %s\n  reference %s\n  console   %s\n", Show(lh, 1e6, "us", 1).c_str(),
              Show(lr, 1e6, "us", 1).c_str(), Show(lc, 1e6, "us", 1).c_str());
  std::printf("  median headless / reference %.2fx\n", lh.median / lr.median);
}

void Idle(double seconds) {
  Tree t;
  Pty door_pty, ref_pty;
  Proc door, ref;
  SpawnDoor(door, t, door_pty);
  SpawnEchoReference(ref, ref_pty);
  Caller dc(door_pty.master), rc(ref_pty.master);
  if (!ReachMenu(dc) || !rc.Expect("R")) return (void)std::puts("idle: no menu");
  SleepFor(0.2);
  // Both programs are measured over the same sleep, so they meet the same load on the machine.
  ProcStat d0 = Stat(door.pid), r0 = Stat(ref.pid);
  SleepFor(seconds);
  ProcStat d1 = Stat(door.pid), r1 = Stat(ref.pid);
  std::printf("idle %.0f s at the menu: door %.5f s CPU, %ld wake-ups; reference %.5f s, %ld wake-ups\n", seconds,
              d1.cpu - d0.cpu, d1.wakeups - d0.wakeups, r1.cpu - r0.cpu, r1.wakeups - r0.wakeups);
}

// Modification time of a file in nanoseconds, or -1.
long long MtimeNs(const fs::path& p) {
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return -1;
  return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

void Hangup() {
  std::vector<double> times, cpus;
  for (int i = 0; i < 5; ++i) {
    // A new tree and door for each run, because a hang-up ends the session and rewrites the drop
    // file.
    Tree t;
    fs::path drop = t.dir / "DOOR.SYS";
    // Held by pointer so the line can be closed in the middle of the run while the door's Proc
    // lives on.
    auto pty = std::make_unique<Pty>();
    Proc door;
    SpawnDoor(door, t, *pty);
    Caller c(pty->master);
    if (!ReachMenu(c)) return (void)std::puts("hangup: no menu");
    // An old time on the drop file, so its rewrite shows whatever the content.
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, drop.c_str(), old, 0);
    // Read back rather than assumed, so a file system that stores times more coarsely does not
    // look like a rewrite.
    const long long before_mtime = MtimeNs(drop);
    SleepFor(0.1);
    ProcStat before = Stat(door.pid);
    double t0 = Now();
    pty.reset();  // the caller hangs up
    double changed = -1;
    for (double end = t0 + 10; Now() < end;) {
      long long m = MtimeNs(drop);
      // A failed stat gives -1 and is not taken for a rewrite; the loop tries again.
      if (m >= 0 && m != before_mtime) {
        changed = Now() - t0;
        break;
      }
      SleepFor(50e-6);
    }
    // Must come before Reap, since the counters under /proc disappear with the reaped process.
    ProcStat after = Stat(door.pid);
    if (changed < 0) return (void)std::puts("hangup: the drop file was not written back within 10 s");
    times.push_back(changed);
    cpus.push_back(after.cpu - before.cpu);
    door.Reap(10);
  }
  std::printf("hang-up to the drop file written back over 5 runs: %s; CPU meanwhile %s\n",
              Show(SpreadOf(times), 1e3, "ms").c_str(), Show(SpreadOf(cpus), 1e3, "ms").c_str());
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
      // Waits for the byte without reading it. A run that stays silent for 5 seconds adds no value
      // to the spread.
      if (poll(&p, 1, 5000) > 0) door_t.push_back(Now() - t0);
    }
    {
      Pty pty;
      Proc ref;
      double t0 = Now();
      SpawnEchoReference(ref, pty);
      pollfd p{pty.master, POLLIN, 0};
      if (poll(&p, 1, 5000) > 0) ref_t.push_back(Now() - t0);
    }
  }
  if (door_t.empty() || ref_t.empty()) return (void)std::puts("start: no first byte");
  std::printf("start to first byte over 20 interleaved runs: door %s; reference %s\n",
              Show(SpreadOf(door_t), 1e3, "ms").c_str(), Show(SpreadOf(ref_t), 1e3, "ms").c_str());
}

void Menu() {
  std::vector<double> first_t, menu_t;
  for (int i = 0; i < 20; ++i) {
    Tree t;
    Pty pty;
    Proc door;
    Caller c(pty.master);
    double t0 = Now();
    SpawnDoor(door, t, pty);
    pollfd p{pty.master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return (void)std::puts("menu: no first byte");
    first_t.push_back(Now() - t0);
    if (!c.Expect(kProbe, 5)) return (void)std::puts("menu: no probe");
    c.Send(kCursorReport);
    if (!c.Expect(kMenuEnd, 5)) return (void)std::puts("menu: no menu");
    menu_t.push_back(Now() - t0);
  }
  std::printf("start to the menu, the probe answered at once, over 20 runs: %s; to the first byte %s\n",
              Show(SpreadOf(menu_t), 1e3, "ms").c_str(), Show(SpreadOf(first_t), 1e3, "ms").c_str());
}

void Many() {
  constexpr int kSessions = 100;
  Tree t;
  // Pointers because these vectors grow: moving a Pty or Proc by value would run the old object's
  // destructor, closing the line or killing the door.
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
  SleepFor(0.3);
  double cpu0 = 0, cpu1 = 0;
  long w0 = 0, w1 = 0;
  for (auto& d : doors) {
    // The counters run from the start of each process, so the totals before and after the sleep
    // are subtracted at the end.
    ProcStat s = Stat(d->pid);
    cpu0 += s.cpu;
    w0 += s.wakeups;
  }
  SleepFor(10);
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
  if (which.empty()) which = {"start", "menu", "idle", "echo", "paging", "hangup", "many"};
  for (const auto& w : which) {
    if (w == "idle") Idle(10);
    else if (w == "idle130") Idle(130);
    else if (w == "echo") Echo();
    else if (w == "paging") Paging();
    else if (w == "hangup") Hangup();
    else if (w == "start") Start();
    else if (w == "menu") Menu();
    else if (w == "many") Many();
    else std::printf("unknown benchmark %s\n", w.c_str());
    std::fflush(stdout);
  }
}
