/*
 * Queues keys with times that never decrease, so the front key alone decides what is due and when
 * a wait wakes.
 */
#include "platform/fakes/fake_keyboard.h"

#include <algorithm>
#include <limits>

namespace folvane {

FakeKeyboard::FakeKeyboard(FakeClock& clock) : clock_(clock) {
  // The clock keeps this lambda for good, so the keyboard must not move or die while the clock is
  // still waited on.
  clock_.AddSource([this] {
    return keys_.empty() ? std::numeric_limits<double>::infinity() : keys_.front().at;
  });
}

std::optional<Key> FakeKeyboard::NextKey() {
  if (keys_.empty() || keys_.front().at > clock_.Monotonic()) return std::nullopt;
  Key k = keys_.front().key;
  keys_.pop_front();
  return k;
}

void FakeKeyboard::Press(Key k, double at) {
  if (!keys_.empty()) at = std::max(at, keys_.back().at);
  keys_.push_back({at, k});
}

void FakeKeyboard::Type(std::string_view text, double at) {
  for (char c : text) Press(CharKey(static_cast<uint8_t>(c)), at);
}

}  // namespace folvane
