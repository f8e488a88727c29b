#include "platform/platform.h"

#include <algorithm>

namespace folvane {

namespace {
// After a wake-up that brought no key (caller's bytes, which stay unread),
// the next look for a key comes this much later rather than at once.
constexpr double kKeyPollSeconds = 0.05;
}  // namespace

std::optional<Key> WaitForKey(Platform& platform, int units) {
  if (units <= 0) return std::nullopt;
  Clock& clock = platform.clock;
  double deadline = clock.Monotonic() + Clock::PauseUnitSeconds(units);
  bool woken = false;
  while (clock.Monotonic() < deadline) {
    if (std::optional<Key> key = platform.keyboard.NextKey()) return key;
    if (platform.system.TerminationRequested()) break;  // the host wants the door gone
    if (woken) clock.Sleep(std::min(kKeyPollSeconds, deadline - clock.Monotonic()));
    clock.WaitUntil(deadline);
    woken = true;
  }
  return std::nullopt;
}

}  // namespace folvane
