// The terminal's own sequences for drawing a frame, read from its terminfo
// description once the curses screen is set up on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace folvane {

struct TerminalSequences {
  std::string cup, clear, sgr0, bold, blink, rev, setaf, setab, civis, cnorm, bel;
  bool ansi_address = false;  // cup is ESC [ row ; column H
  bool colors = false;        // setaf and setab are used
  bool sixteen = false;       // 16 foreground colours of their own, else bright = bold
  std::array<bool, 256> narrow{};  // the CP437 byte's glyph takes one column

  // What a cell of attribute attr is drawn after: sgr0, then its modes and
  // colours (built on first use).
  const std::string& AttrSequence(uint8_t attr);
  // The cursor address of row and column (0-based).
  void AppendAddress(std::string& out, int row, int column) const;

 private:
  std::array<std::string, 256> attr_seq_;  // empty until built
};

// The description in use (set up by ncurses) can place the cursor and clear
// the screen.
bool TerminalCanAddress();

// The current curses terminal's sequences, their padding left out; nullopt
// when a frame cannot be written with them and curses must draw: the last
// column wraps at once (auto margins without the newline glitch), attributes
// it cannot show with colours, or a sequence missing.
std::optional<TerminalSequences> ReadTerminalSequences(bool colors, bool sixteen);

// PC colour order (black blue green cyan red magenta brown white) to the
// terminal's (and curses') colour numbers.
inline constexpr short kPcToTerminalColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace folvane
