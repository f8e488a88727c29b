// The caller's line: what the door needs of a serial driver (open, close,
// send, read, the carrier and DTR, draining and hanging up), the line its host
// named, and the carrier-lost notice. Every operation is harmless while not open.
#pragma once

#include <string>
#include <string_view>

namespace folvane {

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // port 1-4; irq 0 = the port's usual line; speed 0 leaves speed and format
  // as the BBS set them; flow 2 = RTS/CTS. Raises DTR and RTS. Port 0 opens nothing.
  // A device that cannot be opened throws RunTimeError (68 Device unavailable / 57).
  virtual void ComOpen(int port, int irq, int data_bits, int parity, long speed, int flow) = 0;
  // Releases the port with DTR as last set, so the call survives.
  virtual void ComClose() = 0;
  // Sends each byte in order; on a hang-up drops the rest and raises the notice.
  virtual void ComSend(std::string_view bytes) = 0;
  // The next received character, 0 when none.
  virtual int ComReadChar() = 0;
  // 1 when a character is queued, else 0; with the carrier gone raises the notice and gives 0.
  virtual int ComCharsWaiting() = 0;
  // 1 when the port is open and the carrier is gone, else 0.
  virtual int ComCarrierLost() = 0;
  // 0 lowers DTR, 1 raises it; RTS stays raised.
  virtual void ComSetDtr(int on) = 0;
  // Discards every queued character.
  virtual void ComFlushInput() = 0;
  // Writes now whatever ComSend has gathered (a line writes it before every
  // wait, read, line change and close anyway). The door calls it before it
  // blocks without a wait of its own, such as the sysop's shell.
  virtual void ComDrain() {}

  // The carrier-lost notice: while enabled, a carrier loss seen by the driver
  // raises it; TakeCarrierNotice reports it once. Enabling clears a stale notice.
  virtual void SetCarrierNotice(bool enabled) = 0;
  virtual bool TakeCarrierNotice() = 0;
  virtual bool IsOpen() const = 0;

  // How this line hangs up at a goodbye: kModem drops DTR and sends the modem's
  // hang-up command (a real serial device); kSocket shuts the socket down both
  // ways (ComShutdown); kNone sends nothing (a pty, standard I/O, a pipe).
  enum class HangUpKind { kModem, kSocket, kNone };
  virtual HangUpKind LineHangUpKind() const { return HangUpKind::kModem; }
  // Shuts a socket line down both ways so the host sees the caller gone.
  virtual void ComShutdown() {}
  // The line the host named in its drop file: an inherited descriptor (-1 when
  // none) and whether it speaks telnet. Called before ComOpen; the line's own
  // setting (TESSALY_COMn) still wins.
  virtual void SetHostLine(int handle, bool telnet) {
    (void)handle;
    (void)telnet;
  }
  // The port whose line the environment names, for a drop file that says
  // local: `port` when its own is named, else the lowest one that is; 0 when
  // none is (a sysop at a console: the session stays local).
  virtual int NamedPort(int port) const {
    (void)port;
    return 0;
  }
  // One line for the diagnostic log: which line was chosen and how.
  virtual std::string Describe() const { return {}; }
};

}  // namespace folvane
