#include "platform/linux/linux_platform.h"

namespace folvane {

LinuxPlatform::LinuxPlatform()
    : keyboard_(std::make_unique<NoKeyboard>()), serial_(std::make_unique<LinuxSerialPort>(clock_)) {
  platform_.reset(new Platform{clock_, screen_, *keyboard_, *serial_, files_, system_});
}

LinuxPlatform::~LinuxPlatform() { Shutdown(); }

void LinuxPlatform::Shutdown() {}

}  // namespace folvane
