// An ANSI.SYS-style console driver onto a LocalScreen: SGR colours and blink,
// cursor position and moves, erase display and line, save and restore cursor.
// Plain bytes are printed as CP437. State (a half-read sequence, the saved
// cursor, bold) persists between Feed calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/local_screen.h"

namespace folvane {

class AnsiConsole {
 public:
  explicit AnsiConsole(LocalScreen& screen) : screen_(screen) {}
  void Feed(std::string_view bytes);

 private:
  void Dispatch(char final_byte);

  LocalScreen& screen_;
  enum class State { Text, Esc, Csi } state_ = State::Text;
  std::string params_;
  int saved_row_ = 1, saved_col_ = 1;
  int fore_ = 7, back_ = 0;
  bool bold_ = false, blink_ = false;
};

}  // namespace folvane
