// The caller's line on Linux.
#pragma once

#include "platform/linux/linux_clock.h"
#include "platform/serial_port.h"

namespace folvane {

class LinuxSerialPort : public SerialPort {
 public:
  explicit LinuxSerialPort(LinuxClock& clock) : clock_(clock) {}
  void ComOpen(int port, int irq, int data_bits, int parity, long speed, int flow) override;
  void ComClose() override {}
  void ComSend(std::string_view) override {}
  int ComReadChar() override { return 0; }
  int ComCharsWaiting() override { return 0; }
  int ComCarrierLost() override { return 0; }
  void ComSetDtr(int) override {}
  void ComFlushInput() override {}
  void SetCarrierNotice(bool) override {}
  bool TakeCarrierNotice() override { return false; }
  bool IsOpen() const override { return false; }

 private:
  LinuxClock& clock_;
};

}  // namespace folvane
