// The built door on a remote line, for end-to-end tests: a session's file
// tree, the running door, and the caller's end of the line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fakes/host_files.h"
#include "tests/e2e/e2e_util.h"

extern char** environ;

namespace folvane::e2e {

namespace fs = std::filesystem;

inline const std::string kEsc = "\x1b";
inline const std::string kProbe = kEsc + "[6n";
inline const std::string kCursorReport = kEsc + "[1;1R";
// The menu prompt: row 20 column 2, the minutes in yellow, the rest in bright cyan.
inline const std::string kPromptStart = kEsc + "[20;2f" + kEsc + "[1;33;40m";
inline const std::string kPromptRest =
    " min left" + kEsc + "[0m" + kEsc + "[1;36;40m [#]Number to read, [Q]uit back to BBS, [G]oodbye (Log-off) >";
inline const std::string kContinueOrExit = "> to Continue or";
inline const std::string kFarewell = "Thank you for using";

inline std::string Dos(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

inline std::vector<std::string> DoorSysLines() {
  std::vector<std::string> l = {
      "COM1:", "19200", "8", "1", "19200", "Y", "N", "N", "N", "JANE DOE", "SPRINGFIELD, OR", "541-555-0100",
      "541-555-0199", "SECRET", "100", "0042", "12/21/26", "3600", "60", "GR", "24", "N", "1,2,3", "1",
      "12/31/27", "7", "Z", "12", "40", "0", "9999", "01/02/70", "C:\\BBS", "C:\\BBS\\GEN", "SAM SYSOP", "JD",
      "00:00", "Y", "N", "Y", "7", "0", "12/21/26", "13:05", "09:30", "9999", "0", "1024", "2048", "Reads",
      "3", "5"};
  return l;
}

// A session's file tree: configuration, DOOR.SYS, index, issues.
struct Tree {
  fs::path dir;
  Tree() {
    char tmpl[] = "/tmp/folvane-e2e-XXXXXX";
    dir = mkdtemp(tmpl);
    Put("FOLVANE.CFG", Dos({"C:\\DOOR.SYS", "Test BBS", "Sam", "Sysop", "C:\\MAG", "0"}));
    Put("DOOR.SYS", Dos(DoorSysLines()));
    Put("MAG.IDX", Dos({"  The Test Gazette", "", "   1   A long issue"}));
    std::vector<std::string> issue;
    for (int i = 1; i <= 30; ++i) issue.push_back("Issue line " + std::to_string(i));
    Put("MAG1", Dos(issue));
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Lines(const std::string& name) const {
    std::vector<std::string> out;
    std::string text = Get(name);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
};

// How the door is started.
struct Launch {
  std::vector<std::string> env;  // NAME=value added to the test's environment (or in place of its value)
  std::string stdio_tty;         // non-empty: this terminal is fds 0 and 1 and the controlling tty
  int line_fd = -1;              // >= 0: passed to the door as fd 3
};

// The running door; killed if a test leaves it behind.
class Door {
 public:
  Door(const Tree& tree, const Launch& how) : Door(tree.dir, (tree.dir / "FOLVANE.CFG").string(), how) {}
  // The door on `config` in the file tree at `dir` (its drive C: and working
  // directory); its standard error is appended to dir/stderr.txt.
  Door(const fs::path& tree_dir, std::string config, const Launch& how) {
    std::vector<std::string> env;
    auto given = [&](const char* e) {  // named in how.env, which wins
      for (const auto& g : how.env)
        if (g.compare(0, g.find('=') + 1, e, 0, g.find('=') + 1) == 0) return true;
      return false;
    };
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "TESSALY_", 8) != 0 && !given(*e)) env.push_back(*e);
    env.push_back("TESSALY_DRIVE_C=" + tree_dir.string());
    for (const auto& e : how.env) env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = FOLVANE_BINARY;
    std::string dir = tree_dir.string();
    std::string err = (tree_dir / "stderr.txt").string();
    char* argv[] = {binary.data(), config.data(), nullptr};
    long max_fd = std::min(sysconf(_SC_OPEN_MAX), 4096L);

    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int in;
      if (!how.stdio_tty.empty()) {
        in = open(how.stdio_tty.c_str(), O_RDWR);  // the session leader's first tty: controlling
      } else {
        in = open("/dev/null", O_RDWR);
      }
      dup2(in, 0);
      dup2(in, 1);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(e, 2);
      if (how.line_fd >= 0) dup2(how.line_fd, 3);
      for (long fd = how.line_fd >= 0 ? 4 : 3; fd < max_fd; ++fd) close(static_cast<int>(fd));
      if (chdir(dir.c_str()) != 0) _exit(126);
      execve(binary.c_str(), argv, envp.data());
      _exit(127);
    }
  }
  ~Door() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit status, or -1 after `seconds` (the door is then killed).
  int Wait(double seconds) {
    int code = WaitForExit(pid_, seconds);
    if (code >= 0) pid_ = -1;
    return code;
  }

 private:
  pid_t pid_ = -1;
};

// The caller's end of the line: everything received, searched in order.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {}
  // Reads until `what` arrives after the last match; false on time-out or hang-up.
  bool Expect(const std::string& what, double seconds = 15) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      size_t at = seen_.find(what, mark_);
      if (at != std::string::npos) {
        mark_ = at + what.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return false;
      }
      seen_.append(buf, n);
    }
  }
  void Send(const std::string& s) { ASSERT_EQ(static_cast<ssize_t>(s.size()), write(fd_, s.data(), s.size())); }
  const std::string& Seen() const { return seen_; }
  // What came after the last match, for failure messages.
  std::string Tail() const { return seen_.substr(mark_ > 300 ? mark_ - 300 : 0); }

 private:
  int fd_;
  std::string seen_;
  size_t mark_ = 0;
};

// Answers the probe and waits for the menu prompt.
inline void ReachMenu(Caller& caller) {
  ASSERT_TRUE(caller.Expect(kProbe)) << caller.Tail();
  caller.Send(kCursorReport);
  ASSERT_TRUE(caller.Expect(kPromptStart)) << caller.Tail();
  ASSERT_TRUE(caller.Expect(kPromptRest)) << caller.Tail();
}

inline void ExpectWrittenBack(const Tree& tree) {
  std::vector<std::string> lines = tree.Lines("DOOR.SYS");
  ASSERT_EQ(52u, lines.size()) << tree.Get("DOOR.SYS");
  EXPECT_EQ("COM1:", lines[0]);
  EXPECT_EQ("42", lines[15]) << "line 16 is written back as a number";
}

inline std::vector<std::string> LogLines(const Tree& tree) {
  std::vector<std::string> lines = tree.Lines("MAG.LOG");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace folvane::e2e
