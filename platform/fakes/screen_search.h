// Test helpers that look for a text on a screen model.
#pragma once

#include <string_view>

#include "platform/local_screen.h"

namespace folvane {

// Where a text first stands on the screen (rows and columns from 1); row 0
// when it stands on no row.
struct ScreenSpot {
  int row = 0;
  int column = 0;
};
ScreenSpot FindOnScreen(const LocalScreen& screen, std::string_view text);
// True when the text stands on some row of the screen.
inline bool ScreenHas(const LocalScreen& screen, std::string_view text) {
  return FindOnScreen(screen, text).row != 0;
}

}  // namespace folvane
