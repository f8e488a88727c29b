// The sysop's local keyboard: non-blocking, PC key codes. A headless door has
// a keyboard that never yields a key.
#pragma once

#include <optional>

#include "platform/key_codes.h"

namespace folvane {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key if one is there, without waiting.
  virtual std::optional<Key> NextKey() = 0;
};

}  // namespace folvane
