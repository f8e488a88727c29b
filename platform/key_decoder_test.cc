/*
 * Checks the key decoder by feeding it byte strings and comparing the resulting keys as text. A
 * table of cases, decoded in one go through DecodeAll, covers what terminals send; the later
 * decoder tests call Feed and Flush themselves to check split input, a lone ESC and an endless
 * sequence. The last test checks the CP437 table in both directions.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvane {
namespace {

using Keys = std::vector<Key>;

constexpr Key kF1Key = ExtKey(kScanF1), kF3Key = ExtKey(kScanF3), kF5Key = ExtKey(kScanF5),
              kF8Key = ExtKey(kScanF8), kF9Key = ExtKey(kScanF9), kF10Key = ExtKey(kScanF10);
constexpr Key kUpKey = ExtKey(kScanUp), kDownKey = ExtKey(kScanDown), kLeftKey = ExtKey(kScanLeft),
              kRightKey = ExtKey(kScanRight), kHomeKey = ExtKey(kScanHome), kEndKey = ExtKey(kScanEnd);
constexpr Key kAltX = ExtKey(kScanAltX), kAltN = ExtKey(kScanAltN);
constexpr Key kEscKey = CharKey(kEsc), kEnterKey = CharKey(kEnter), kBsKey = CharKey(kBackspace);

// Writes keys as text so that a failed comparison prints them: Alt+X shows as [0,45] and Enter as
// [13].
std::string Show(const Keys& keys) {
  std::string s;
  for (const Key& k : keys) s += k.extended() ? "[0," + std::to_string(k.scan) + "]" : "[" + std::to_string(k.ch) + "]";
  return s;
}

TEST(KeyDecoder, DecodesWhatTerminalsSend) {
  struct Case {
    const char* name;
    // A std::string and not a char pointer, so a case can carry a NUL byte when built with its
    // length.
    std::string in;
    Keys want;
  };
  // Literals are split after an escape when a hex digit follows, as in the alt digits case,
  // because \x1b would otherwise take in the 1.
  const Case kCases[] = {
      {"printable", "aZ 9~", {CharKey('a'), CharKey('Z'), CharKey(' '), CharKey('9'), CharKey('~')}},
      {"CR", "\r", {kEnterKey}},
      {"LF", "\n", {kEnterKey}},
      {"CR LF is one Enter", "\r\n", {kEnterKey}},
      {"LF LF", "\n\n", {kEnterKey, kEnterKey}},
      {"DEL and BS erase", "\x7f\b", {kBsKey, kBsKey}},
      {"tab and ctrl keys", "\t\x03", {CharKey(9), CharKey(3)}},
      {"NUL dropped", std::string("a\0b", 3), {CharKey('a'), CharKey('b')}},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {kF1Key, ExtKey(60), kF3Key, ExtKey(62)}},
      {"vt220 F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {kF5Key, ExtKey(64), ExtKey(65), kF8Key, kF9Key, kF10Key, ExtKey(133), ExtKey(134)}},
      {"vt220 F1-F4", "\x1b[11~\x1b[14~", {kF1Key, ExtKey(62)}},
      {"linux console F1-F5", "\x1b[[A\x1b[[C\x1b[[E", {kF1Key, kF3Key, kF5Key}},
      {"shift F1 (xterm)", "\x1b[1;2P", {ExtKey(84)}},
      {"ctrl F8", "\x1b[19;5~", {ExtKey(101)}},
      {"alt F10", "\x1b[21;3~", {ExtKey(113)}},
      {"old xterm shift F3", "\x1bO2R", {ExtKey(86)}},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUpKey, kDownKey, kRightKey, kLeftKey}},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {kUpKey, kDownKey, kRightKey, kLeftKey}},
      {"shift arrow stays the arrow", "\x1b[1;2A", {kUpKey}},
      {"ctrl left", "\x1b[1;5D", {ExtKey(115)}},
      {"alt up", "\x1b[1;3A", {ExtKey(152)}},
      {"home and end forms", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH\x1bOF",
       {kHomeKey, kEndKey, kHomeKey, kEndKey, kHomeKey, kEndKey, kHomeKey, kEndKey}},
      {"insert delete pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ExtKey(82), ExtKey(83), ExtKey(73), ExtKey(81)}},
      {"shift tab", "\x1b[Z", {ExtKey(15)}},
      {"keypad application mode", "\x1bOp\x1bOy\x1bOk\x1bOM", {CharKey('0'), CharKey('9'), CharKey('+'), kEnterKey}},
      {"alt x and n", "\x1bx\x1bn", {kAltX, kAltN}},
      {"alt X and N with caps lock", "\x1bX\x1bN", {kAltX, kAltN}},
      {"alt digits", "\x1b" "1\x1b" "0", {ExtKey(120), ExtKey(129)}},
      {"lone esc at the end", "\x1b", {kEscKey}},
      {"esc esc", "\x1b\x1b", {kEscKey, kEscKey}},
      {"esc then arrow", "\x1b\x1b[A", {kEscKey, kUpKey}},
      {"unknown CSI swallowed", "a\x1b[99~b\x1b[5x\x1b[?1;2cc", {CharKey('a'), CharKey('b'), CharKey('c')}},
      {"focus and mouse reports swallowed", "\x1b[I\x1b[O\x1b[<0;10;5Mq", {CharKey('q')}},
      {"intermediate swallowed", "\x1b[1 qz", {CharKey('z')}},
      {"alt punctuation dropped", "\x1b.k", {CharKey('k')}},
      {"control byte breaks a sequence", "\x1b[1\r", {kEnterKey}},
      {"utf8 in CP437", "\xc3\xa9\xc3\x9c\xe2\x96\x91", {CharKey(130), CharKey(154), CharKey(176)}},
      {"utf8 outside CP437 dropped", "\xe2\x82\xac!\xf0\x9f\x98\x80", {CharKey('!')}},
      {"glyphs of control codes are not keys", "\xe2\x86\x91x", {CharKey('x')}},
      {"broken utf8 dropped", "\xc3z\x80\xff\xc0\xafy", {CharKey('z'), CharKey('y')}},
      {"overlong and surrogate dropped", "\xe0\x80\xa9\xed\xa0\x80w", {CharKey('w')}},
  };
  for (const auto& c : kCases) EXPECT_EQ(Show(c.want), Show(KeyDecoder::DecodeAll(c.in))) << c.name;
}

TEST(KeyDecoder, SequencesSplitAnywhere) {
  const std::string kStream = "a\x1b[19~\x1bx\x1b[1;5D\xc3\xa9\x1bOP\x1b[[B\r\n";
  const Keys want = KeyDecoder::DecodeAll(kStream);
  // The whole stream is pinned to known keys first, and a mismatch stops the test; the cuts below
  // are compared with this result and would otherwise prove only that both agree.
  ASSERT_EQ(Show({CharKey('a'), kF8Key, kAltX, ExtKey(115), CharKey(130), kF1Key, ExtKey(60), kEnterKey}), Show(want));
  // Each cut leaves both parts non-empty. Some fall between ESC and its sequence, inside the
  // two-byte character and between CR and LF, so the state, the partial character and last_cr_ all
  // have to outlive a Feed.
  for (size_t cut = 1; cut < kStream.size(); ++cut) {
    KeyDecoder d;
    Keys got;
    d.Feed(kStream.substr(0, cut), got);
    d.Feed(kStream.substr(cut), got);
    d.Flush(got);
    EXPECT_EQ(Show(want), Show(got)) << "cut at " << cut;
  }
}

TEST(KeyDecoder, LoneEscWaitsForFlush) {
  KeyDecoder d;
  Keys got;
  // The decoder cannot tell yet whether this is the Esc key or the start of a sequence, so no key
  // comes out.
  d.Feed("\x1b", got);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(d.Pending());
  d.Flush(got);
  EXPECT_EQ(Show({kEscKey}), Show(got));
  EXPECT_FALSE(d.Pending());
  // A half-read sequence is dropped by Flush, never typed.
  got.clear();
  d.Feed("\x1b[1;", got);
  d.Flush(got);
  // The decoder is back at Ground, so this 5 is a typed character and not the modifier of the
  // dropped sequence.
  d.Feed("5", got);
  EXPECT_EQ(Show({CharKey('5')}), Show(got));
}

TEST(KeyDecoder, HostileInputKeepsBoundedStateAndSwallows) {
  KeyDecoder d;
  Keys got;
  d.Feed("\x1b[", got);
  // Over a million parameter bytes arrive, but just 16 are kept; the rest only mark the sequence
  // odd. The final ~ then ends it without a key, and x is typed as usual.
  for (int i = 0; i < 100000; ++i) d.Feed("1234567890;", got);
  d.Feed("~x", got);
  EXPECT_EQ(Show({CharKey('x')}), Show(got));
  EXPECT_FALSE(d.Pending());
}

TEST(Cp437, TableRoundTripsAndShowsGlyphs) {
  EXPECT_EQ(U'\u2191', Cp437ToUnicode(24));
  EXPECT_EQ(U'\u2193', Cp437ToUnicode(25));
  EXPECT_EQ(U'\u2192', Cp437ToUnicode(26));
  EXPECT_EQ(U'\u2190', Cp437ToUnicode(27));
  EXPECT_EQ(U'\u263A', Cp437ToUnicode(1));
  EXPECT_EQ(U'\u2588', Cp437ToUnicode(219));
  EXPECT_EQ(U'A', Cp437ToUnicode('A'));
  // Starts at 1 because code 0 shows as U+0020, which maps back to 32. Passing for the rest also
  // shows that no two of them share a character.
  for (int i = 1; i < 256; ++i) EXPECT_EQ(i, UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(i)))) << i;
  EXPECT_EQ(-1, UnicodeToCp437(U'\u20AC'));
}

}  // namespace
}  // namespace folvane
