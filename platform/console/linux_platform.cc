#include "platform/console/linux_platform.h"

#include "platform/linux/linux_serial_port.h"
#include "platform/linux/signals.h"

namespace folvane {

LinuxPlatform::LinuxPlatform() : serial_(std::make_unique<LinuxSerialPort>(clock_)) {
  console_.SetLineQuery([line = static_cast<LinuxSerialPort*>(serial_.get())] {
    return std::pair{line->InputFd(), line->OutputFd()};
  });
  platform_.reset(new Platform{clock_, screen_, console_.Keys(), *serial_, files_, system_});
  // A hang-up or termination ends any session, local ones too, through the carrier path.
  InstallLineSignals();
  clock_.Watch(LineSignalFd());
}

LinuxPlatform::~LinuxPlatform() {
  Shutdown();
  platform_.reset();
}

}  // namespace folvane
