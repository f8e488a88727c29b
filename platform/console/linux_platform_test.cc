/*
 * Tests the console from its choice to its keys. ChooseConsole is checked as a table over a
 * made-up environment, while the LinuxPlatform tests set real environment variables before they
 * construct the platform, once without a console and once with a pseudo-terminal named as the
 * console. The last test puts a LinuxKeyboard inside a ConsoleKeyboard and checks when the detach
 * key or a hang-up reports a detach.
 */
#include "platform/console/linux_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace folvane {
namespace {

// The terminal on stdio becomes the console only if the line doesn't use it and no host's wrapper
// owns it. For example, COM1 as fd:5 gives kStdio, but the same line with TESSALY_NODE set gives
// kNone.
TEST(ChooseConsole, ByTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool tty;
    ConsoleChoice::Kind want;
    std::string path;
  };
  const Case kCases[] = {
      {"terminal on stdio", {}, true, ConsoleChoice::kStdio, ""},
      {"no terminal: headless", {}, false, ConsoleChoice::kNone, ""},
      {"line on a device: console on stdio", {{"TESSALY_COM2", "/dev/ttyS1"}}, true, ConsoleChoice::kStdio, ""},
      {"line on stdio, no console named", {{"TESSALY_COM1", "stdio"}}, true, ConsoleChoice::kNone, ""},
      {"line on stdio, console named", {{"TESSALY_COM3", "stdio"}, {"TESSALY_CONSOLE", "/dev/pts/7"}}, true,
       ConsoleChoice::kNamed, "/dev/pts/7"},
      {"line on fd 0", {{"TESSALY_COM4", "fd:0"}}, true, ConsoleChoice::kNone, ""},
      {"line on another fd", {{"TESSALY_COM1", "fd:5"}}, true, ConsoleChoice::kStdio, ""},
      {"empty console name", {{"TESSALY_COM1", "stdio"}, {"TESSALY_CONSOLE", ""}}, true, ConsoleChoice::kNone, ""},
      {"a host's wrapper: its terminal is not the console", {{"TESSALY_COM1", "fd:5"}, {"TESSALY_NODE", "2"}}, true,
       ConsoleChoice::kNone, ""},
      {"a host's wrapper on stdio, console named",
       {{"TESSALY_COM1", "stdio"}, {"TESSALY_NODE", "2"}, {"TESSALY_CONSOLE", "/dev/pts/7"}}, true,
       ConsoleChoice::kNamed, "/dev/pts/7"},
  };
  for (const auto& c : kCases) {
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      // The pointer leads into the case's own map, which outlives the call to ChooseConsole.
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    ConsoleChoice got = ChooseConsole(env, c.tty);
    EXPECT_EQ(c.want, got.kind) << c.name;
    EXPECT_EQ(c.path, got.path) << c.name;
  }
}

class LinuxPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the line on stdio and no console named, the platform runs headless even when the tests
    // are started from a terminal.
    setenv("TESSALY_COM1", "stdio", 1);
    unsetenv("TESSALY_CONSOLE");
  }
  void TearDown() override {
    unsetenv("TESSALY_COM1");
    unsetenv("TESSALY_CONSOLE");
  }
};

TEST_F(LinuxPlatformTest, HeadlessKeepsTheScreenModel) {
  LinuxPlatform linux_platform;
  Platform& p = linux_platform.Get();
  EXPECT_FALSE(linux_platform.HasConsole());
  EXPECT_EQ(7, p.system.DosVersion().major);
  EXPECT_EQ(0, p.system.DosVersion().minor);
  p.system.DosConsoleWrite("\x1b[2;3H\x1b[1;31mhi");
  EXPECT_EQ('h', p.screen.Char(2, 3));
  // Bold red: ANSI colour 1 is PC colour 4, and bold adds 8, giving 0x0C.
  EXPECT_EQ(0x0C, p.screen.Attr(2, 3));
  EXPECT_FALSE(p.system.RunShell());
  EXPECT_EQ(std::nullopt, p.keyboard.NextKey());
  linux_platform.Shutdown();
  linux_platform.Shutdown();
}

// Reads what the program wrote to the terminal so far.
std::string Drain(int master) {
  std::string all;
  char buf[8192];
  // Ends after five empty reads in a row, about 50 ms of silence; each read that brings bytes
  // starts the count again. The master must be non-blocking, or the first empty read would never
  // return.
  for (int quiet = 0; quiet < 5;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      all.append(buf, static_cast<size_t>(n));
      quiet = 0;
    } else {
      usleep(10000);
      ++quiet;
    }
  }
  return all;
}

TEST_F(LinuxPlatformTest, ConsoleNamedByTheEnvironment) {
  int master, slave;
  winsize ws{25, 80, 0, 0};
  ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, &ws));
  fcntl(master, F_SETFL, O_NONBLOCK);
  setenv("TESSALY_CONSOLE", ttyname(slave), 1);
  setenv("TERM", "xterm-256color", 1);
  {
    LinuxPlatform linux_platform;
    Platform& p = linux_platform.Get();
    ASSERT_TRUE(linux_platform.HasConsole());
    // 0x18 is the CP437 up arrow, which must reach the terminal as the UTF-8 bytes e2 86 91.
    p.screen.PutText(24, 1, "Status\x18", 0x70);
    p.clock.Sleep(0.001);  // the mirror draws before every wait
    std::string drawn = Drain(master);
    EXPECT_NE(std::string::npos, drawn.find("Status\xe2\x86\x91")) << drawn;

    ASSERT_EQ(7, write(master, "\x1b[19~\x1bx", 7));
    // Shorter than the 1/30 s LinuxKeyboard may leave between looks; the 50 ms or more spent in
    // Drain make up the rest.
    usleep(20000);
    EXPECT_EQ(ExtKey(kScanF8), p.keyboard.NextKey());
    EXPECT_EQ(ExtKey(kScanAltX), p.keyboard.NextKey());

    // A shell that exits at once still counts as run: StartShell reports whether the exec worked,
    // not how the shell ended.
    setenv("SHELL", "/bin/true", 1);
    EXPECT_TRUE(p.system.RunShell());
    Drain(master);
    // Here the exec fails, the child sends its errno through the pipe, and the caller gets false.
    setenv("SHELL", "/nonexistent/shell", 1);
    EXPECT_FALSE(p.system.RunShell());
    // Back from the shell the terminal is raw again: a key comes through unedited.
    ASSERT_EQ(1, write(master, "\x7f", 1));
    usleep(20000);
    EXPECT_EQ(CharKey(kBackspace), p.keyboard.NextKey());
    linux_platform.Shutdown();
    linux_platform.Shutdown();
  }
  unsetenv("SHELL");
  // The platform was destroyed at the end of the block above, so the terminal was still open while
  // its modes were given back.
  close(master);
  close(slave);
}

TEST(ConsoleKeyboard, DetachKeyAndHangUpEndOnlyAnAttachedConsole) {
  struct Case {
    const char* name;
    bool attached;
    std::string typed;
    bool hang_up;
    std::vector<Key> want;
    std::string detached;  // why on_detach was called ("" for never)
  };
  const Case kCases[] = {
      {"attached: keys pass", true, "\x1b[A7", false, {ExtKey(kScanUp), CharKey('7')}, ""},
      {"attached: Ctrl-] detaches", true, "7\x1d" "8", false, {CharKey('7')}, "detached"},
      {"attached: a hang-up detaches", true, "", true, {}, "the terminal hung up"},
      {"own console: Ctrl-] is a key", false, "\x1d", false, {CharKey(kDetachKey)}, ""},
      {"own console: a hang-up is not a detach", false, "", true, {}, ""},
  };
  for (const auto& c : kCases) {
    int master, slave;
    ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
    ConsoleKeyboard keyboard;
    std::string detached;
    // The callback drops the keyboard while NextKey is still running, so ConsoleKeyboard must cope
    // with losing it in the middle of a call.
    keyboard.on_detach = [&](const std::string& why) {
      detached = why;
      keyboard.Set(nullptr, false);  // as the platform does: the console goes
    };
    auto keys = std::make_unique<LinuxKeyboard>(slave, nullptr);
    // Without raw mode the terminal would hold the typed bytes back until a line ended, and none
    // of the cases types one.
    keys->MakeRaw();
    keyboard.Set(std::move(keys), c.attached);
    if (!c.typed.empty()) {
      ASSERT_EQ(static_cast<ssize_t>(c.typed.size()), write(master, c.typed.data(), c.typed.size()));
    }
    if (c.hang_up) {
      close(master);
      master = -1;
    }
    usleep(20000);
    std::vector<Key> got;
    // More calls than any case has keys, so NextKey is also called after the console has gone.
    for (int i = 0; i < 8; ++i) {
      if (auto k = keyboard.NextKey()) got.push_back(*k);
    }
    EXPECT_EQ(c.want, got) << c.name;
    EXPECT_EQ(c.detached, detached) << c.name;
    // Destroys a LinuxKeyboard that is still set while its descriptor is open, as its destructor
    // gives the modes back through it.
    keyboard.Set(nullptr, false);
    if (master >= 0) close(master);
    close(slave);
  }
}

}  // namespace
}  // namespace folvane
