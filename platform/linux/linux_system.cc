#include "platform/linux/linux_system.h"

#include "platform/linux/signals.h"

namespace folvane {

bool LinuxSystem::TerminationRequested() {
  if (!LineSignalRaised()) return false;
  if (!termination_seen_) {
    termination_seen_ = true;
    DrainLineSignalPipe();
    clock_.Unwatch(LineSignalFd());
    clock_.Wake();  // the pipe no longer wakes a wait: the one that comes next must not sleep
  }
  return true;
}

}  // namespace folvane
