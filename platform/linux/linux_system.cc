#include "platform/linux/linux_system.h"

#include "platform/linux/signals.h"

namespace folvane {

bool LinuxSystem::TerminationRequested() { return LineSignalSeen(clock_); }

}  // namespace folvane
