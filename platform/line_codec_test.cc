/*
 * Two tables of byte strings run through the codec, one for each direction, and a last test
 * follows a single codec through opening, reopening and reset. RunTable gives every case to two
 * codecs, one fed whole and one byte by byte, and both must produce the same output. The last test
 * depends on its order: the codec keeps its state and `door` keeps growing, so each expected text
 * includes what earlier steps decoded.
 */
#include "platform/line_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvane {
namespace {

const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe", NOP = "\xf1";
const std::string ECHO = "\x01", NAWS = "\x1f";
// The zero bytes are added as one-character strings, since a "\0" literal would append nothing.
const std::string kOpening = IAC + WILL + ECHO + IAC + WILL + "\x03" + IAC + WILL + std::string(1, '\0') + IAC + DO +
                             std::string(1, '\0');

struct Case {
  const char* name;
  bool telnet;
  LineCharset charset;
  std::string in;
  std::string want;
};

constexpr LineCharset kCp437 = LineCharset::kCp437, kUtf8 = LineCharset::kUtf8;

// Door bytes to the wire.
const std::vector<Case> kOut = {
    {"plain: as they are", false, kCp437, "a\xcd\xff\x1b[1m", "a\xcd\xff\x1b[1m"},
    {"telnet: 255 doubled", true, kCp437, "a\xff" "b\xff", "a\xff\xff" "b\xff\xff"},
    {"UTF-8: glyphs, escapes untouched", false, kUtf8, "\x1b[1m\xcd\x7f", "\x1b[1m\u2550\u2302"},
    {"both: UTF-8 first, so no 255 is left to double", true, kUtf8, "\xff\xcd", "\u00a0\u2550"},
};

// The wire to door bytes.
const std::vector<Case> kIn = {
    {"plain: as they are", false, kCp437, "1\r" + IAC + IAC, "1\r" + IAC + IAC},
    {"telnet: commands out, IAC IAC is 255", true, kCp437, "1" + IAC + NOP + IAC + IAC + "\r", "1\xff\r"},
    {"UTF-8: characters to CP437", false, kUtf8, "\u2550\u00e9x", "\xcd\x82x"},
    {"both: a command inside a character is taken out first", true, kUtf8,
     "\xe2\x95" + IAC + NOP + "\x90" + IAC + WILL + NAWS + "\xc3\xa9", "\xcd\x82"},
    {"both: CR NUL is CR before the decoder sees it", true, kUtf8, std::string("\r\0q", 3), "\rq"},
};

// Each case through a fresh codec, whole and byte by byte (state carries across chunks).
void RunTable(const std::vector<Case>& cases, bool encode) {
  for (const auto& c : cases) {
    // Separate codecs, because half-read state left by one run would change the other.
    LineCodec whole, split;
    whole.Configure(c.telnet, c.charset);
    split.Configure(c.telnet, c.charset);
    std::string out, out_split;
    if (encode) {
      whole.Encode(c.in, out);
      // A one-byte view keeps zero bytes, which a C string would lose.
      for (char ch : c.in) split.Encode(std::string_view(&ch, 1), out_split);
    } else {
      whole.Decode(c.in, out);
      for (char ch : c.in) split.Decode(std::string_view(&ch, 1), out_split);
    }
    EXPECT_EQ(c.want, out) << c.name;
    EXPECT_EQ(c.want, out_split) << c.name << " (byte by byte)";
  }
}

TEST(LineCodec, EncodesDoorBytesForTheWire) { RunTable(kOut, true); }

TEST(LineCodec, DecodesTheWireForTheDoor) { RunTable(kIn, false); }

TEST(LineCodec, OpensOnceAnswersWhenAskedAndResetsForANewConnection) {
  LineCodec plain;
  EXPECT_EQ("", plain.Opening());

  LineCodec c;
  c.Configure(true, kUtf8);
  EXPECT_EQ(kOpening, c.Opening());
  std::string door, wire;
  c.Decode(IAC + WILL + NAWS + "a" + IAC + DO + ECHO, door);
  EXPECT_EQ("a", door);
  c.TakeAnswers(wire);
  // The opening already offered ECHO, so DO ECHO merely confirms it. NAWS is the caller's own
  // offer and is refused with DONT.
  EXPECT_EQ(IAC + DONT + NAWS, wire) << "the agreement to our own offer needs no answer";
  // TakeAnswers appends, so the old answer must be cleared before checking that no second one
  // comes.
  wire.clear();
  c.TakeAnswers(wire);
  EXPECT_EQ("", wire) << "answers are taken once";

  // A reopen of the same line keeps what was negotiated and half a character.
  c.Decode("\xe2\x95", door);
  c.Configure(true, kUtf8);
  // Empty because Configure does not start a new connection; Reset does.
  EXPECT_EQ("", c.Opening());
  c.Decode("\x90", door);
  // E2 95 came before Configure and 90 after it, and together they still make 0xCD.
  EXPECT_EQ("a\xcd", door);
  // Thrown-away input takes half a character with it.
  c.Decode("\xe2\x95", door);
  c.DropPartialInput();
  // The stray 90 adds nothing, so just 'z' joins the text.
  c.Decode("\x90z", door);
  EXPECT_EQ("a\xcdz", door);

  c.Decode(IAC + WILL + "\x18", door);  // an answer owed ...
  c.Decode(IAC, door);                   // ... and half a command
  c.Reset();
  c.TakeAnswers(wire);
  EXPECT_EQ("", wire) << "a new connection owes nothing";
  EXPECT_EQ(kOpening, c.Opening()) << "and is opened afresh";
  // If the half command had survived the reset, 'o' would be taken as the byte after 255 and not
  // reach the door as text.
  c.Decode("ok", door);
  EXPECT_EQ("a\xcdzok", door);
}

}  // namespace
}  // namespace folvane
