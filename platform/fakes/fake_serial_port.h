// A scripted caller's line for tests: caller bytes that arrive at virtual
// times, every sent byte kept, every line change in a log ("open 1 0",
// "close", "dtr 0", "notice off", "flush", "shutdown", sends coalesced as
// "send ..."), and a carrier that can drop at a virtual time. Like the real
// line it gathers sends and writes them only before a wait, a read, a line
// change, a close or ComDrain: Delivered() is what has reached the caller.
// With the line codec on (SetLineCodec), the caller's bytes and everything
// sent are wire bytes (telnet, UTF-8), as on the real line.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fakes/fake_clock.h"
#include "platform/line_codec.h"
#include "platform/local_screen.h"
#include "platform/serial_port.h"

namespace folvane {

class FakeSerialPort : public SerialPort {
 public:
  explicit FakeSerialPort(FakeClock& clock);

  void ComOpen(int port, int irq, int data_bits, int parity, long speed, int flow) override;
  void ComClose() override;
  void ComSend(std::string_view bytes) override;
  int ComReadChar() override;
  int ComCharsWaiting() override;
  int ComCarrierLost() override;
  void ComSetDtr(int on) override;
  void ComFlushInput() override;
  void ComDrain() override { Deliver(); }
  void SetCarrierNotice(bool enabled) override;
  bool TakeCarrierNotice() override;
  bool IsOpen() const override { return open_; }
  HangUpKind LineHangUpKind() const override { return hang_up_kind_; }
  void ComShutdown() override;
  void SetHostLine(int handle, bool telnet) override;
  int NamedPort(int port) const override;
  std::string Describe() const override { return description_; }

  // Script: caller bytes from monotonic time `at` on (default: at once, after
  // what is queued); the carrier drops at `at`.
  void CallerSends(std::string_view bytes, double at = 0);
  void DropCarrierAt(double at) { carrier_drop_at_ = at; }
  // Answer the ANSI probe (ESC [6n) with a cursor report when it is sent.
  void AnswerAnsiProbe(bool yes) { answer_probe_ = yes; }
  // The environment names the line of this port (0: none), as a host's wrapper does.
  void NameLine(int port) { named_port_ = port; }
  // Make the next ComOpen fail with this error code (0 = succeed).
  void FailOpenWith(int code) { fail_open_code_ = code; }
  // The line's kind of hang-up (default kModem) and its description.
  void SetHangUpKind(HangUpKind kind) { hang_up_kind_ = kind; }
  void SetDescription(std::string text) { description_ = std::move(text); }
  // What the line speaks from the next ComOpen on (default: neither).
  void SetLineCodec(bool telnet, LineCharset charset) { codec_.Configure(telnet, charset); }

  // What the door sent, all of it, in order, gathered sends included.
  std::string Sent() const { return delivered_ + gathered_; }
  // What has reached the caller so far.
  const std::string& Delivered() const { return delivered_; }
  void ClearSent() {
    delivered_.clear();
    gathered_.clear();
  }
  // The shared log of line events (the fake clock may add "pause n" to it).
  std::vector<std::string>& Log() { return log_; }
  // What an ANSI terminal would show after everything sent so far.
  LocalScreen CallerScreen() const;
  int Opens() const { return opens_; }

 private:
  bool CarrierGone() const;
  void Note(std::string line);
  // Writes the gathered sends to the line (dropped when the carrier is gone).
  void Deliver();
  // Bytes arriving at `at`, placed among the scripted ones in time order.
  void ArriveAt(double at, std::string_view bytes);
  // Takes the caller's bytes that have arrived through the codec into ready_.
  void TakeArrived();

  FakeClock& clock_;
  struct Timed { double at; char byte; };
  std::deque<Timed> incoming_;  // wire bytes still on their way
  LineCodec codec_;
  std::string ready_;  // arrived, decoded, not yet read
  size_t ready_at_ = 0;
  std::string delivered_;
  std::string gathered_;
  HangUpKind hang_up_kind_ = HangUpKind::kModem;
  std::string description_;
  std::vector<std::string> log_;
  double carrier_drop_at_ = 1e300;
  bool open_ = false;
  bool notice_enabled_ = false;
  bool notice_raised_ = false;
  bool answer_probe_ = false;
  int fail_open_code_ = 0;
  int named_port_ = 0;
  int opens_ = 0;
};

}  // namespace folvane
