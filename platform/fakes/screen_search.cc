/*
 * Scans the screen's rows from the top and gives the first match, its column counted from 1.
 */
#include "platform/fakes/screen_search.h"

#include <string>

namespace folvane {

ScreenSpot FindOnScreen(const LocalScreen& screen, std::string_view text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    size_t at = screen.RowText(row).find(text);
    if (at != std::string::npos) return {row, static_cast<int>(at) + 1};
  }
  return {};
}

}  // namespace folvane
