/*
 * Plays the caller's line on the virtual clock. Outgoing bytes are encoded into gathered_ and
 * reach delivered_ and the log when Deliver runs, before a wait or in calls such as a read.
 * Scripted input waits in incoming_ with its arrival time; TakeArrived decodes what is due into
 * ready_, from which ComReadChar takes one byte at a time. Carrier loss is a point in time, after
 * which output is dropped.
 */
#include "platform/fakes/fake_serial_port.h"

#include <algorithm>
#include <limits>

#include "platform/ansi_console.h"
#include "platform/run_time_error.h"

namespace folvane {

FakeSerialPort::FakeSerialPort(FakeClock& clock) : clock_(clock) {
  // One log for clock and port, so pauses and sends stand in the order they happened.
  clock_.SetLog(&log_);
  clock_.AddSource([this] {
    double next = std::numeric_limits<double>::infinity();
    // Input not yet read counts as arriving now, so a wait ends at once.
    if (open_ && ready_at_ < ready_.size()) return clock_.Monotonic();
    if (open_ && !incoming_.empty()) next = incoming_.front().at;
    // Only a drop still ahead counts; a past one would keep every later wait from moving the
    // clock.
    if (open_ && carrier_drop_at_ > clock_.Monotonic()) next = std::min(next, carrier_drop_at_);
    return next;
  });
  clock_.AddBeforeWait([this] { Deliver(); });
}

void FakeSerialPort::Note(std::string line) { log_.push_back(std::move(line)); }

bool FakeSerialPort::CarrierGone() const { return clock_.Monotonic() >= carrier_drop_at_; }

void FakeSerialPort::ComOpen(int port, int irq, int, int, long, int) {
  if (fail_open_code_) {
    int code = fail_open_code_;
    // Cleared before Fail, so only one open is made to fail.
    fail_open_code_ = 0;
    Fail(static_cast<int16_t>(code), "fake port");
  }
  Note("open " + std::to_string(port) + " " + std::to_string(irq));
  if (port == 0) return;
  open_ = true;
  ++opens_;
  gathered_ += codec_.Opening();
}

void FakeSerialPort::ComClose() {
  // Must come before open_ is cleared, or Deliver would drop what was gathered.
  Deliver();
  Note("close");
  open_ = false;
}

void FakeSerialPort::ComSend(std::string_view bytes) {
  if (!open_) return;
  if (CarrierGone()) {
    if (notice_enabled_) notice_raised_ = true;
    return;
  }
  codec_.Encode(bytes, gathered_);
}

void FakeSerialPort::Deliver() {
  if (gathered_.empty()) return;
  std::string bytes;
  // Emptied before the checks, so bytes that cannot go out are lost and do not turn up after a
  // later open.
  bytes.swap(gathered_);
  if (!open_) return;
  if (CarrierGone()) {
    if (notice_enabled_) notice_raised_ = true;
    return;
  }
  delivered_.append(bytes);
  // Sends with nothing logged between them share one line: "send ab" followed by "cd" becomes
  // "send abcd".
  if (!log_.empty() && log_.back().rfind("send ", 0) == 0) log_.back().append(bytes);
  else Note("send " + bytes);
  if (answer_probe_ && bytes.find("\x1b[6n") != std::string::npos) ArriveAt(clock_.Monotonic(), "\x1b[1;1R");
}

void FakeSerialPort::TakeArrived() {
  if (ready_at_ == ready_.size()) {
    ready_.clear();
    ready_at_ = 0;
  }
  std::string wire;
  while (!incoming_.empty() && incoming_.front().at <= clock_.Monotonic()) {
    wire.push_back(incoming_.front().byte);
    incoming_.pop_front();
  }
  if (wire.empty()) return;
  codec_.Decode(wire, ready_);
  // The codec's own answers to the input are gathered here and go out with the next Deliver.
  codec_.TakeAnswers(gathered_);
}

int FakeSerialPort::ComReadChar() {
  Deliver();
  if (!open_) return 0;
  TakeArrived();
  if (ready_at_ == ready_.size()) return 0;
  // The cast keeps bytes from 0x80 up positive, as 128 to 255.
  return static_cast<unsigned char>(ready_[ready_at_++]);
}

int FakeSerialPort::ComCharsWaiting() {
  Deliver();
  if (!open_) return 0;
  if (CarrierGone()) {
    if (notice_enabled_) notice_raised_ = true;
    return 0;
  }
  TakeArrived();
  return ready_at_ < ready_.size() ? 1 : 0;
}

int FakeSerialPort::ComCarrierLost() { return open_ && CarrierGone() ? 1 : 0; }

void FakeSerialPort::ComSetDtr(int on) {
  Deliver();
  if (open_) Note("dtr " + std::to_string(on ? 1 : 0));
}

void FakeSerialPort::ComFlushInput() {
  if (!open_) return;
  Note("flush");
  // Takes in what is already due so that it is thrown away too; input scripted for later stays.
  TakeArrived();
  ready_.clear();
  ready_at_ = 0;
  codec_.DropPartialInput();
}

void FakeSerialPort::ComShutdown() {
  Deliver();
  if (open_) Note("shutdown");
}

int FakeSerialPort::NamedPort(int port) const {
  if (named_port_ == 0) return 0;
  // With named_port_ 2, port 3 stays 3 and port 7 becomes 2.
  return port >= 1 && port <= 4 ? port : named_port_;
}

void FakeSerialPort::SetHostLine(int handle, bool telnet) {
  Note("host line " + std::to_string(handle) + (telnet ? " telnet" : ""));
}

void FakeSerialPort::SetCarrierNotice(bool enabled) {
  Note(enabled ? "notice on" : "notice off");
  notice_enabled_ = enabled;
  notice_raised_ = false;
}

bool FakeSerialPort::TakeCarrierNotice() {
  // Looks at the carrier itself, so a loss is reported even when nothing was sent since.
  if (notice_enabled_ && open_ && CarrierGone()) notice_raised_ = true;
  bool raised = notice_raised_;
  notice_raised_ = false;
  return raised;
}

void FakeSerialPort::CallerSends(std::string_view bytes, double at) {
  // Keeps incoming_ in time order, which TakeArrived relies on: after a byte due at 5, one asked
  // for at 2 also comes at 5.
  if (!incoming_.empty()) at = std::max(at, incoming_.back().at);
  for (char c : bytes) incoming_.push_back({at, c});
}

void FakeSerialPort::ArriveAt(double at, std::string_view bytes) {
  // Goes in behind bytes due at the same time or earlier, so a probe's answer does not overtake
  // typing already there.
  auto pos = std::find_if(incoming_.begin(), incoming_.end(), [at](const Timed& t) { return t.at > at; });
  for (char c : bytes) pos = std::next(incoming_.insert(pos, Timed{at, c}));
}

LocalScreen FakeSerialPort::CallerScreen() const {
  LocalScreen screen;
  AnsiConsole console(screen);
  console.Feed(Sent());
  return screen;
}

}  // namespace folvane
