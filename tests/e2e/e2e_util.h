// Helpers for end-to-end tests of the built program: a session tree in a
// temporary directory, running the binary with a bounded wait, and tmux as a
// real terminal.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace folvane::e2e {

// The built program and the source tree (set by the build).
inline const char* Binary() { return FOLVANE_BINARY; }
inline const char* SourceDir() { return FOLVANE_SOURCE_DIR; }

// Runs a shell command; returns its standard output (and its exit status in *status).
std::string Shell(const std::string& command, int* status = nullptr);

// Copies the bundled demo tree into dir.
void CopyDemo(const std::string& dir);

struct Result {
  int exit_code = -1;  // -1: killed after the time-out
  std::string output;
};
// Runs argv with stdin from /dev/null and stdout+stderr captured, in cwd,
// with extra environment entries "NAME=value"; kills it after timeout_s.
Result RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                  const std::vector<std::string>& env, double timeout_s);

// The door on the demo configuration copied into dir, headless (standard
// input and output /dev/null, a session of its own).
struct HeadlessDoor {
  pid_t pid = -1;
  bool joined = false;  // the usage log got the arrival line within 5 s
};
HeadlessDoor StartHeadlessDemo(const std::string& dir);
// SIGTERM, then waits up to timeout_s for the program to end: its exit code,
// 128 + the signal that ended it, or -1 when it was still running (then killed).
int TerminateAndWait(pid_t pid, double timeout_s);
// Waits for child pid to end: its exit code (128 + signal when killed), or
// -1 when it is still running after seconds.
int WaitForExit(int pid, double seconds);

// A tmux server of its own with one 80x25 window running a command.
class Tmux {
 public:
  Tmux(const std::string& command, const std::string& cwd);
  ~Tmux();
  bool ok() const { return ok_; }
  // The screen as text lines (row 1 first).
  std::vector<std::string> Screen();
  // The screen with escape sequences for colours (capture-pane -e).
  std::string ScreenWithColours();
  // Waits until some row holds text; false after timeout_s.
  bool WaitFor(const std::string& text, double timeout_s);
  // Waits until done(screen rows) holds; false after timeout_s.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done, double timeout_s);
  // tmux send-keys arguments, e.g. {"1", "Enter"} or {"F8"}.
  void Keys(const std::vector<std::string>& keys);
  // Resizes the window (the program in it gets SIGWINCH).
  void Resize(int columns, int rows);
  // Waits until the window's program has ended; false after timeout_s.
  bool WaitExit(double timeout_s);

 private:
  std::string T(const std::string& args);
  std::string socket_;
  bool ok_ = false;
};

}  // namespace folvane::e2e
