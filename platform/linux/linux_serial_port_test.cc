#include "platform/linux/linux_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/signals.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

const std::string kProbe = "\x1b[6n";

// A pty pair; the test is the caller on the master side.
struct Pty {
  int master = -1, slave = -1;
  std::string name;
  Pty() {
    char buf[256];
    if (openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  bool ok() const { return master >= 0; }
  void Write(std::string_view s) const { ASSERT_EQ(static_cast<ssize_t>(s.size()), write(master, s.data(), s.size())); }
  // Everything the door sent within a short while.
  std::string ReadSome(int ms = 200) const {
    std::string out;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
      char b[4096];
      ssize_t n = read(master, b, sizeof b);
      if (n <= 0) break;
      out.append(b, n);
      ms = 50;
    }
    return out;
  }
  void HangUp() {
    close(master);
    master = -1;
  }
};

// Waits (bounded) until the door's side of the line has bytes to read.
bool Arrives(const LinuxSerialPort& port) {
  pollfd p{port.InputFd(), POLLIN, 0};
  return poll(&p, 1, 2000) > 0;
}

class LinuxSerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pty available";
    setenv("TESSALY_COM1", pty.name.c_str(), 1);
    unsetenv("TESSALY_TELNET");
    ClearLineSignalForTest();
  }
  void TearDown() override {
    unsetenv("TESSALY_COM1");
    unsetenv("TESSALY_TELNET");
  }
  void Open() { port.ComOpen(1, 0, 8, 0, 0, 2); }

  Pty pty;
  LinuxClock clock;
  LinuxSerialPort port{clock};
};

TEST(LineNameTest, NamesTheLine) {
  struct Case {
    const char* value;
    int port;
    LineName::Kind kind;
    std::string path;
    int fd;
  };
  const Case kCases[] = {
      {nullptr, 1, LineName::kDevice, "/dev/ttyS0", -1},
      {nullptr, 4, LineName::kDevice, "/dev/ttyS3", -1},
      {"/dev/pts/7", 2, LineName::kDevice, "/dev/pts/7", -1},
      {"stdio", 1, LineName::kStdio, "", -1},
      {"fd:5", 1, LineName::kDescriptor, "", 5},
      {"fd:0", 1, LineName::kDescriptor, "", 0},
      {"fd:", 1, LineName::kInvalid, "", -1},
      {"fd:-3", 1, LineName::kInvalid, "", -1},
      {"fd:3x", 1, LineName::kInvalid, "", -1},
      {"fd:99999999999", 1, LineName::kInvalid, "", -1},
      {"", 1, LineName::kInvalid, "", -1},
  };
  for (const auto& c : kCases) {
    LineName s = ParseLineName(c.value, c.port);
    std::string name = c.value ? c.value : "(unset)";
    EXPECT_EQ(c.kind, s.kind) << name;
    EXPECT_EQ(c.path, s.path) << name;
    EXPECT_EQ(c.fd, s.fd) << name;
  }
}

TEST(LineNameTest, RawModeKeepsSpeedAndFormat) {
  termios t{};
  t.c_iflag = ICRNL | IXON | ISTRIP | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  t.c_cflag = CS7 | PARENB | HUPCL | CLOCAL;
  cfsetspeed(&t, B2400);
  termios serial = t;
  MakeRawLine(serial, true, true);
  EXPECT_EQ(0u, serial.c_iflag & (ICRNL | IXON | ISTRIP | BRKINT));
  EXPECT_EQ(0u, serial.c_oflag & OPOST);
  EXPECT_EQ(0u, serial.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
  EXPECT_EQ(static_cast<tcflag_t>(CS7 | PARENB | CLOCAL | CRTSCTS | CREAD),
            serial.c_cflag & (CSIZE | PARENB | CLOCAL | CRTSCTS | CREAD | HUPCL));
  EXPECT_EQ(B2400, cfgetospeed(&serial));
  termios pty = t;
  MakeRawLine(pty, false, false);
  EXPECT_EQ(static_cast<tcflag_t>(HUPCL), pty.c_cflag & (HUPCL | CRTSCTS));
}

TEST_F(LinuxSerialPortTest, OpensRawWithSpeedUntouchedAndGivesSettingsBack) {
  termios before;
  ASSERT_EQ(0, tcgetattr(pty.slave, &before));
  before.c_lflag |= ECHO | ICANON;
  before.c_iflag |= ICRNL;
  cfsetspeed(&before, B2400);
  ASSERT_EQ(0, tcsetattr(pty.slave, TCSANOW, &before));

  Open();
  ASSERT_TRUE(port.IsOpen());
  EXPECT_FALSE(port.HasModemLines());  // a pty answers ENOTTY
  termios during;
  ASSERT_EQ(0, tcgetattr(pty.slave, &during));
  EXPECT_EQ(0u, during.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_EQ(0u, during.c_iflag & ICRNL);
  EXPECT_EQ(0u, during.c_oflag & OPOST);
  EXPECT_EQ(B2400, cfgetospeed(&during));

  port.ComClose();
  EXPECT_FALSE(port.IsOpen());
  termios after;
  ASSERT_EQ(0, tcgetattr(pty.slave, &after));
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(B2400, cfgetospeed(&after));
}

TEST_F(LinuxSerialPortTest, SendsInOrderAndReadsWhatTheCallerTyped) {
  Open();
  port.SetCarrierNotice(true);
  port.ComSend(kProbe);
  port.ComSend("line\r\n");
  port.ComSend(std::string("\xff\x00\x80", 3));
  clock.WaitUntil(0);  // the next wait sends what was gathered
  EXPECT_EQ(kProbe + "line\r\n" + std::string("\xff\x00\x80", 3), pty.ReadSome());

  EXPECT_EQ(0, port.ComCharsWaiting());
  EXPECT_EQ(0, port.ComReadChar());
  pty.Write("1\r\xe9");
  ASSERT_TRUE(Arrives(port));
  EXPECT_EQ(1, port.ComCharsWaiting());
  EXPECT_EQ('1', port.ComReadChar());
  EXPECT_EQ('\r', port.ComReadChar());  // CR stays CR
  EXPECT_EQ(0xe9, port.ComReadChar());
  EXPECT_EQ(0, port.ComReadChar());
  EXPECT_EQ(0, port.ComCarrierLost());
  EXPECT_FALSE(port.TakeCarrierNotice());
  // DTR changes are no-ops without modem lines; the line goes on working.
  port.ComSetDtr(0);
  port.ComSetDtr(1);
  port.ComSend("ok");
  clock.WaitUntil(0);  // the next wait sends what was gathered
  EXPECT_EQ("ok", pty.ReadSome());
}

// Between two waits the line is looked at once; what comes later is found
// by the next wait, which returns at once for it. Nothing is lost or held.
TEST_F(LinuxSerialPortTest, BytesAfterALookAreFoundByTheNextWait) {
  Open();
  pty.Write("a");
  ASSERT_TRUE(Arrives(port));
  EXPECT_EQ('a', port.ComReadChar());
  pty.Write("b");
  ASSERT_TRUE(Arrives(port));
  EXPECT_EQ(0, port.ComCharsWaiting()) << "read to the end since the last wait";
  EXPECT_EQ(0, port.ComCarrierLost());
  const double start = clock.Monotonic();
  clock.WaitUntil(start + 5);
  EXPECT_LT(clock.Monotonic() - start, 1.0);
  EXPECT_EQ(1, port.ComCharsWaiting());
  EXPECT_EQ('b', port.ComReadChar());
  // A hang-up after the wait's look is seen by the next one.
  pty.HangUp();
  clock.WaitUntil(clock.Monotonic() + 5);
  EXPECT_EQ(1, port.ComCarrierLost());
}

TEST_F(LinuxSerialPortTest, FlushDiscardsWhatWaits) {
  Open();
  pty.Write("stale keys");
  ASSERT_TRUE(Arrives(port));
  EXPECT_EQ('s', port.ComReadChar());  // the rest is now in the door's own buffer
  port.ComFlushInput();
  EXPECT_EQ(0, port.ComCharsWaiting());
  pty.Write("\x1b[1;1R");
  ASSERT_TRUE(Arrives(port));
  EXPECT_EQ(0x1b, port.ComReadChar());
  EXPECT_EQ('[', port.ComReadChar());
}

TEST_F(LinuxSerialPortTest, ReceivedByteEndsAWait) {
  Open();
  double deadline = clock.Monotonic() + 30;
  std::thread caller([&] {
    usleep(50 * 1000);
    pty.Write("x");
  });
  clock.WaitUntil(deadline);
  caller.join();
  EXPECT_LT(clock.Monotonic(), deadline);
  EXPECT_EQ('x', port.ComReadChar());
}

TEST_F(LinuxSerialPortTest, HangUpIsCarrierLossAndStopsWaking) {
  Open();
  port.SetCarrierNotice(true);
  pty.Write("z");
  ASSERT_TRUE(Arrives(port));
  close(pty.slave);
  pty.slave = -1;
  pty.HangUp();

  EXPECT_EQ(1, port.ComCarrierLost());
  EXPECT_TRUE(port.TakeCarrierNotice());
  EXPECT_EQ(0, port.ComCharsWaiting());
  port.ComSend(std::string(100000, 'a'));  // returns at once on a dead line
  EXPECT_TRUE(port.TakeCarrierNotice());
  // The hung-up line no longer ends waits early, so nothing spins (past the
  // one wake-up the hang-up asked for).
  clock.WaitUntil(0);
  double deadline = clock.Monotonic() + 0.1;
  clock.WaitUntil(deadline);
  EXPECT_GE(clock.Monotonic(), deadline);
  // A disabled notice is not raised; enabling clears nothing that is still true.
  port.SetCarrierNotice(false);
  port.ComSend("x");
  EXPECT_FALSE(port.TakeCarrierNotice());
  port.SetCarrierNotice(true);
  EXPECT_TRUE(port.TakeCarrierNotice());
  port.ComClose();
}

TEST_F(LinuxSerialPortTest, HangUpFoundWhileSendingEndsTheNextWait) {
  Open();
  port.SetCarrierNotice(true);
  port.ComSend("gathered, not yet written");
  close(pty.slave);
  pty.slave = -1;
  pty.HangUp();
  double start = clock.Monotonic();
  clock.WaitUntil(start + 5);  // the flush before the wait meets the hang-up
  EXPECT_LT(clock.Monotonic() - start, 1.0);
  EXPECT_TRUE(port.TakeCarrierNotice());
  port.ComClose();
}

TEST_F(LinuxSerialPortTest, HangUpDuringABlockedSendEndsIt) {
  Open();
  port.SetCarrierNotice(true);
  std::thread caller([&] {
    usleep(100 * 1000);  // the door is blocked: nobody reads the master
    pty.HangUp();
  });
  port.ComSend(std::string(4 << 20, 'a'));
  caller.join();
  EXPECT_TRUE(port.TakeCarrierNotice());
  EXPECT_EQ(1, port.ComCarrierLost());
}

TEST_F(LinuxSerialPortTest, RefreshReopensTheSameDeviceWithoutHangingUpTheBridge) {
  close(pty.slave);  // only the door holds the pty's slave side, as with a bridge
  pty.slave = -1;
  Open();
  port.SetCarrierNotice(true);
  port.SetCarrierNotice(false);
  port.ComClose();
  pollfd p{pty.master, POLLIN, 0};
  EXPECT_EQ(0, poll(&p, 1, 50)) << "the bridge saw a hang-up";
  Open();
  port.SetCarrierNotice(true);
  EXPECT_EQ(0, port.ComCarrierLost());
  pty.Write("2");
  ASSERT_TRUE(Arrives(port));
  EXPECT_EQ('2', port.ComReadChar());
  port.ComSend("again");
  clock.WaitUntil(0);  // the next wait sends what was gathered
  EXPECT_EQ("again", pty.ReadSome());
  EXPECT_FALSE(port.TakeCarrierNotice());
}

TEST_F(LinuxSerialPortTest, ReopenAfterTheBridgeWentAwayReportsCarrierLoss) {
  close(pty.slave);
  pty.slave = -1;
  Open();
  port.ComClose();
  pty.HangUp();  // the pty is gone while the port is closed
  Open();
  EXPECT_EQ(1, port.ComCarrierLost());
}

TEST_F(LinuxSerialPortTest, DeviceThatCannotBeOpenedIsAnError) {
  const char* kBad[] = {"/nonexistent/line", "fd:", "fd:987", "nonsense:"};
  for (const char* v : kBad) {
    setenv("TESSALY_COM2", v, 1);
    try {
      port.ComOpen(2, 0, 8, 0, 0, 2);
      ADD_FAILURE() << v << " opened";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(68, e.code) << v;
    }
    EXPECT_FALSE(port.IsOpen()) << v;
  }
  unsetenv("TESSALY_COM2");
  // Port 0 opens nothing; every operation is harmless.
  port.ComOpen(0, 0, 8, 0, 0, 2);
  EXPECT_FALSE(port.IsOpen());
  port.ComSend("dropped");
  EXPECT_EQ(0, port.ComCarrierLost());
  EXPECT_EQ(0, port.ComReadChar());
}

TEST_F(LinuxSerialPortTest, SignalsAreCarrierLoss) {
  Open();
  port.SetCarrierNotice(true);
  raise(SIGPIPE);  // ignored
  EXPECT_EQ(0, port.ComCarrierLost());
  raise(SIGHUP);
  EXPECT_EQ(SIGHUP, LineSignalRaised());
  EXPECT_TRUE(port.TakeCarrierNotice());
  EXPECT_EQ(1, port.ComCarrierLost());
  port.ComSend("gone");
  EXPECT_EQ("", pty.ReadSome(50));
  // Once seen, the self-pipe is drained and no longer watched.
  double deadline = clock.Monotonic() + 0.1;
  clock.WaitUntil(deadline);
  EXPECT_GE(clock.Monotonic(), deadline);
  port.ComClose();
  ClearLineSignalForTest();

  Open();
  port.SetCarrierNotice(true);
  double far = clock.Monotonic() + 30;
  std::thread host([] {
    usleep(50 * 1000);
    kill(getpid(), SIGTERM);
  });
  clock.WaitUntil(far);
  host.join();
  EXPECT_LT(clock.Monotonic(), far);
  EXPECT_EQ(SIGTERM, LineSignalRaised());
  EXPECT_EQ(1, port.ComCarrierLost());
  ClearLineSignalForTest();
}

TEST_F(LinuxSerialPortTest, StdioLineIsStandardInputAndOutput) {
  int saved_in = dup(0), saved_out = dup(1);
  ASSERT_GE(saved_in, 0);
  ASSERT_GE(saved_out, 0);
  int saved_flags = fcntl(pty.slave, F_GETFL);
  dup2(pty.slave, 0);
  dup2(pty.slave, 1);
  setenv("TESSALY_COM3", "stdio", 1);
  port.ComOpen(3, 0, 8, 0, 0, 2);
  bool open = port.IsOpen();
  termios during{};
  tcgetattr(0, &during);
  port.ComSend("via stdout");
  clock.WaitUntil(0);  // the next wait sends what was gathered
  std::string got = pty.ReadSome();
  pty.Write("k");
  pollfd p{0, POLLIN, 0};
  poll(&p, 1, 2000);
  int key = port.ComReadChar();
  port.ComClose();
  int flags_after = fcntl(0, F_GETFL);
  dup2(saved_in, 0);
  dup2(saved_out, 1);
  close(saved_in);
  close(saved_out);
  unsetenv("TESSALY_COM3");

  EXPECT_TRUE(open);
  EXPECT_EQ(0u, during.c_lflag & (ECHO | ICANON));
  EXPECT_EQ("via stdout", got);
  EXPECT_EQ('k', key);
  EXPECT_EQ(saved_flags, flags_after);  // O_NONBLOCK given back
}

TEST_F(LinuxSerialPortTest, TelnetSocketFromTheHost) {
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  std::string var = "fd:" + std::to_string(sv[0]);
  setenv("TESSALY_COM1", var.c_str(), 1);
  setenv("TESSALY_TELNET", "1", 1);
  Open();
  port.SetCarrierNotice(true);
  EXPECT_TRUE(port.TelnetOn());
  EXPECT_FALSE(port.HasModemLines());
  port.ComSetDtr(0);  // no modem lines: nothing happens

  const char kCaller[] = "\xff\xfb\x01\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "A\xff\xff\r";
  const std::string caller(kCaller, sizeof kCaller - 1);  // holds NULs
  ASSERT_EQ(static_cast<ssize_t>(caller.size()), write(sv[1], caller.data(), caller.size()));
  ASSERT_TRUE(Arrives(port));
  EXPECT_EQ(1, port.ComCharsWaiting());
  EXPECT_EQ('A', port.ComReadChar());
  EXPECT_EQ(0xff, port.ComReadChar());
  EXPECT_EQ('\r', port.ComReadChar());
  EXPECT_EQ(0, port.ComReadChar());

  port.ComSend("\xff" "b");
  clock.WaitUntil(0);  // the next wait sends what was gathered
  char buf[16];
  ssize_t n = read(sv[1], buf, sizeof buf);
  EXPECT_EQ("\xff\xff" "b", std::string(buf, n > 0 ? n : 0));

  close(sv[1]);  // the caller hangs up: end of file
  EXPECT_EQ(1, port.ComCarrierLost());
  EXPECT_TRUE(port.TakeCarrierNotice());
  port.ComClose();
  close(sv[0]);
}

}  // namespace
}  // namespace folvane
