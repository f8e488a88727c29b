/*
 * Runs the encoder and decoder over tables of byte strings and then over loops of generated input.
 * RunTable gives each row to two fresh coders, one fed whole and one a byte at a time, so a result
 * that depends on where a chunk ends shows as a mismatch. The loops go past the samples: 128 to
 * 255 must survive the trip to UTF-8 and back, and input that begins with a high byte must not
 * yield ASCII it did not contain.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace folvane {
namespace {

// A std::string, so that kEsc + "[" concatenates, and kept apart from the text after it because a
// hex escape takes every hex digit that follows: "\x1b7" would be one escape. It stands before the
// tables, which read it during static initialisation in this order.
const std::string kEsc = "\x1b";

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

// Door bytes (CP437) to what a UTF-8 caller receives.
const std::vector<Case> kOut = {
    {"ASCII passes", "Issue 3\r\n", "Issue 3\r\n"},
    {"box drawing", "\xc9\xcd\xbb", "\u2554\u2550\u2557"},
    {"accents and blocks", "caf\x82 \xdb\xb0", "caf\u00e9 \u2588\u2591"},
    {"255 is a no-break space", "\xff", "\u00a0"},
    {"127 is its house glyph", "\x7f", "\u2302"},
    {"controls stay controls", "\a\b\t\x0c\x10", "\a\b\t\x0c\x10"},
    {"colour and position pass untouched", kEsc + "[1;33;40m" + kEsc + "[20;2f\xcd", kEsc + "[1;33;40m" + kEsc + "[20;2f\u2550"},
    {"the position query passes", kEsc + "[6n", kEsc + "[6n"},
    {"a two-byte escape passes", kEsc + "7\xb3" + kEsc + "8", kEsc + "7\u2502" + kEsc + "8"},
    {"a charset escape with an intermediate", kEsc + "(B\xb3", kEsc + "(B\u2502"},
    {"a control inside a sequence", kEsc + "[1\r;2H\xb3", kEsc + "[1\r;2H\u2502"},
    {"ESC ESC restarts", kEsc + kEsc + "[m\xb3", kEsc + kEsc + "[m\u2502"},
    {"a high byte breaks a sequence off and is text", kEsc + "[1\xb3" + "m", kEsc + "[1\u2502m"},
    {"after the final byte, text again", kEsc + "[0m[\xb3", kEsc + "[0m[\u2502"},
};

// What a UTF-8 caller types to the bytes the door reads.
const std::vector<Case> kIn = {
    {"ASCII passes", "3\r", "3\r"},
    {"the cursor report passes", kEsc + "[24;80R", kEsc + "[24;80R"},
    {"an accent becomes CP437", "\u00e9\u00fc", "\x82\x81"},
    {"a box character becomes CP437", "\u2550", "\xcd"},
    {"a character CP437 lacks is dropped", "a\u20acb\U0001F600c", "abc"},
    {"glyphs of control codes are dropped", "\u2190\u263ax", "x"},
    {"the house glyph is 127, which the input takes as a character", "a\u2302b", "a\x7f" "b"},
    {"a lone continuation is dropped", "a\x80" "b", "ab"},
    {"a lead byte cut short is dropped, the next byte kept", "\xc3" "A\xe2\x95" "B", "AB"},
    {"overlong forms are dropped", "\xc0\x9b\xc1\x9b\xe0\x80\x9b\xf0\x80\x80\x9b", ""},
    {"surrogates are dropped", "\xed\xa0\x80\xed\xbf\xbf", ""},
    {"beyond U+10FFFF is dropped", "\xf4\x90\x80\x80\xf5\x80\x80\x80", ""},
    {"8-bit controls are dropped", "\x9b" "1m\x1b", "1m\x1b"},
    {"FE and FF are dropped", "\xfe\xff" "z", "z"},
};

// Each case through a fresh coder, whole and byte by byte (state carries across chunks).
template <typename Coder>
void RunTable(const std::vector<Case>& cases, void (Coder::*step)(std::string_view, std::string&)) {
  for (const auto& c : cases) {
    Coder whole, split;
    std::string out, out_split;
    (whole.*step)(c.in, out);
    // U+2550 is E2 95 90, so here it takes three calls, and its single CP437 byte can come out
    // only after the third.
    for (char ch : c.in) (split.*step)(std::string_view(&ch, 1), out_split);
    EXPECT_EQ(c.want, out) << c.name;
    EXPECT_EQ(c.want, out_split) << c.name << " (byte by byte)";
  }
}

// RunTable's parameter type picks the two-argument overload; the one that returns a string does
// not match.
TEST(Charset, EncodesDoorBytesAsUtf8) { RunTable<Utf8Encoder>(kOut, &Utf8Encoder::Encode); }

TEST(Charset, DecodesCallerUtf8) { RunTable<Utf8Decoder>(kIn, &Utf8Decoder::Decode); }

TEST(Charset, EveryHighByteGoesThereAndBack) {
  for (int b = 128; b < 256; ++b) {
    std::string door(1, static_cast<char>(b));
    Utf8Encoder enc;
    std::string sent = enc.Encode(door);
    // Without this, two coders that both passed bytes through would succeed; 0x82, for one, has to
    // travel as C3 A9.
    EXPECT_NE(door, sent) << b;
    Utf8Decoder dec;
    EXPECT_EQ(door, dec.Decode(sent)) << b;
  }
}

// The bytes below 127 (127 is also the house glyph's code).
std::string Ascii(const std::string& s) {
  std::string out;
  // Compared as unsigned, because a signed char 0x9b is negative and would count as ASCII.
  for (char ch : s)
    if (static_cast<unsigned char>(ch) < 0x7f) out.push_back(ch);
  return out;
}

// Whatever the caller sends, the ASCII bytes that come out are the
// ASCII bytes the caller sent: nothing decoded can start an escape sequence.
TEST(Charset, DecodedAsciiIsOnlyWhatCameAsAscii) {
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int next = 0; next < 0x100; ++next) {
      // The lowest and highest continuation bytes, and 0x9b, whose low six bits are 0x1b: a
      // decoder that took the overlong C0 9B would produce ESC.
      for (int third : {0x80, 0x9b, 0xbf}) {
        std::string in = {static_cast<char>(lead), static_cast<char>(next), static_cast<char>(third)};
        // A fresh decoder each time, since an input such as F0 90 80 ends with one byte still
        // expected.
        Utf8Decoder d;
        EXPECT_EQ(Ascii(in), Ascii(d.Decode(in))) << lead << " " << next << " " << third;
      }
    }
  }
}

TEST(Charset, NamesFromTheEnvironment) {
  struct Name {
    const char* value;
    bool ok;
    LineCharset want;
  };
  const Name kNames[] = {
      {nullptr, true, LineCharset::kCp437}, {"", true, LineCharset::kCp437},     {"cp437", true, LineCharset::kCp437},
      {"CP437", true, LineCharset::kCp437}, {"utf-8", true, LineCharset::kUtf8}, {"UTF8", true, LineCharset::kUtf8},
      {"latin1", false, LineCharset::kCp437}, {"utf-16", false, LineCharset::kCp437},
  };
  for (const auto& n : kNames) {
    // A refused name must leave this value alone, which is why the rows with ok false want kCp437.
    LineCharset got = LineCharset::kCp437;
    EXPECT_EQ(n.ok, ParseLineCharset(n.value, &got)) << (n.value ? n.value : "(unset)");
    EXPECT_EQ(n.want, got) << (n.value ? n.value : "(unset)");
  }
  EXPECT_STREQ("utf-8", LineCharsetName(LineCharset::kUtf8));
  EXPECT_STREQ("cp437", LineCharsetName(LineCharset::kCp437));
}

}  // namespace
}  // namespace folvane
