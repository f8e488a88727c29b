// Scripted local keys, each available from a virtual time on.
#pragma once

#include <deque>
#include <string_view>

#include "platform/fakes/fake_clock.h"
#include "platform/keyboard.h"

namespace folvane {

class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock);
  std::optional<Key> NextKey() override;

  // Queue keys available from monotonic time `at` (default: at once, after
  // anything already queued).
  void Press(Key k, double at = 0);
  void Type(std::string_view text, double at = 0);
  bool Empty() const { return keys_.empty(); }

 private:
  struct Timed { double at; Key key; };
  FakeClock& clock_;
  std::deque<Timed> keys_;
};

}  // namespace folvane
