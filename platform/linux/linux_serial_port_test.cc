#include "platform/linux/linux_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/fakes/host_files.h"
#include "platform/linux/signals.h"
#include "platform/run_time_error.h"
#include "platform/telnet_filter.h"

namespace folvane {
namespace {

const std::string kProbe = "\x1b[6n";
// IAC WILL ECHO, IAC WILL SGA, IAC WILL BINARY, IAC DO BINARY.
const std::string kTelnetOpening("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12);

// A pty pair; the test is the caller on the master side.
struct Pty : PtyPair {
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

// A socket pair; the door's end is named as COM1 (fd:N), the test is the caller on the other.
struct SocketLine {
  int door = -1, caller = -1;
  SocketLine() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
    door = sv[0];
    caller = sv[1];
    setenv("TESSALY_COM1", ("fd:" + std::to_string(door)).c_str(), 1);
  }
  ~SocketLine() {
    close(door);
    close(caller);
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
    unsetenv("TESSALY_CHARSET");
    ClearLineSignalForTest();
  }
  void TearDown() override {
    unsetenv("TESSALY_COM1");
    unsetenv("TESSALY_TELNET");
    unsetenv("TESSALY_CHARSET");
  }
  void Open() { port.ComOpen(1, 0, 8, 0, 0, 2); }

  Pty pty;
  LinuxClock clock;
  LinuxSerialPort port{clock};
};

TEST(RawLineTest, KeepsSpeedAndFormat) {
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

TEST_F(LinuxSerialPortTest, OpensRawWithSpeedUntouchedAndGivesSettingsBackAtTheEnd) {
  termios before;
  ASSERT_EQ(0, tcgetattr(pty.slave, &before));
  before.c_lflag |= ECHO | ICANON | ISIG;
  before.c_iflag |= ICRNL;
  cfsetspeed(&before, B2400);
  ASSERT_EQ(0, tcsetattr(pty.slave, TCSANOW, &before));

  {
    LinuxSerialPort line(clock);
    line.ComOpen(1, 0, 8, 0, 0, 2);
    ASSERT_TRUE(line.IsOpen());
    EXPECT_FALSE(line.HasModemLines());  // a pty answers ENOTTY
    termios during;
    ASSERT_EQ(0, tcgetattr(pty.slave, &during));
    EXPECT_EQ(0u, during.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_EQ(0u, during.c_iflag & ICRNL);
    EXPECT_EQ(0u, during.c_oflag & OPOST);
    EXPECT_EQ(B2400, cfgetospeed(&during));

    // The idle refresh: closed for a while, then opened again. The line stays
    // raw meanwhile: what the caller types is not echoed by the terminal, CR
    // stays CR and Ctrl-C stays a character.
    line.ComClose();
    EXPECT_FALSE(line.IsOpen());
    termios closed;
    ASSERT_EQ(0, tcgetattr(pty.slave, &closed));
    EXPECT_EQ(0u, closed.c_lflag & (ECHO | ICANON | ISIG));
    pty.Write("x\r\x03");
    EXPECT_EQ("", pty.ReadSome(100)) << "echoed while closed";
    line.ComOpen(1, 0, 8, 0, 0, 2);
    EXPECT_EQ('x', line.ComReadChar());
    EXPECT_EQ('\r', line.ComReadChar());
    EXPECT_EQ(3, line.ComReadChar());
    line.ComClose();
  }
  // Given back as found once the line is done with.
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
  EXPECT_NE(0, fcntl(LineSignalFd(), F_GETFD) & FD_CLOEXEC) << "the signal pipe leaks into children";
  raise(SIGPIPE);  // ignored
  EXPECT_EQ(0, port.ComCarrierLost());
  raise(SIGHUP);
  EXPECT_EQ(SIGHUP, LineSignalRaised());
  EXPECT_TRUE(port.TakeCarrierNotice());
  EXPECT_EQ(1, port.ComCarrierLost());
  port.ComSend("gone");
  EXPECT_EQ("", pty.ReadSome(50));
  // Once seen, the self-pipe is drained and no longer watched. The wait that
  // comes next returns at once, since a look at the line (not the session's
  // carrier check) may have been what saw it; the wait after that sleeps.
  double deadline = clock.Monotonic() + 5;
  clock.WaitUntil(deadline);
  EXPECT_LT(clock.Monotonic(), deadline);
  deadline = clock.Monotonic() + 0.1;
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

  // Interrupt and quit from the host are a termination too, not the end of the process.
  for (int signo : {SIGINT, SIGQUIT}) {
    raise(signo);
    EXPECT_EQ(signo, LineSignalRaised());
    EXPECT_TRUE(port.TakeCarrierNotice());
    ClearLineSignalForTest();
  }

  // A signal first seen by a look for the caller's bytes: the wait that
  // follows must not sleep through it.
  port.ComClose();
  LinuxClock fresh_clock;
  LinuxSerialPort fresh{fresh_clock};
  fresh.ComOpen(1, 0, 8, 0, 0, 2);
  raise(SIGHUP);
  EXPECT_EQ(0, fresh.ComCharsWaiting());
  far = fresh_clock.Monotonic() + 5;
  fresh_clock.WaitUntil(far);
  EXPECT_LT(fresh_clock.Monotonic(), far);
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
  bool open = false;
  termios during{};
  std::string got;
  int key = 0;
  {
    LinuxSerialPort line(clock);
    line.ComOpen(3, 0, 8, 0, 0, 2);
    open = line.IsOpen();
    tcgetattr(0, &during);
    line.ComSend("via stdout");
    clock.WaitUntil(0);  // the next wait sends what was gathered
    got = pty.ReadSome();
    pty.Write("k");
    pollfd p{0, POLLIN, 0};
    poll(&p, 1, 2000);
    key = line.ComReadChar();
    line.ComClose();
  }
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
  SocketLine sock;
  setenv("TESSALY_TELNET", "1", 1);
  Open();
  port.SetCarrierNotice(true);
  EXPECT_TRUE(port.TelnetOn());
  EXPECT_FALSE(port.HasModemLines());
  port.ComSetDtr(0);  // no modem lines: nothing happens

  const char kCaller[] = "\xff\xfb\x01\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "A\xff\xff\r";
  const std::string caller(kCaller, sizeof kCaller - 1);  // holds NULs
  ASSERT_EQ(static_cast<ssize_t>(caller.size()), write(sock.caller, caller.data(), caller.size()));
  ASSERT_TRUE(Arrives(port));
  EXPECT_EQ(1, port.ComCharsWaiting());
  EXPECT_EQ('A', port.ComReadChar());
  EXPECT_EQ(0xff, port.ComReadChar());
  EXPECT_EQ('\r', port.ComReadChar());
  EXPECT_EQ(0, port.ComReadChar());

  port.ComSend("\xff" "b");
  clock.WaitUntil(0);  // the next wait sends what was gathered
  char buf[64];
  ssize_t n = read(sock.caller, buf, sizeof buf);
  // The server's opening, the refusal of the caller's echo, then the data with 255 doubled.
  EXPECT_EQ(kTelnetOpening + "\xff\xfe\x01" + "\xff\xff" "b", std::string(buf, n > 0 ? n : 0));

  close(sock.caller);  // the caller hangs up: end of file
  sock.caller = -1;
  EXPECT_EQ(1, port.ComCarrierLost());
  EXPECT_TRUE(port.TakeCarrierNotice());
  port.ComClose();
}

// The line a host hands over in its drop file, as this process sees the handle.
TEST_F(LinuxSerialPortTest, HostLineIsAnInheritedDescriptor) {
  unsetenv("TESSALY_COM1");
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));  // no close-on-exec: as inherited
  int own = fcntl(sv[0], F_DUPFD_CLOEXEC, 3);             // one of the door's own
  const int closed = 1000;  // a number nothing here opens (a freed low one is soon the door's own)
  ASSERT_LT(fcntl(closed, F_GETFD), 0);
  EXPECT_TRUE(InheritedDescriptor(sv[0]));
  EXPECT_FALSE(InheritedDescriptor(own));
  EXPECT_FALSE(InheritedDescriptor(closed));
  EXPECT_FALSE(InheritedDescriptor(-1));

  std::string h = std::to_string(sv[0]);
  {
    LinuxSerialPort line(clock);
    EXPECT_EQ("no line opened", line.Describe());
    line.SetHostLine(sv[0], true);
    line.ComOpen(1, 0, 8, 0, 0, 2);
    EXPECT_TRUE(line.TelnetOn());
    EXPECT_EQ(SerialPort::HangUpKind::kSocket, line.LineHangUpKind());
    EXPECT_EQ("COM1 fd:" + h + " from the drop file (handle " + h + "), socket, telnet, charset cp437", line.Describe());
    // Close-on-exec while the door holds it: the sysop's shell does not get the caller.
    EXPECT_NE(0, fcntl(sv[0], F_GETFD) & FD_CLOEXEC);
    std::string probe = "test -e /proc/self/fd/" + h;
    EXPECT_NE(0, system(probe.c_str())) << "the line leaked into a child";
    line.ComClose();
    // The refresh reopens the same line (its flags now say close-on-exec).
    line.ComOpen(1, 0, 8, 0, 0, 2);
    EXPECT_EQ(sv[0], line.InputFd());
    line.ComClose();
  }
  EXPECT_EQ(0, fcntl(sv[0], F_GETFD) & FD_CLOEXEC) << "flags given back at the end";

  struct Fallback {
    int handle;
    std::string how;
  };
  const Fallback kFallbacks[] = {
      {closed, " (the drop file's handle " + std::to_string(closed) + " is not open here: standard input and output)"},
      {-1, " (the drop file names no handle: standard input and output)"},
  };
  for (const auto& f : kFallbacks) {
    LinuxSerialPort line(clock);
    line.SetHostLine(f.handle, true);
    line.ComOpen(1, 0, 8, 0, 0, 2);
    EXPECT_EQ(STDIN_FILENO, line.InputFd()) << f.handle;
    EXPECT_EQ(STDOUT_FILENO, line.OutputFd()) << f.handle;
    EXPECT_FALSE(line.TelnetOn()) << f.handle;
    EXPECT_EQ("COM1 stdio" + f.how, line.Describe().substr(0, 10 + f.how.size())) << f.handle;
    line.ComClose();
  }
  close(own);
  close(sv[0]);
  close(sv[1]);
}

// A handle that is no line is refused before anything is read from or written to it.
TEST_F(LinuxSerialPortTest, HostHandleThatIsNoLineIsRefused) {
  unsetenv("TESSALY_COM1");
  TempDir dir;
  const std::string file = dir / "host.dat";
  WriteHostFile(file, std::string(4096, 'k'));
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  int own = fcntl(sv[0], F_DUPFD_CLOEXEC, 3);
  struct Case {
    const char* name;
    int fd;
    bool telnet;
    std::string why;
  } const kCases[] = {
      {"a regular file", open(file.c_str(), O_RDWR), true, "is a regular file; a telnet handle (comm type 2) must be a socket"},
      {"/dev/zero", open("/dev/zero", O_RDWR), false, "is a character device; a serial handle (comm type 1) must be"},
      {"a pipe", pipe_fds[0], true, "is a pipe; a telnet handle"},
      {"a directory", open(dir.path().c_str(), O_RDONLY | O_DIRECTORY), true, "is a directory; a telnet handle"},
      {"a socket for a serial line", sv[0], false, "is a socket; a serial handle"},
      {"one of the door's own", own, true, "is one of the door's own descriptors"},
      {"standard error", STDERR_FILENO, true, "is standard error"},
  };
  for (const Case& c : kCases) {
    ASSERT_GE(c.fd, 0) << c.name;
    LinuxSerialPort line(clock);
    line.SetHostLine(c.fd, c.telnet);
    try {
      line.ComOpen(1, 0, 8, 0, 0, 2);
      ADD_FAILURE() << c.name << " was taken as the line";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(kErrDeviceUnavailable, e.code) << c.name;
      const std::string want = "the drop file's handle " + std::to_string(c.fd) + " " + c.why;
      EXPECT_EQ(want, e.detail.substr(0, want.size())) << c.name;
    }
    EXPECT_FALSE(line.IsOpen()) << c.name;
  }
  EXPECT_EQ(std::string(4096, 'k'), ReadHostFile(file)) << "nothing written to the host's file";
  for (int fd : {kCases[0].fd, kCases[1].fd, kCases[3].fd, own, pipe_fds[0], pipe_fds[1], sv[0], sv[1]}) close(fd);
}

TEST_F(LinuxSerialPortTest, DescribesTheLineItOpened) {
  setenv("TESSALY_CHARSET", "UTF-8", 1);
  Open();
  EXPECT_EQ("COM1 " + pty.name + " from TESSALY_COM1, terminal, no telnet, charset utf-8", port.Describe());
  EXPECT_EQ(SerialPort::HangUpKind::kNone, port.LineHangUpKind());
  port.ComClose();
  setenv("TESSALY_CHARSET", "koi8-r", 1);
  try {
    Open();
    ADD_FAILURE() << "an unknown charset opened";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(68, e.code);
    EXPECT_NE(std::string::npos, e.detail.find("koi8-r")) << e.detail;
  }
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(LinuxSerialPortTest, ShutdownHangsUpASocket) {
  SocketLine sock;
  Open();
  port.ComSend("bye\r\n");
  port.ComShutdown();  // what waits goes out first
  port.ComSend("dropped");
  char buf[64];
  std::string got;
  for (ssize_t n; (n = read(sock.caller, buf, sizeof buf)) > 0;) got.append(buf, n);
  EXPECT_EQ("bye\r\n", got) << "then end of file";
  EXPECT_EQ(1, port.ComCarrierLost());
  port.ComClose();

  // A pty has nothing to shut down.
  setenv("TESSALY_COM1", pty.name.c_str(), 1);
  Open();
  port.ComShutdown();
  EXPECT_EQ(0, port.ComCarrierLost());
}

// The door's sends and the caller's keys on one UTF-8 line, with telnet on top.
TEST_F(LinuxSerialPortTest, Utf8CallerBothWays) {
  SocketLine sock;
  setenv("TESSALY_TELNET", "1", 1);
  setenv("TESSALY_CHARSET", "utf-8", 1);
  Open();
  port.ComSend("\xc9\xcd" "\x1b[1;3");  // a sequence split across sends
  port.ComSend("3m\xff\xbb");
  clock.WaitUntil(0);
  char buf[256];
  ssize_t n = read(sock.caller, buf, sizeof buf);
  // No 255 doubling is left to do: UTF-8 has no byte 255.
  EXPECT_EQ(kTelnetOpening + "\u2554\u2550\x1b[1;33m\u00a0\u2557", std::string(buf, n > 0 ? n : 0));

  const std::string caller = "\u00e9\xff\xff\xc3" "\xff\xfb\x1f" "\xa9" "\x9b" "1\r";  // IAC inside a character
  ASSERT_EQ(static_cast<ssize_t>(caller.size()), write(sock.caller, caller.data(), caller.size()));
  ASSERT_TRUE(Arrives(port));
  std::string typed;
  for (int c; (c = port.ComReadChar()) != 0;) typed.push_back(static_cast<char>(c));
  EXPECT_EQ("\x82\x82" "1\r", typed);
  port.ComClose();
}

// A relay that writes the caller's keys to the door before it reads what
// the door sends (as socat does): while the door's send waits it must go on
// taking the keys, or neither side moves again.
TEST_F(LinuxSerialPortTest, FloodWhileSendingStallsNeitherSide) {
  SocketLine sock;
  Open();
  port.SetCarrierNotice(true);
  const size_t kPage = 8 << 20;
  std::atomic<size_t> received{0};
  std::atomic<bool> relay_done{false};
  std::thread relay([&] {
    std::string keys(64 << 10, 'k');
    char buf[65536];
    while (received < kPage) {
      if (write(sock.caller, keys.data(), keys.size()) < 0) break;  // blocks while the door does not read
      ssize_t n = read(sock.caller, buf, sizeof buf);
      if (n <= 0) break;
      received += static_cast<size_t>(n);
    }
    relay_done = true;
  });
  auto start = std::chrono::steady_clock::now();
  port.ComSend(std::string(kPage, 'p'));
  clock.WaitUntil(0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The door reads on as it would at its next prompt, until the relay has the whole page.
  auto end = start + std::chrono::seconds(30);
  while (!relay_done && std::chrono::steady_clock::now() < end) {
    if (port.ComReadChar() == 0) clock.WaitUntil(clock.Monotonic() + 0.01);
  }
  if (!relay_done) shutdown(sock.door, SHUT_RDWR);
  relay.join();
  EXPECT_LT(seconds, 20.0);
  EXPECT_FALSE(port.TakeCarrierNotice()) << "the flood ended as a dead line";
  EXPECT_EQ(kPage, received.load());
  port.ComClose();
}

// Telnet requests that arrive while a send is blocked are answered after
// it, one answer per option however often the peer asked.
TEST_F(LinuxSerialPortTest, TelnetAnswersWaitOutABlockedSendOnePerOption) {
  SocketLine sock;
  setenv("TESSALY_TELNET", "1", 1);
  Open();
  port.SetCarrierNotice(true);
  const size_t kPage = 1 << 20;
  std::string seen;
  std::thread peer([&] {
    std::string asks;
    for (int i = 0; i < 1000; ++i) asks += "\xff\xfb" + std::string(1, '\0') + "\xff\xfc" + std::string(1, '\0');
    asks += "\xff\xfd\x18";  // DO TERMINAL-TYPE
    if (write(sock.caller, asks.data(), asks.size()) != static_cast<ssize_t>(asks.size())) return;
    usleep(300 * 1000);  // the door's send waits meanwhile
    char buf[65536];
    pollfd p{sock.caller, POLLIN, 0};
    while (poll(&p, 1, seen.size() >= kTelnetOpening.size() + kPage + 6 ? 200 : 5000) > 0) {
      ssize_t n = read(sock.caller, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
  });
  port.ComSend(std::string(kPage, 'p'));
  clock.WaitUntil(0);  // sends the page, reading the requests while it waits
  clock.WaitUntil(0);  // and then the answers
  peer.join();
  EXPECT_FALSE(port.TakeCarrierNotice());
  ASSERT_EQ(kTelnetOpening.size() + kPage + 6, seen.size());
  EXPECT_EQ("\xff\xfe" + std::string(1, '\0') + "\xff\xfc\x18", seen.substr(seen.size() - 6))
      << "DONT BINARY, where the toggling left it, and WONT TERMINAL-TYPE";
  port.ComClose();
}

// A peer that floods requests while the door's send waits, then falls
// silent and never reads: the line is lost at once, and nothing more is
// written (a write would wait for the send time-out).
TEST_F(LinuxSerialPortTest, AFloodDuringABlockedSendIsALostLineAndNothingMoreIsWritten) {
  SocketLine sock;
  setenv("TESSALY_TELNET", "1", 1);
  Open();
  port.SetCarrierNotice(true);
  std::string toggles;
  // Just enough to be owed one answer past the limit: then nothing more comes.
  for (int i = 0; i <= kMaxOwedAnswers / 2; ++i) toggles += "\xff\xfb" + std::string(1, '\0') + "\xff\xfc" + std::string(1, '\0');
  std::thread peer([&] {
    for (size_t at = 0; at < toggles.size();) {
      ssize_t n = write(sock.caller, toggles.data() + at, toggles.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
  });
  auto start = std::chrono::steady_clock::now();
  port.ComSend(std::string(4 << 20, 'p'));
  clock.WaitUntil(0);
  peer.join();
  EXPECT_TRUE(port.TakeCarrierNotice());
  EXPECT_EQ(1, port.ComCarrierLost());
  port.ComSend("after");
  port.ComClose();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
}

}  // namespace
}  // namespace folvane
