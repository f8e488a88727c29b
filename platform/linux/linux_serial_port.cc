#include "platform/linux/linux_serial_port.h"

#include "framework/errors_types.h"

namespace folvane {

// Placeholder until the line driver is built.
void LinuxSerialPort::ComOpen(int port, int, int, int, long, int) {
  if (port != 0) Fail(68, "serial driver not built");
}

}  // namespace folvane
