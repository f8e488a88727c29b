// What an attached console shows: the local screen as it stands, with the
// detach key's word on row 25 in place of the bar's "HOME=Help" (or on the
// blank row while the local display is off). The screen model itself is
// never touched; the key help, when shown, is left whole.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/local_screen.h"

namespace folvane {

// Ctrl-] on the attached terminal gives it back.
inline constexpr uint8_t kDetachKey = 0x1d;
inline constexpr std::string_view kDetachWord = "^]=Detach";
inline constexpr int kDetachWordColumn = 60;

class AttachedView {
 public:
  // Bells rung before the view was made are not rung again.
  explicit AttachedView(const LocalScreen& screen) : screen_(screen), bells_(screen.Bells()) {}
  // The view brought up to date (copied only when the screen has changed).
  const LocalScreen& Update();
  const LocalScreen& View() const { return view_; }

 private:
  const LocalScreen& screen_;
  LocalScreen view_;
  uint64_t copied_ = ~uint64_t{0};
  int bells_;
};

}  // namespace folvane
