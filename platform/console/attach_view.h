// What an attached console shows: the local screen as it stands, with the
// detach key's word in place of the status bar's help word (or on the blank
// row while the local display is off). The screen model itself is never
// touched; the key help, when shown, is left whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/local_screen.h"

namespace folvane {

// Ctrl-] on the attached terminal gives it back.
inline constexpr uint8_t kDetachKey = 0x1d;
inline constexpr std::string_view kDetachWord = "^]=Detach";

// Where the status bar shows the word the detach key's takes the place of
// (given by main: the status bar is a floor above the platform). Row 0: none.
struct BarWord {
  int row = 0;
  int column = 0;
  std::string word;
};

class AttachedView {
 public:
  // Bells rung before the view was made are not rung again.
  AttachedView(const LocalScreen& screen, BarWord bar_word)
      : screen_(screen), bar_word_(std::move(bar_word)), bells_(screen.Bells()) {}
  // The view brought up to date (copied only when the screen has changed).
  const LocalScreen& Update();
  const LocalScreen& View() const { return view_; }

 private:
  const LocalScreen& screen_;
  const BarWord bar_word_;
  LocalScreen view_;
  uint64_t copied_ = ~uint64_t{0};
  int bells_;
};

}  // namespace folvane
