/*
 * Converts between the door's CP437 bytes and UTF-8 on the line, and parses and names the charset
 * setting. The encoder and the decoder are byte-at-a-time state machines that keep their state in
 * members, so a sequence or character split between two calls still converts as one. Each
 * direction of a stream therefore needs its own object, fed in order. Both append to the caller's
 * string and never clear it.
 */
#include "platform/charset.h"

#include <strings.h>

#include "platform/key_decoder.h"

namespace folvane {
namespace {

constexpr uint8_t kEscByte = 0x1b;
constexpr uint8_t kDel = 0x7f;

}  // namespace

// The lead byte carries the length and top bits, each later byte six more: U+2588 becomes E2 96
// 88. The caller must pass a valid code point, as surrogates are not checked for.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Null or empty selects CP437. On an unknown name it returns false and leaves *out untouched.
bool ParseLineCharset(const char* value, LineCharset* out) {
  if (!value || !*value || strcasecmp(value, "cp437") == 0) {
    *out = LineCharset::kCp437;
    return true;
  }
  if (strcasecmp(value, "utf-8") == 0 || strcasecmp(value, "utf8") == 0) {
    *out = LineCharset::kUtf8;
    return true;
  }
  return false;
}

const char* LineCharsetName(LineCharset charset) { return charset == LineCharset::kUtf8 ? "utf-8" : "cp437"; }

void Utf8Encoder::Encode(std::string_view in, std::string& out) {
  for (char ch : in) {
    auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::kEsc:
        if (b == '[') {
          state_ = State::kCsi;
        } else if (b >= 0x30 && b < kDel) {
          state_ = State::kText;  // a two-byte sequence (ESC 7, ESC c, ...) or the final after intermediates
        } else if (b >= kDel) {
          // Leaving the switch, not continuing the loop, sends this byte through the text path
          // below, where it is translated.
          state_ = State::kText;  // not a sequence after all: the byte is text
          break;
        }
        out.push_back(ch);  // intermediates, controls and a new ESC keep the sequence going
        continue;
      case State::kCsi:
        if (b >= 0x40 && b < kDel) {
          state_ = State::kText;
        } else if (b == kEscByte) {
          state_ = State::kEsc;
        } else if (b >= kDel) {
          state_ = State::kText;
          break;
        }
        out.push_back(ch);
        continue;
      case State::kText:
        break;
    }
    if (b == kEscByte) {
      state_ = State::kEsc;
      out.push_back(ch);
    } else if (b < kDel) {
      out.push_back(ch);
    } else {
      AppendUtf8(Cp437ToUnicode(b), out);
    }
  }
}

void Utf8Decoder::Decode(std::string_view in, std::string& out) {
  for (char ch : in) Byte(static_cast<uint8_t>(ch), out);
}

void Utf8Decoder::Byte(uint8_t b, std::string& out) {
  if (left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      code_ = (code_ << 6) | (b & 0x3F);
      if (--left_ == 0) {
        // The min_ test refuses overlong forms: E0 80 80 gathers 0, below 0x800.
        bool valid = code_ >= min_ && code_ <= 0x10FFFF && !(code_ >= 0xD800 && code_ <= 0xDFFF);
        int cp437 = valid ? UnicodeToCp437(code_) : -1;
        // Results below 127, and the -1 for invalid codes, are dropped, so a multi-byte character
        // can't turn into a control or plain ASCII byte.
        if (cp437 >= kDel) out.push_back(static_cast<char>(cp437));  // the house glyph is 127, a character
      }
      return;
    }
    left_ = 0;  // broken off: what was gathered is dropped, this byte starts afresh
  }
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
  } else if (b >= 0xC2 && b <= 0xDF) {
    left_ = 1, code_ = b & 0x1F, min_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    left_ = 2, code_ = b & 0x0F, min_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    left_ = 3, code_ = b & 0x07, min_ = 0x10000;
  }
  // 0x80-0xC1 and 0xF5-0xFF never start a character: dropped.
}

}  // namespace folvane
