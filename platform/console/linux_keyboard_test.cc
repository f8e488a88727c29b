/*
 * Drives a LinuxKeyboard over a real pseudo-terminal: bytes typed on the master pass through the
 * slave's terminal modes before the keyboard reads and decodes them. Some tests pass a LinuxClock
 * to check waking and the end of watching; the others pass none, so each look for keys polls the
 * descriptor directly.
 */
#include "platform/console/linux_keyboard.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace folvane {
namespace {

// A pty: the test types on the master, the keyboard reads the slave.
struct Pty {
  Pty() { EXPECT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr)); }
  ~Pty() {
    // A test that hangs up closes the master itself and sets it to -1, so it isn't closed twice.
    if (master >= 0) close(master);
    close(slave);
  }
  void Type(const std::string& bytes) const { ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master, bytes.data(), bytes.size())); }
  int master = -1, slave = -1;
};

// Keys until none is there (each call may wait for a sequence's rest).
std::vector<Key> Drain(LinuxKeyboard& kb, size_t want) {
  std::vector<Key> got;
  // Gives up after 200 tries, about a second of sleeping. It stops at the wanted count, so a
  // surplus key needs a check of its own.
  for (int i = 0; i < 200 && got.size() < want; ++i) {
    if (auto k = kb.NextKey()) got.push_back(*k);
    else usleep(5000);
  }
  return got;
}

TEST(LinuxKeyboard, ReadsSysopKeysFromATerminal) {
  Pty pty;
  LinuxClock clock;
  LinuxKeyboard kb(pty.slave, &clock);
  ASSERT_TRUE(kb.MakeRaw());
  pty.Type("\x1b[19~\x1bx\x1bN\x1bOA\x1b[[E" "a\r\x7f");
  std::vector<Key> want = {ExtKey(kScanF8), ExtKey(kScanAltX), ExtKey(kScanAltN), ExtKey(kScanUp),
                           ExtKey(kScanF5), CharKey('a'),      CharKey(kEnter),  CharKey(kBackspace)};
  EXPECT_EQ(want, Drain(kb, want.size()));
  EXPECT_EQ(std::nullopt, kb.NextKey());
}

TEST(LinuxKeyboard, LoneEscIsAKeyAfterAMoment) {
  Pty pty;
  LinuxKeyboard kb(pty.slave, nullptr);
  ASSERT_TRUE(kb.MakeRaw());
  pty.Type("\x1b");
  // The first read leaves the ESC pending; a further wait of 25 ms brings nothing, so NextKey
  // flushes the decoder and the ESC becomes a key.
  EXPECT_EQ(std::vector<Key>{CharKey(kEsc)}, Drain(kb, 1));
}

TEST(LinuxKeyboard, RawModeComesAndGoes) {
  Pty pty;
  termios before;
  tcgetattr(pty.slave, &before);
  {
    LinuxKeyboard kb(pty.slave, nullptr);
    ASSERT_TRUE(kb.MakeRaw());
    termios raw;
    tcgetattr(pty.slave, &raw);
    EXPECT_EQ(0u, raw.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(0u, raw.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(before.c_oflag, raw.c_oflag);
    kb.RestoreModes();
    termios back;
    tcgetattr(pty.slave, &back);
    EXPECT_EQ(before.c_lflag, back.c_lflag);
    // Raw once more, since RestoreModes does nothing when the modes are already back and the
    // destructor would have nothing to prove.
    ASSERT_TRUE(kb.MakeRaw());
  }  // the destructor gives the modes back too
  termios after;
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
}

TEST(LinuxKeyboard, AKeyWakesTheClock) {
  Pty pty;
  LinuxClock clock;
  LinuxKeyboard kb(pty.slave, &clock);
  ASSERT_TRUE(kb.MakeRaw());
  pty.Type("k");
  double start = clock.Monotonic();
  // The 30 s are only a limit: the constructor has the clock watch the slave, so the waiting byte
  // must end the wait early.
  clock.WaitUntil(start + 30);
  EXPECT_LT(clock.Monotonic() - start, 10);
  EXPECT_EQ(CharKey('k'), kb.NextKey());
}

TEST(LinuxKeyboard, HangUpEndsTheKeysWithoutWakingAgain) {
  Pty pty;
  LinuxClock clock;
  LinuxKeyboard kb(pty.slave, &clock);
  ASSERT_TRUE(kb.MakeRaw());
  close(pty.master);
  pty.master = -1;
  EXPECT_EQ(std::nullopt, kb.NextKey());
  EXPECT_TRUE(kb.AtEnd());
  // Once at the end, ReadSome returns before it touches the descriptor.
  EXPECT_EQ(std::nullopt, kb.NextKey());
  // The dead descriptor is no longer watched: a short wait lasts its time.
  double start = clock.Monotonic();
  clock.WaitUntil(start + 0.05);
  EXPECT_GE(clock.Monotonic() - start, 0.04);
}

}  // namespace
}  // namespace folvane
