#include "platform/platform.h"

namespace folvane {

void WaitOrKey(Platform& platform, int units) {
  if (units <= 0) return;
  Clock& clock = platform.clock;
  double deadline = clock.Monotonic() + units * 18 / 18.2;
  while (clock.Monotonic() < deadline) {
    if (platform.keyboard.NextKey()) return;
    clock.WaitUntil(deadline);
  }
}

}  // namespace folvane
