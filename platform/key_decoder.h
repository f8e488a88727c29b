// Terminal bytes to PC keys. A terminal sends function keys, arrows and Alt
// combinations as escape sequences and typed characters as UTF-8; the door
// wants PC codes (a character, or 0 + a scan code). Also holds the CP437 <->
// Unicode tables that the console mirror draws with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_codes.h"

namespace folvane {

// The Unicode character a PC shows for a CP437 code (0-31 and 127 as their
// glyphs: smileys, arrows, ...; 0 as a blank).
char32_t Cp437ToUnicode(uint8_t code);
// The CP437 code for a Unicode character, or -1 when CP437 has none.
int UnicodeToCp437(char32_t ch);

class KeyDecoder {
 public:
  // Decodes bytes as they come; sequences may be split across calls. Keys
  // found are appended to out.
  void Feed(std::string_view bytes, std::vector<Key>& out);
  // No more bytes are coming now: a lone ESC becomes the Esc key, any other
  // half-read sequence is dropped.
  void Flush(std::vector<Key>& out);
  // A sequence (or a lone ESC) is half-read and waits for more bytes.
  bool Pending() const { return state_ != State::Ground; }

  // Convenience for tests: everything fed at once, then flushed.
  static std::vector<Key> DecodeAll(std::string_view bytes);

 private:
  enum class State { Ground, Esc, Ss3, Csi, CsiBracket, Utf8 };
  void Byte(uint8_t b, std::vector<Key>& out);
  void Ground(uint8_t b, std::vector<Key>& out);
  void FinishCsi(uint8_t final_byte, std::vector<Key>& out);
  void FinishSs3(uint8_t final_byte, std::vector<Key>& out);

  State state_ = State::Ground;
  std::string params_;      // parameter bytes of a CSI or SS3 sequence (capped)
  bool odd_params_ = false;  // private markers, intermediates or overflow: swallow
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
  char32_t utf8_min_ = 0;
  bool last_cr_ = false;
};

}  // namespace folvane
