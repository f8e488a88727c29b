#include "platform/linux/linux_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/hot_path.h"
#include "platform/linux/posix_file_system.h"
#include "platform/linux/signals.h"
#include "platform/run_time_error.h"

namespace folvane {
namespace {

constexpr int kFlowRtsCts = 2;
// Received bytes read ahead of the door at most; the rest waits in the kernel.
constexpr size_t kMaxBuffered = 64 * 1024;
constexpr size_t kReadChunk = 4096;
// A send that makes no progress this long (CTS held low, a caller that never
// reads) is a dead line.
constexpr double kSendStallSeconds = 60;
// Sends are gathered up to this size between waits.
constexpr size_t kSendBatchBytes = 32768;
constexpr int kSendPollMs = 1000;

int16_t OpenErrorCode(int err) {
  switch (err) {
    case ENOENT: case ENXIO: case ENODEV: case EBUSY: case EBADF: case ENOTTY: return kErrDeviceUnavailable;
    default: return ErrorCodeForErrno(err);
  }
}

[[noreturn]] void FailOpen(const std::string& what, int err) {
  Fail(OpenErrorCode(err), what + ": " + std::strerror(err));
}

speed_t SpeedConstant(long speed) {
  switch (speed) {
    case 300: return B300; case 1200: return B1200; case 2400: return B2400; case 4800: return B4800;
    case 9600: return B9600; case 19200: return B19200; case 38400: return B38400;
    case 57600: return B57600; case 115200: return B115200; default: return B0;
  }
}

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev && sa.st_ino == sb.st_ino;
}

// What a line is, in a word or two for the diagnostic log.
std::string KindWord(int fd, bool modem) {
  struct stat st;
  if (modem) return "serial line";
  if (fstat(fd, &st) != 0) return "descriptor";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (isatty(fd)) return "terminal";
  if (S_ISCHR(st.st_mode)) return "character device";
  return "file";
}

}  // namespace

void MakeRawLine(termios& t, bool serial, bool rts_cts) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD;
  if (rts_cts) t.c_cflag |= CRTSCTS;
  if (serial) t.c_cflag &= ~HUPCL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

LinuxSerialPort::LinuxSerialPort(LinuxClock& clock) : clock_(clock) {
  flush_hook_ = clock_.AddBeforeWait([this] {
    Flush();
    ForgetLooks();  // a wait begins: whatever was learnt of the line is old now
  });
}

LinuxSerialPort::~LinuxSerialPort() {
  ComClose();
  Release();
  clock_.RemoveBeforeWait(flush_hook_);
  if (held_fd_ >= 0) close(held_fd_);
}

int LinuxSerialPort::NamedPort(int port) const { return folvane::NamedPort(port, std::getenv); }

void LinuxSerialPort::SetHostLine(int handle, bool telnet) {
  host_ = ExamineHostLine(handle, telnet);
  host_set_ = true;
}

void LinuxSerialPort::TakeOver(SavedFd& saved, int fd, bool set_raw, bool rts_cts) {
  if (saved.fd < 0) {
    // The first take-over of this line: what is found here is given back at the end.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) FailOpen("fd " + std::to_string(fd), errno);
    saved.flags = flags;
    saved.fd_flags = fcntl(fd, F_GETFD);
    saved.tty = set_raw && isatty(fd) && tcgetattr(fd, &saved.attrs) == 0;
    // A serial line keeps HUPCL cleared after the session too.
    if (saved.tty && modem_) saved.attrs.c_cflag &= ~HUPCL;
  }
  saved.fd = fd;  // a reopened device has a new descriptor
  fcntl(fd, F_SETFL, saved.flags | O_NONBLOCK);
  // Whatever the door starts (the sysop's shell) must not get the caller's line.
  fcntl(fd, F_SETFD, (saved.fd_flags < 0 ? 0 : saved.fd_flags) | FD_CLOEXEC);
  if (saved.tty) {
    termios raw = saved.attrs;
    MakeRawLine(raw, modem_, rts_cts);
    tcsetattr(fd, TCSANOW, &raw);
  }
}

void LinuxSerialPort::GiveBack(SavedFd& saved) {
  if (saved.fd < 0) return;
  if (saved.tty) tcsetattr(saved.fd, TCSANOW, &saved.attrs);
  fcntl(saved.fd, F_SETFL, saved.flags);
  if (saved.fd_flags >= 0) fcntl(saved.fd, F_SETFD, saved.fd_flags);
  saved = SavedFd{};
}

void LinuxSerialPort::Release() {
  GiveBack(saved_out_);
  GiveBack(saved_in_);
}

void LinuxSerialPort::ComOpen(int port, int, int data_bits, int parity, long speed, int flow) {
  if (port <= 0) return;
  if (open_) ComClose();
  InstallLineSignals();

  LineChoice choice = ChooseLineFromEnvironment(port, host_set_ ? &host_ : nullptr);
  std::string var = "TESSALY_COM" + std::to_string(port);

  std::string key = LineKey(choice.name);
  if (key != line_key_) {
    Release();  // another line than before: the old one goes back as it was
    buf_.clear();
    pos_ = 0;
    codec_.Reset();
    line_key_ = key;
  }

  int in = -1, out = -1;
  switch (choice.name.kind) {
    case LineName::kInvalid:
    case LineName::kStdio:
      in = STDIN_FILENO;
      out = STDOUT_FILENO;
      break;
    case LineName::kDescriptor:
      in = out = choice.name.fd;
      break;
    case LineName::kDevice: {
      int fd;
      do fd = open(choice.name.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      while (fd < 0 && errno == EINTR);
      if (fd < 0) {
        // The same device as before that has gone away (a bridge that hung
        // up meanwhile): carry on with the kept descriptor, which reports the hang-up.
        if (held_fd_ < 0 || held_path_ != choice.name.path) FailOpen(choice.name.path, errno);
        fd = held_fd_;
        held_fd_ = -1;
      }
      in = out = fd;
      break;
    }
  }
  if (fcntl(in, F_GETFD) < 0) FailOpen(var, errno);
  if (out != in && fcntl(out, F_GETFD) < 0) FailOpen(var, errno);
  if (held_fd_ >= 0 && held_fd_ != in) {
    close(held_fd_);
    held_fd_ = -1;
  }

  int bits = 0;
  modem_ = ioctl(in, TIOCMGET, &bits) == 0;
  bool rts_cts = modem_ && flow == kFlowRtsCts;
  TakeOver(saved_in_, in, true, rts_cts);
  if (out != in) TakeOver(saved_out_, out, !SameTerminal(in, out), rts_cts);
  if (speed > 0 && saved_in_.tty) {
    termios t;
    if (tcgetattr(in, &t) == 0) {
      speed_t s = SpeedConstant(speed);
      if (s != B0) cfsetspeed(&t, s);
      t.c_cflag &= ~(CSIZE | PARENB | PARODD);
      t.c_cflag |= data_bits == 7 ? CS7 : CS8;
      if (parity == 1) t.c_cflag |= PARENB | PARODD;
      if (parity == 2) t.c_cflag |= PARENB;
      tcsetattr(in, TCSANOW, &t);
    }
  }
  if (modem_) {
    int up = TIOCM_DTR | TIOCM_RTS;
    ioctl(in, TIOCMBIS, &up);
  }

  port_ = port;
  choice_ = choice;
  in_ = in;
  out_ = out;
  hang_up_kind_ = modem_ ? HangUpKind::kModem : IsSocket(in) ? HangUpKind::kSocket : HangUpKind::kNone;
  kind_word_ = KindWord(in, modem_);
  codec_.Configure(choice.telnet, choice.charset);
  hung_up_ = false;
  open_ = true;
  ForgetLooks();
  // A telnet line is opened as a server opens it; once per line, not at every refresh.
  pending_out_ += codec_.Opening();
  clock_.Watch(in_);
  if (!SignalSeen()) clock_.Watch(LineSignalFd());
}

void LinuxSerialPort::ComClose() {
  if (!open_) return;
  Flush();
  clock_.Unwatch(in_);  // the signal pipe stays watched: it may serve the whole program
  if (choice_.name.kind == LineName::kDevice) {
    // Kept until the next open or the end of the program: closing the last
    // descriptor of a pty would hang up the bridge on the other side.
    if (held_fd_ >= 0) close(held_fd_);
    held_fd_ = in_;
    held_path_ = choice_.name.path;
  }
  in_ = out_ = -1;
  open_ = false;
}

FOLVANE_HOT void LinuxSerialPort::ForgetLooks() {
  seen_up_ = drained_ = false;
  polls_seen_ = clock_.Polls();
}

void LinuxSerialPort::ComShutdown() {
  if (!open_ || hang_up_kind_ != HangUpKind::kSocket) return;
  Flush();
  shutdown(in_, SHUT_RDWR);
  if (out_ != in_ && IsSocket(out_)) shutdown(out_, SHUT_RDWR);
  NoteHangup();
}

std::string LinuxSerialPort::Describe() const {
  if (port_ == 0) return "no line opened";
  std::string s = DescribeChoice(choice_, port_, host_);
  s += ", " + kind_word_;
  s += codec_.Telnet() ? ", telnet" : ", no telnet";
  s += std::string(", charset ") + LineCharsetName(codec_.Charset());
  return s;
}

FOLVANE_HOT bool LinuxSerialPort::SignalSeen() { return LineSignalSeen(clock_); }

void LinuxSerialPort::NoteHangup() {
  if (!hung_up_) {
    hung_up_ = true;
    clock_.Unwatch(in_);  // a hung-up line polls readable forever
    clock_.Wake();        // so the wait that comes next must not sleep through the loss
  }
  RaiseNotice();
}

FOLVANE_HOT bool LinuxSerialPort::DcdLow() {
  if (!modem_) return false;
  int bits = 0;
  if (ioctl(in_, TIOCMGET, &bits) == 0) return !(bits & TIOCM_CAR);
  if (errno == EIO) NoteHangup();  // the kernel hung the line up
  return hung_up_;
}

FOLVANE_HOT ssize_t LinuxSerialPort::ReadOnce(Keep keep) {
  char tmp[kReadChunk];
  ssize_t n;
  do n = read(in_, tmp, sizeof tmp);
  while (n < 0 && errno == EINTR && !LineSignalRaised());
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  if (n <= 0) {
    NoteHangup();  // end of file, EIO, a reset connection
    return -1;
  }
  drained_ = false;  // bytes came: there may be more (Fill says when a read took all)
  std::string_view wire(tmp, static_cast<size_t>(n));
  // The codec sees every byte, kept or not. Its telnet answers are taken
  // after a look for the caller's bytes, a flush of the input and a send,
  // never while a send waits: they are held meanwhile, one per option.
  if (keep == Keep::kNothing) {
    std::string dropped;
    codec_.Decode(wire, dropped);
  } else {
    if (pos_ > 0 && pos_ * 2 >= buf_.size()) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    size_t before = buf_.size();
    codec_.Decode(wire, buf_);
    size_t bound = std::max(before, pos_ + kMaxBuffered);
    if (keep == Keep::kDropBeyond && buf_.size() > bound) buf_.resize(bound);
  }
  if (codec_.Flooded()) {
    NoteHangup();  // a peer that asks faster than it can be answered is a lost line
    return -1;
  }
  return n;
}

FOLVANE_HOT bool LinuxSerialPort::Fill() {
  if (hung_up_) return false;
  Flush();  // a look for the caller's keys first sends what the caller should see
  if (drained_) return false;  // read to the end since the last wait: the next wait finds more
  size_t before = buf_.size() - pos_;
  while (!hung_up_ && buf_.size() - pos_ < kMaxBuffered) {
    ssize_t n = ReadOnce(Keep::kUpToBound);
    if (n <= 0) break;
    if (buf_.size() - pos_ > before) {
      // The line is up, and a short read took all there was.
      seen_up_ = true;
      drained_ = static_cast<size_t>(n) < kReadChunk;
      break;
    }
    // else only telnet commands so far: read on
  }
  codec_.TakeAnswers(pending_out_);
  return buf_.size() - pos_ > before;
}

FOLVANE_HOT bool LinuxSerialPort::LineGone() {
  if (hung_up_ || SignalSeen()) return true;
  if (DcdLow()) return true;
  pollfd p{in_, POLLIN | POLLRDHUP, 0};
  int r = 1;
  if (clock_.Polls() != polls_seen_ && clock_.LastEvents(in_) != 0) {
    p.revents = clock_.LastEvents(in_);  // the wait that just ended looked already
  } else if (seen_up_) {
    p.revents = 0;  // looked at since the last wait
  } else {
    do r = poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
  }
  polls_seen_ = clock_.Polls();
  if (r > 0) {
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) {
      NoteHangup();
      return true;
    }
    if ((p.revents & POLLIN) && pos_ == buf_.size()) Fill();  // finds an end of file
  }
  if (r >= 0 && !hung_up_) seen_up_ = true;
  return hung_up_;
}

FOLVANE_HOT int LinuxSerialPort::ComCarrierLost() {
  if (!open_) return 0;
  return LineGone() ? 1 : 0;
}

FOLVANE_HOT int LinuxSerialPort::ComCharsWaiting() {
  if (!open_) return 0;
  if (LineGone()) {
    RaiseNotice();
    return 0;
  }
  if (pos_ == buf_.size()) Fill();
  return pos_ < buf_.size() ? 1 : 0;
}

FOLVANE_HOT int LinuxSerialPort::ComReadChar() {
  if (!open_) return 0;
  if (pos_ == buf_.size() && !Fill()) return 0;
  return static_cast<unsigned char>(buf_[pos_++]);
}

FOLVANE_HOT bool LinuxSerialPort::WriteAll(std::string_view data) {
  double stalled_since = -1;
  while (!data.empty()) {
    ssize_t n = write(out_, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      stalled_since = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (SignalSeen()) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      double now = clock_.Monotonic();
      if (stalled_since < 0) stalled_since = now;
      if (now - stalled_since >= kSendStallSeconds) {
        NoteHangup();
        return false;
      }
      // While the send waits, the caller's bytes are still taken in (beyond
      // the buffer they are dropped): a relay that blocks on writing them to
      // us would otherwise stop reading what we send, and neither side moves.
      pollfd p[3] = {{out_, POLLOUT, 0}, {in_, POLLIN, 0}, {LineSignalFd(), POLLIN, 0}};
      size_t count = 2, in_at = 1;
      if (in_ == out_) {
        p[0].events |= POLLIN;
        p[1] = p[2];
        count = 1;
        in_at = 0;
      }
      if (LineSignalFd() >= 0) ++count;
      int r = poll(p, count, kSendPollMs);
      if (r < 0 && errno != EINTR) {
        NoteHangup();
        return false;
      }
      if (SignalSeen()) return false;
      if (r > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        NoteHangup();
        return false;
      }
      if (r > 0 && !hung_up_ && (p[in_at].revents & (POLLIN | POLLHUP)) && ReadOnce(Keep::kDropBeyond) < 0) return false;
      if (notice_enabled_ && DcdLow()) return false;
      continue;
    }
    NoteHangup();  // EIO, EPIPE, ECONNRESET: the caller is gone
    return false;
  }
  return true;
}

FOLVANE_HOT void LinuxSerialPort::ComSend(std::string_view bytes) {
  if (!open_ || bytes.empty()) return;
  // A dead line drops the send at once. Carrier low only counts while the
  // notice is on: the hang-up sequence talks to the modem after DTR drops.
  if (hung_up_ || SignalSeen() || (notice_enabled_ && DcdLow())) {
    RaiseNotice();
    return;
  }
  codec_.Encode(bytes, pending_out_);
  if (pending_out_.size() >= kSendBatchBytes) Flush();
}

FOLVANE_HOT void LinuxSerialPort::Flush() {
  if (!open_ || pending_out_.empty()) return;
  if (codec_.Flooded()) {
    pending_out_.clear();  // a peer that floods and does not read would hold every write to its time-out
    return;
  }
  // What is sent is taken out of pending_out_, which takes what comes
  // meanwhile; the two buffers swap roles, so a send of ordinary size costs
  // no allocation. Telnet answers owed during the send go with the next one.
  std::string data = std::move(spare_out_);
  data.clear();
  data.swap(pending_out_);
  if (!WriteAll(data)) RaiseNotice();
  codec_.TakeAnswers(pending_out_);
  data.clear();
  if (data.capacity() <= 2 * kSendBatchBytes) spare_out_ = std::move(data);
}

void LinuxSerialPort::ComSetDtr(int on) {
  if (!open_ || !modem_) return;
  Flush();
  int dtr = TIOCM_DTR;
  ioctl(in_, on ? TIOCMBIS : TIOCMBIC, &dtr);
}

void LinuxSerialPort::ComFlushInput() {
  if (!open_) return;
  buf_.clear();
  pos_ = 0;
  drained_ = false;
  codec_.DropPartialInput();  // half a character goes with the rest
  if (saved_in_.tty && !codec_.Telnet()) {
    tcflush(in_, TCIFLUSH);
    return;
  }
  // A socket, a pipe or a telnet line: what has arrived so far is read and
  // dropped; the telnet layer still sees it, so negotiations are answered.
  for (size_t total = 0; total < 16 * kMaxBuffered && !hung_up_;) {
    ssize_t n = ReadOnce(Keep::kNothing);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  codec_.TakeAnswers(pending_out_);
}

void LinuxSerialPort::SetCarrierNotice(bool enabled) {
  notice_enabled_ = enabled;
  notice_raised_ = false;
}

FOLVANE_HOT bool LinuxSerialPort::TakeCarrierNotice() {
  // Only what is already known: this runs at every safe point.
  if (notice_enabled_ && open_ && (hung_up_ || LineSignalRaised())) notice_raised_ = true;
  bool raised = notice_raised_;
  notice_raised_ = false;
  return raised;
}

}  // namespace folvane
