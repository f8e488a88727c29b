/*
 * Runs programs for the tests as real child processes and watches them from outside, through
 * pipes, exit statuses, a log file or a tmux screen. Shell is the base for the demo copy and for
 * each tmux call, so paths and keys pass through Quote first. The waits poll against a deadline
 * and give up instead of blocking for good. A Tmux object shares one socket name among its calls,
 * and its destructor ends that server.
 */
#include "tests/e2e/e2e_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace folvane::e2e {
namespace {

// Monotonic, so a change of the wall clock can neither shorten nor stretch a deadline.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A single quote can't be escaped inside single quotes, so each one closes the string, adds \' and
// reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int st = pclose(p);
  // -1 stands for a shell ended by a signal. When popen fails, *status is left as the caller set
  // it.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

void CopyDemo(const std::string& dir) { Shell("cp -r " + Quote(std::string(SourceDir()) + "/demo/.") + " " + Quote(dir)); }

HeadlessDoor StartHeadlessDemo(const std::string& dir) {
  HeadlessDoor door;
  door.pid = fork();
  if (door.pid == 0) {
    setsid();
    if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout)) _exit(127);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TESSALY_DRIVE_C", dir.c_str(), 1);
    execl(Binary(), Binary(), "C:\\FOLVANE.CFG", nullptr);
    _exit(127);
  }
  // 200 tries of 25 ms make the 5 seconds. The whole log is read afresh each time, and a log not
  // there yet just reads as empty.
  for (int i = 0; i < 200 && !door.joined; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream log(dir + "/MAG.LOG", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    door.joined = text.find(" Joined\r\n") != std::string::npos;
  }
  return door;
}

int TerminateAndWait(pid_t pid, double timeout_s) {
  kill(pid, SIGTERM);
  int code = WaitForExit(pid, timeout_s);
  // -1 means the child has not been reaped, so it is killed and collected here. With any other
  // code WaitForExit has already reaped it.
  if (code == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return code;
}

Result RunProgram(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
                  double timeout_s) {
  Result r;
  int out[2];
  if (pipe(out) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    // The child leads its own process group, which lets the time-out's kill(-pid) reach what it
    // started as well.
    setsid();
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // putenv keeps the pointer, not a copy; the strings in env last until execv.
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  // Without this the read loops below would block once the pipe is empty, and the deadline would
  // go unchecked.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  double end = Now() + timeout_s;
  int status = 0;
  bool done = false;
  while (!done) {
    pollfd p{out[0], POLLIN, 0};
    poll(&p, 1, 50);
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.output.append(buf, static_cast<size_t>(n));
    if (waitpid(pid, &status, WNOHANG) == pid) {
      done = true;
      r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (Now() > end) {
      // exit_code keeps its initial -1, which tells a time-out from an exit.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      done = true;
    }
  }
  // Picks up what was written between the last read and the exit.
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.output.append(buf, static_cast<size_t>(n));
  close(out[0]);
  return r;
}

int WaitForExit(int pid, double seconds) {
  double end = Now() + seconds;
  for (;;) {
    int status = 0;
    // This reaps the child, so a pid can be waited for successfully only once. A child ended by
    // SIGTERM (15) gives 143.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Tmux::Tmux(const std::string& command, const std::string& cwd) {
  socket_ = "folvane-e2e-" + std::to_string(getpid()) + "-" + std::to_string(rand());
  int status = 0;
  // The marker is printed when the command ends, and the sleep keeps the window open for it to be
  // seen. /dev/null as configuration keeps the user's tmux settings out.
  Shell("tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 -c " + Quote(cwd) + " " +
            Quote("TERM=xterm-256color " + command + "; echo __EXITED__; sleep 30") + " 2>&1",
        &status);
  ok_ = status == 0;
  if (ok_) T("set-option -g remain-on-exit on");
}

Tmux::~Tmux() { T("kill-server"); }

std::string Tmux::T(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }

std::vector<std::string> Tmux::Screen() {
  std::string text = T("capture-pane -p -t 0");
  std::vector<std::string> rows;
  size_t start = 0;
  // Only text ended by a newline becomes a row.
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    rows.push_back(text.substr(start, nl - start));
  return rows;
}

std::string Tmux::ScreenWithColours() { return T("capture-pane -p -e -t 0"); }

bool Tmux::WaitFor(const std::string& text, double timeout_s) {
  return WaitUntil(
      [&](const std::vector<std::string>& rows) {
        for (const auto& row : rows)
          if (row.find(text) != std::string::npos) return true;
        return false;
      },
      timeout_s);
}

bool Tmux::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done, double timeout_s) {
  double end = Now() + timeout_s;
  // The condition is tested before the first sleep, so a screen that is already right returns at
  // once.
  while (Now() < end) {
    if (done(Screen())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void Tmux::Keys(const std::vector<std::string>& keys) {
  std::string args = "send-keys -t 0";
  for (const auto& k : keys) args += " " + Quote(k);
  T(args);
}

void Tmux::Resize(int columns, int rows) {
  T("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

bool Tmux::WaitExit(double timeout_s) { return WaitFor("__EXITED__", timeout_s); }

}  // namespace folvane::e2e
