#include "platform/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvane {
namespace {

// Telnet bytes by name, so the cases read as protocol.
const std::string IAC = "\xff", SB = "\xfa", SE = "\xf0", WILL = "\xfb", WONT = "\xfc", DO = "\xfd",
                  DONT = "\xfe", NOP = "\xf1", AYT = "\xf6", GA = "\xf9";
const std::string ECHO = "\x01", SGA = "\x03", NAWS = "\x1f", TTYPE = "\x18";
const std::string NUL(1, '\0');

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

const std::vector<Case> kCases = {
    {"plain text", "1\r", "1\r"},
    {"IAC IAC is 255", "a" + IAC + IAC + "b", "a\xff" "b"},
    {"negotiations removed", IAC + WILL + ECHO + IAC + DO + SGA + "Q" + IAC + WONT + NAWS + IAC + DONT + TTYPE,
     "Q"},
    {"option byte 255 is the option, not data", IAC + DO + IAC + "x", "x"},
    {"two-byte commands removed", "a" + IAC + NOP + "b" + IAC + AYT + IAC + GA + "c", "abc"},
    {"stray SE removed", IAC + SE + "z", "z"},
    {"subnegotiation removed", "x" + IAC + SB + NAWS + NUL + "\x50" + NUL + "\x18" + IAC + SE + "y", "xy"},
    {"IAC IAC inside a subnegotiation stays inside", IAC + SB + TTYPE + IAC + IAC + "VT" + IAC + SE + "k", "k"},
    {"subnegotiation cut short by a command", IAC + SB + NAWS + "\x01" + IAC + WILL + ECHO + "m", "m"},
    {"CR NUL is CR", "\r" + NUL + "1", "\r1"},
    {"CR LF kept", "\r\n", "\r\n"},
    {"NUL without CR kept", NUL + "a", NUL + "a"},
    {"CR then IAC IAC", "\r" + IAC + IAC, "\r\xff"},
    {"ANSI reply passes", "\x1b[24;80R", "\x1b[24;80R"},
};

TEST(TelnetFilter, RemovesCommandsAndKeepsData) {
  for (const auto& c : kCases) {
    TelnetInput whole;
    EXPECT_EQ(c.want, whole.Filter(c.in)) << c.name;
    // The same bytes one at a time: state carries across chunks.
    TelnetInput split;
    std::string out;
    for (char ch : c.in) split.Filter(std::string_view(&ch, 1), out);
    EXPECT_EQ(c.want, out) << c.name << " (byte by byte)";
  }
}

TEST(TelnetFilter, ResetForgetsAHalfSequence) {
  TelnetInput t;
  EXPECT_EQ("", t.Filter(IAC + SB + NAWS));
  t.Reset();
  EXPECT_EQ("ok", t.Filter("ok"));
}

TEST(TelnetFilter, EscapeDoublesEvery255) {
  EXPECT_EQ("", TelnetEscape(""));
  EXPECT_EQ("abc\r\n", TelnetEscape("abc\r\n"));
  EXPECT_EQ(IAC + IAC, TelnetEscape(IAC));
  EXPECT_EQ("a" + IAC + IAC + IAC + IAC + "b", TelnetEscape("a" + IAC + IAC + "b"));
  // What goes out comes back whole through the input side.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  TelnetInput t;
  std::string back = t.Filter(TelnetEscape(all));
  EXPECT_EQ(all, back);
}

}  // namespace
}  // namespace folvane
