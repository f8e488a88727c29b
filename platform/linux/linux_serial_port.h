// The caller's line on Linux: the descriptor, its termios, the send buffer
// and carrier detection. Which line COMn is comes from line_choice; what it
// speaks (telnet, UTF-8) is the line codec's. A terminal line is made raw
// from the first open to the end of the session, across every close and
// reopen; a serial line keeps HUPCL cleared so DTR stays as last set.
// Hang-ups (DCD low, POLLHUP, EIO, end of file, SIGHUP, SIGTERM, SIGINT,
// SIGQUIT) are carrier loss.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "platform/line_codec.h"
#include "platform/linux/line_choice.h"
#include "platform/linux/linux_clock.h"
#include "platform/serial_port.h"

namespace folvane {

// Raw mode for the session: no echo, no line editing, no signals, CR stays
// CR, no output processing, no software flow control. Speed and character
// format are left alone; `rts_cts` sets CRTSCTS; `serial` clears HUPCL.
void MakeRawLine(termios& t, bool serial, bool rts_cts);

class LinuxSerialPort : public SerialPort {
 public:
  explicit LinuxSerialPort(LinuxClock& clock);
  // Gives a terminal line its settings back and the host's descriptor its flags.
  ~LinuxSerialPort() override;
  LinuxSerialPort(const LinuxSerialPort&) = delete;
  LinuxSerialPort& operator=(const LinuxSerialPort&) = delete;

  void ComOpen(int port, int irq, int data_bits, int parity, long speed, int flow) override;
  // Keeps the line raw (the idle refresh reopens it at once); settings go back at the end.
  void ComClose() override;
  void ComSend(std::string_view bytes) override;
  int ComReadChar() override;
  int ComCharsWaiting() override;
  int ComCarrierLost() override;
  void ComSetDtr(int on) override;
  void ComFlushInput() override;
  void ComDrain() override { Flush(); }
  void SetCarrierNotice(bool enabled) override;
  bool TakeCarrierNotice() override;
  bool IsOpen() const override { return open_; }
  // kModem where the modem-line ioctls answer, kSocket on a socket, else kNone
  // (as found at the last open; kNone before any).
  HangUpKind LineHangUpKind() const override { return hang_up_kind_; }
  // Sends what waits, then shuts a socket line down both ways; the line is gone after.
  void ComShutdown() override;
  // Looks at the handle now, before the door opens anything of its own.
  void SetHostLine(int handle, bool telnet) override;
  int NamedPort(int port) const override;
  std::string Describe() const override;

  // The open line's descriptors (-1 while closed) and whether it has modem lines.
  int InputFd() const { return open_ ? in_ : -1; }
  int OutputFd() const { return open_ ? out_ : -1; }
  bool HasModemLines() const { return modem_; }
  bool TelnetOn() const { return codec_.Telnet(); }

 private:
  // A descriptor as the line found it at its first take-over.
  struct SavedFd {
    int fd = -1;
    int flags = 0;     // file status flags (O_NONBLOCK)
    int fd_flags = 0;  // descriptor flags (FD_CLOEXEC)
    bool tty = false;
    termios attrs{};
  };
  enum class Keep { kUpToBound, kDropBeyond, kNothing };
  void TakeOver(SavedFd& saved, int fd, bool set_raw, bool rts_cts);
  void GiveBack(SavedFd& saved);
  // Gives the last line back as it was found (a new line, or the end).
  void Release();
  ssize_t ReadOnce(Keep keep);
  bool Fill();
  bool LineGone();
  bool SignalSeen();
  bool DcdLow();
  void NoteHangup();
  void RaiseNotice() {
    if (notice_enabled_) notice_raised_ = true;
  }
  bool WriteAll(std::string_view data);
  // Writes what ComSend gathered; runs before every wait or sleep of the
  // clock, before line changes and at close, so the order on the line holds.
  void Flush();

  LinuxClock& clock_;
  bool open_ = false;
  int port_ = 0;
  LineChoice choice_;
  bool host_set_ = false;
  HostLine host_;
  std::string line_key_;  // the last line opened, to keep its state across a reopen
  int in_ = -1, out_ = -1;
  int held_fd_ = -1;  // the device of the last close, kept open so a pty bridge sees no hang-up
  std::string held_path_;
  SavedFd saved_in_, saved_out_;
  bool modem_ = false;
  HangUpKind hang_up_kind_ = HangUpKind::kNone;
  std::string kind_word_;  // what the line is, for Describe
  LineCodec codec_;
  bool hung_up_ = false;
  bool notice_enabled_ = false;
  bool notice_raised_ = false;
  std::string buf_;
  size_t pos_ = 0;
  std::string pending_out_;
  std::string spare_out_;  // the last send's buffer, emptied, for the next
  int flush_hook_ = 0;
  // Between two waits the line is looked at once: what a read or poll()
  // (the wait's own included) said holds until the next wait begins.
  void ForgetLooks();
  uint64_t polls_seen_ = 0;  // the clock's wait polls already taken into account
  bool seen_up_ = false;     // the line answered: not hung up
  bool drained_ = false;     // a read took all there was
};

}  // namespace folvane
