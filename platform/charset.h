// The caller's character set at the line's edge. The door speaks CP437; a
// UTF-8 caller gets every character outside an escape sequence as the UTF-8
// form of its CP437 glyph, and what it types arrives as the CP437 character
// it stands for. State is kept across chunks in both directions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folvane {

enum class LineCharset { kCp437, kUtf8 };

// Appends the UTF-8 form of one Unicode character.
void AppendUtf8(char32_t c, std::string& out);

// TESSALY_CHARSET's text: "cp437" (or unset, or empty) and "utf-8" (also
// "utf8", any case). Anything else is false and leaves *out alone.
bool ParseLineCharset(const char* value, LineCharset* out);
const char* LineCharsetName(LineCharset charset);

// Door bytes to UTF-8. Escape sequences (ESC and what follows it up to its
// final byte) and the control codes below 32 go out as they are; 127 and
// 128-255 become their glyphs.
class Utf8Encoder {
 public:
  void Encode(std::string_view in, std::string& out);
  std::string Encode(std::string_view in) {
    std::string out;
    Encode(in, out);
    return out;
  }
  void Reset() { state_ = State::kText; }

 private:
  enum class State { kText, kEsc, kCsi };
  State state_ = State::kText;
};

// Caller UTF-8 to door bytes. ASCII passes; a character with a CP437 code
// of 127 or more arrives as that code (the house glyph as 127, which the
// input takes as a character); everything else (characters CP437 lacks, the
// glyphs of the control codes 1-31, overlong or broken sequences,
// surrogates) is dropped, so no decoded byte is ever a control code below 32.
class Utf8Decoder {
 public:
  void Decode(std::string_view in, std::string& out);
  std::string Decode(std::string_view in) {
    std::string out;
    Decode(in, out);
    return out;
  }
  void Reset() { left_ = 0; }

 private:
  void Byte(uint8_t b, std::string& out);
  int left_ = 0;  // continuation bytes still expected
  char32_t code_ = 0;
  char32_t min_ = 0;
};

}  // namespace folvane
