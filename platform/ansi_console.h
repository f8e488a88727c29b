// An ANSI.SYS-style console driver onto a LocalScreen: SGR colours and blink,
// cursor position and moves, erase display and line, save and restore cursor.
// Plain bytes are printed as CP437. State (a half-read sequence, the saved
// cursor, the colour) persists between Feed calls; the driver keeps its own
// colour and gives the screen's back after each Feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/local_screen.h"

namespace folvane {

class AnsiConsole {
 public:
  explicit AnsiConsole(LocalScreen& screen) : screen_(screen) {}
  // Interprets bytes onto the screen; sequences may be split across calls.
  void Feed(std::string_view bytes);
  // The attribute the driver prints in now.
  uint8_t Attr() const;

 private:
  void Byte(uint8_t b);
  void Dispatch(char final_byte);
  void Sgr();
  void FlushText();
  void LineFeed();
  void EraseDisplay(int mode);
  void EraseLine(int mode);
  int Param(size_t i, int fallback) const;

  LocalScreen& screen_;
  enum class State { Text, Esc, Csi } state_ = State::Text;
  std::string text_;         // printable run not yet handed to the screen
  std::string params_;       // parameter bytes, capped
  bool odd_ = false;         // private marker, intermediate or overflow: swallow
  int saved_row_ = 1, saved_col_ = 1;
  int fore_ = 7, back_ = 0;  // ANSI order 0-7
  bool bold_ = false, blink_ = false, reverse_ = false, conceal_ = false;
};

}  // namespace folvane
