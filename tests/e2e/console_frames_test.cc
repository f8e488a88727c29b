// The sysop's console while the caller's answers arrive typed ahead: the
// door never waits for input, and the console still gets its frames as the
// pages go by, then the screen the door stops at.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <vterm.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/remote_door.h"

namespace folvane::e2e {
namespace {

// The console's terminal: a pty whose master side a thread feeds to a real
// terminal emulator, noting each "Issue line N" that row 1 showed.
class ConsoleTerminal {
 public:
  ConsoleTerminal() {
    winsize ws{25, 80, 0, 0};
    ioctl(pty_.slave, TIOCSWINSZ, &ws);
    vt_ = vterm_new(25, 80);
    vterm_set_utf8(vt_, 1);
    vs_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(vs_, 1);
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{pty_.master, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        ssize_t got = read(pty_.master, buf, sizeof buf);
        if (got <= 0) return;
        std::lock_guard<std::mutex> lock(mu_);
        vterm_input_write(vt_, buf, static_cast<size_t>(got));
        std::string top = RowLocked(1);
        if (top.starts_with("Issue line ")) tops_.insert(top);
      }
    });
  }
  ~ConsoleTerminal() {
    stop_ = true;
    reader_.join();
    vterm_free(vt_);
  }
  bool ok() const { return pty_.ok(); }
  const std::string& name() const { return pty_.name; }
  std::set<std::string> Tops() {
    std::lock_guard<std::mutex> lock(mu_);
    return tops_;
  }
  std::string Row(int row) {
    std::lock_guard<std::mutex> lock(mu_);
    return RowLocked(row);
  }
  // Waits until a row of the screen holds text; false after `seconds`.
  bool WaitFor(const std::string& text, double seconds) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      for (int r = 1; r <= 25; ++r)
        if (Row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::string RowLocked(int row) const {
    std::string s;
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(vs_, VTermPos{row - 1, c}, &cell);
      uint32_t ch = cell.chars[0];
      s += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
    }
    return s;
  }

  PtyPair pty_;
  VTerm* vt_;
  VTermScreen* vs_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::set<std::string> tops_;
};

// An issue of some 4,800 pages of 21 lines.
constexpr int kLines = 100000;
void PutLongIssue(const Tree& tree) {
  std::string issue;
  for (int i = 1; i <= kLines; ++i) issue += "Issue line " + std::to_string(i) + "\r\n";
  tree.Put("MAG1", issue);
}

// Pages through the whole issue with every answer typed ahead, back to the
// menu; the console shows pages on the way, at most 30 frames a second, and
// the menu the door stops at.
void PageTypedAhead(Caller& caller, ConsoleTerminal& console) {
  const auto start = std::chrono::steady_clock::now();
  // The issue, a CR for each continue prompt, and one for the closing one.
  caller.Send("1\r" + std::string(kLines / 21 + 1, '\r'));
  ASSERT_TRUE(caller.Expect("Issue line " + std::to_string(kLines) + "\r\n", 60)) << caller.Tail();
  ASSERT_TRUE(caller.Expect(kPromptRest, 30)) << caller.Tail();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t pages_shown = console.Tops().size();
  EXPECT_GE(pages_shown, 3u) << "pages drawn while the door never waited, in " << seconds << " s";
  EXPECT_LE(pages_shown, static_cast<size_t>(30 * seconds) + 2) << "in " << seconds << " s";
  EXPECT_TRUE(console.WaitFor("[G]oodbye", 5)) << console.Row(20);
}

TEST(ConsoleFrames, TheDoorsOwnConsoleIsDrawnWhileThePagesAreTypedAhead) {
  PtyPair line;
  ConsoleTerminal console;
  if (!line.ok() || !console.ok()) GTEST_SKIP() << "no pty available";
  Tree tree;
  PutLongIssue(tree);
  Door door(tree, {{"TESSALY_COM1=stdio", "TESSALY_CONSOLE=" + console.name(), "TERM=xterm-256color"}, line.name, -1});
  Caller caller(line.master);
  ReachMenu(caller);
  ASSERT_TRUE(console.WaitFor("HOME=Help", 10)) << "the console is up";
  PageTypedAhead(caller, console);
  caller.Send("Q\r");
  ASSERT_TRUE(caller.Expect(kFarewell)) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
}

TEST(ConsoleFrames, AnAttachedConsoleIsDrawnWhileThePagesAreTypedAhead) {
  PtyPair line;
  ConsoleTerminal console;
  if (!line.ok() || !console.ok()) GTEST_SKIP() << "no pty available";
  Tree tree;
  PutLongIssue(tree);
  const std::string sockets = "TESSALY_ATTACH_DIR=" + (tree.dir / "sock").string();
  Door door(tree, {{"TESSALY_COM1=" + line.name, sockets}, "", -1});
  Caller caller(line.master);
  ReachMenu(caller);
  // `folvane --attach 1` on the console's terminal, its controlling one.
  pid_t client = fork();
  if (client == 0) {
    setsid();
    int tty = open(console.name().c_str(), O_RDWR);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    std::string term = "TERM=xterm-256color";
    char* envp[] = {const_cast<char*>(sockets.c_str()), term.data(), nullptr};
    const char* argv[] = {FOLVANE_BINARY, "--attach", "1", nullptr};
    execve(FOLVANE_BINARY, const_cast<char**>(argv), envp);
    _exit(127);
  }
  ASSERT_GT(client, 0);
  ASSERT_TRUE(console.WaitFor("^]=Detach", 10)) << "attached";
  PageTypedAhead(caller, console);
  caller.Send("Q\r");
  ASSERT_TRUE(caller.Expect(kFarewell)) << caller.Tail();
  EXPECT_EQ(0, door.Wait(10)) << tree.Get("stderr.txt");
  EXPECT_EQ(0, WaitForExit(client, 10)) << "the client ends with the session";
}

}  // namespace
}  // namespace folvane::e2e
