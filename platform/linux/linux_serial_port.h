// The caller's line on Linux. COMn is named by TESSALY_COMn: a device path
// (default /dev/ttyS(n-1); a serial line or a pty), "stdio" (fds 0 and 1) or
// "fd:N" (a descriptor the host left open). A terminal line is made raw for
// the session and given back at close; a serial line keeps HUPCL cleared so
// DTR stays as last set. TESSALY_TELNET=1 puts the telnet filter on the line.
// Hang-ups (DCD low, POLLHUP, EIO, end of file, SIGHUP, SIGTERM) are carrier loss.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "platform/linux/linux_clock.h"
#include "platform/serial_port.h"
#include "platform/telnet_filter.h"

namespace folvane {

// What TESSALY_COMn names.
struct LineName {
  enum Kind { kDevice, kStdio, kDescriptor, kInvalid } kind = kInvalid;
  std::string path;  // kDevice
  int fd = -1;       // kDescriptor
};
// `value` is the variable's text, or null when it is unset.
LineName ParseLineName(const char* value, int port);

// Raw mode for the session: no echo, no line editing, no signals, CR stays
// CR, no output processing, no software flow control. Speed and character
// format are left alone; `rts_cts` sets CRTSCTS; `serial` clears HUPCL.
void MakeRawLine(termios& t, bool serial, bool rts_cts);

class LinuxSerialPort : public SerialPort {
 public:
  explicit LinuxSerialPort(LinuxClock& clock);
  ~LinuxSerialPort() override;
  LinuxSerialPort(const LinuxSerialPort&) = delete;
  LinuxSerialPort& operator=(const LinuxSerialPort&) = delete;

  void ComOpen(int port, int irq, int data_bits, int parity, long speed, int flow) override;
  void ComClose() override;
  void ComSend(std::string_view bytes) override;
  int ComReadChar() override;
  int ComCharsWaiting() override;
  int ComCarrierLost() override;
  void ComSetDtr(int on) override;
  void ComFlushInput() override;
  void SetCarrierNotice(bool enabled) override;
  bool TakeCarrierNotice() override;
  bool IsOpen() const override { return open_; }

  // The open line's descriptors (-1 while closed) and whether it has modem lines.
  int InputFd() const { return open_ ? in_ : -1; }
  int OutputFd() const { return open_ ? out_ : -1; }
  bool HasModemLines() const { return modem_; }
  bool TelnetOn() const { return telnet_; }

 private:
  struct SavedFd {
    int fd = -1;
    int flags = 0;
    bool tty = false;
    termios attrs{};
  };
  void TakeOver(SavedFd& saved, int fd, bool set_raw, bool rts_cts);
  void GiveBack(SavedFd& saved);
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
  LineName line_;
  std::string line_key_;  // the last line opened, to keep its buffer across a reopen
  int in_ = -1, out_ = -1;
  int held_fd_ = -1;  // the device of the last close, kept open so a pty bridge sees no hang-up
  std::string held_path_;
  SavedFd saved_in_, saved_out_;
  bool modem_ = false;
  bool telnet_ = false;
  bool hung_up_ = false;
  bool signal_seen_ = false;
  bool notice_enabled_ = false;
  bool notice_raised_ = false;
  std::string buf_;
  size_t pos_ = 0;
  TelnetInput telnet_in_;
  std::string pending_out_;
  int flush_hook_ = 0;
  // Between two waits the line is looked at once: what a read or poll()
  // (the wait's own included) said holds until the next wait begins.
  void ForgetLooks();
  uint64_t polls_seen_ = 0;  // the clock's wait polls already taken into account
  bool seen_up_ = false;     // the line answered: not hung up
  bool drained_ = false;     // a read took all there was
};

}  // namespace folvane
