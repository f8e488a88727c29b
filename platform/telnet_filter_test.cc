/*
 * Feeds byte strings built from named telnet constants through TelnetInput and the escape
 * functions, and compares the data and answers that come out with literal bytes. One table covers
 * the data path on a fresh object, another the negotiation with or without Opening() first. Both
 * run a case as one chunk and again byte by byte, so a sequence is also cut between its bytes. The
 * remaining tests cover what builds up over several calls: requests already made, refusals given,
 * answers owed and a half-read sequence.
 */
#include "platform/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvane {
namespace {

// Telnet bytes by name, so the cases read as protocol.
const std::string IAC = "\xff", SB = "\xfa", SE = "\xf0", WILL = "\xfb", WONT = "\xfc", DO = "\xfd",
                  DONT = "\xfe", NOP = "\xf1", AYT = "\xf6", GA = "\xf9";
// Option 0 needs the count-and-character constructor: a "\0" literal would convert to an empty
// string, and the option byte would vanish from the sequences built with it.
const std::string BINARY = std::string(1, '\0'), ECHO = "\x01", SGA = "\x03", NAWS = "\x1f", TTYPE = "\x18";
const std::string NUL(1, '\0');

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

// Adjacent literals such as "a\xff" "b" stay split because a hex escape takes in every hex digit
// that follows, so "\xffb" would be one oversized escape.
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
    // Three-argument Filter appends to both strings, so `out` gathers the data of all the one-byte
    // calls.
    std::string out, replies;
    for (char ch : c.in) split.Filter(std::string_view(&ch, 1), out, replies);
    EXPECT_EQ(c.want, out) << c.name << " (byte by byte)";
  }
}

// What the door answers, after its opening or (a host that negotiated first)
// without it.
struct Talk {
  const char* name;
  // Whether Opening() runs first. It leaves the door's options at kWantYes, so a DO ECHO then
  // reads as an answer and gets silence; without it the option is at kNo and the same bytes are a
  // request, answered WILL ECHO.
  bool opened;
  std::string in;
  std::string replies;
};

// Expected replies are what one take at the end yields. In the binary off-and-on case the first
// WILL settles the opening's request silently, WONT owes DONT, and the second WILL owes DO, which
// overwrites the waiting verb: three bytes remain, not six.
const std::vector<Talk> kTalks = {
    {"agreement to the opening needs no answer", true, IAC + DO + ECHO + IAC + DO + SGA + IAC + DO + BINARY + IAC + WILL + BINARY, ""},
    {"refusals of the opening need no answer", true, IAC + DONT + ECHO + IAC + DONT + SGA + IAC + WONT + BINARY, ""},
    {"an offer is refused once", true, IAC + WILL + NAWS + IAC + WILL + NAWS + IAC + WILL + TTYPE, IAC + DONT + NAWS + IAC + DONT + TTYPE},
    {"a request is refused once", true, IAC + DO + TTYPE + IAC + DO + TTYPE + IAC + DO + NAWS, IAC + WONT + TTYPE + IAC + WONT + NAWS},
    {"the caller's own echo and go-ahead are refused", true, IAC + WILL + ECHO + IAC + WILL + SGA, IAC + DONT + ECHO + IAC + DONT + SGA},
    {"off for what is off needs no answer", true, IAC + WONT + NAWS + IAC + DONT + TTYPE + IAC + WONT + ECHO, ""},
    {"switching off what was on is acknowledged once", true, IAC + DO + ECHO + IAC + DONT + ECHO + IAC + DONT + ECHO, IAC + WONT + ECHO},
    {"asked again after a refusal: agreed", true, IAC + DONT + ECHO + IAC + DO + ECHO, IAC + WILL + ECHO},
    {"the caller's binary switched off and on: one answer, where it stands", true, IAC + WILL + BINARY + IAC + WONT + BINARY + IAC + WILL + BINARY, IAC + DO + BINARY},
    {"answers in the order first owed, each option's last", true, IAC + DO + TTYPE + IAC + DONT + ECHO + IAC + DO + ECHO + IAC + WILL + NAWS, IAC + WONT + TTYPE + IAC + WILL + ECHO + IAC + DONT + NAWS},
    {"without an opening the door's options are agreed", false, IAC + DO + ECHO + IAC + DO + SGA + IAC + WILL + BINARY + IAC + DO + ECHO, IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + BINARY},
    {"a request inside a cut-short subnegotiation is answered", true, IAC + SB + NAWS + "\x01" + IAC + DO + TTYPE, IAC + WONT + TTYPE},
    {"option 255 is refused, not data", true, IAC + WILL + IAC + "x", IAC + DONT + IAC},
};

TEST(TelnetFilter, OpensAsAServer) {
  TelnetInput t;
  EXPECT_EQ(IAC + WILL + ECHO + IAC + WILL + SGA + IAC + WILL + BINARY + IAC + DO + BINARY, t.Opening());
  // The first call moved the four entries from kNo to kWantYes, so the second finds nothing left
  // to ask.
  EXPECT_EQ("", t.Opening()) << "asked once";
}

TEST(TelnetFilter, AnswersRequestsOnceAndAnswersNever) {
  for (const auto& c : kTalks) {
    TelnetInput whole;
    if (c.opened) whole.Opening();
    std::string data, replies;
    whole.Filter(c.in, data, replies);
    EXPECT_EQ(c.replies, replies) << c.name;
    // Byte by byte, the answers taken only at the end.
    TelnetInput split;
    if (c.opened) split.Opening();
    std::string data2, replies2;
    // The two-argument Filter leaves the answers waiting. Taking them after each byte would let a
    // DONT BINARY out before the later DO BINARY could replace it, and the replies would differ
    // from the whole-chunk run.
    for (char ch : c.in) split.Filter(std::string_view(&ch, 1), data2);
    split.TakeAnswers(replies2);
    EXPECT_EQ(c.replies, replies2) << c.name << " (byte by byte)";
    EXPECT_EQ(data, data2) << c.name;
  }
}

// Two ends that both follow these rules settle: each answer goes over at
// most once and the talk ends.
TEST(TelnetFilter, TwoEndsSettle) {
  TelnetInput door, peer;
  std::string to_peer = door.Opening(), to_door = peer.Opening();
  int rounds = 0;
  // Settles in two rounds: the openings cross, each end refuses the other's ECHO and SGA with
  // DONT, and those refusals need no answer. The limit of 10 turns an endless exchange into a
  // failure instead of a hang.
  for (; rounds < 10 && !(to_peer.empty() && to_door.empty()); ++rounds) {
    std::string data, from_peer, from_door;
    peer.Filter(to_peer, data, from_peer);
    door.Filter(to_door, data, from_door);
    EXPECT_EQ("", data);
    to_peer = from_door;
    to_door = from_peer;
  }
  EXPECT_LT(rounds, 4);
  // A peer that asks again whatever it hears gets one refusal and then silence.
  std::string replies, data;
  // `replies` gathers the output of five separate takes, so the single pair of refusals comes from
  // the remembered refused flags and not from answers replacing each other while they wait.
  for (int i = 0; i < 5; ++i) door.Filter(IAC + WILL + NAWS + IAC + DO + TTYPE, data, replies);
  EXPECT_EQ(IAC + DONT + NAWS + IAC + WONT + TTYPE, replies);
}

// While nothing is taken (the send is blocked), a peer toggling an option
// is owed one answer for it, however long it goes on; past kMaxOwedAnswers
// owed between two takes it is flooding.
TEST(TelnetFilter, HoldsOneAnswerPerOptionAndSeesAFlood) {
  // After Opening() the very first WILL only confirms the door's DO BINARY, so the first toggle
  // owes one answer and later ones two.
  const std::string toggle = IAC + WILL + BINARY + IAC + WONT + BINARY;  // two answers owed
  std::string data, replies;
  TelnetInput taken;
  taken.Opening();
  // Takes happen at i = 999, 1999, 2999 and 3999, with at most 2,000 answers owed before each,
  // under the limit of 4,096. Each toggle ends in WONT, so each take yields one DONT BINARY: 4 x 3
  // = 12 bytes.
  for (int i = 0; i < kMaxOwedAnswers; ++i) {
    taken.Filter(toggle, data);
    if (i % 1000 == 999) taken.TakeAnswers(replies);
  }
  EXPECT_FALSE(taken.Flooded()) << "answers taken now and then: no flood";
  EXPECT_EQ(3u * (kMaxOwedAnswers / 1000), replies.size()) << "one DONT BINARY for every take";

  TelnetInput held;
  held.Opening();
  // The first pass owes two answers, DONT BINARY and the one refusal of TTYPE; the other 2,047 owe
  // two each for the toggle. That makes 4,096, which the strict comparison still allows; the next
  // WILL BINARY is number 4,097.
  for (int i = 0; i < kMaxOwedAnswers / 2; ++i) held.Filter(toggle + IAC + DO + TTYPE, data);
  EXPECT_FALSE(held.Flooded()) << "exactly the limit";
  held.Filter(IAC + WILL + BINARY, data);
  EXPECT_TRUE(held.Flooded());
  replies.clear();
  held.TakeAnswers(replies);
  // BINARY comes first because its slot was filled first; later answers changed the verb in place
  // and left the order alone.
  EXPECT_EQ(IAC + DO + BINARY + IAC + WONT + TTYPE, replies) << "one answer per option, the last";
  EXPECT_TRUE(held.Flooded()) << "a flood stays one";
  EXPECT_EQ("", data);
}

TEST(TelnetFilter, ResetForgetsAHalfSequence) {
  TelnetInput t;
  // Leaves the parser inside an unterminated subnegotiation, where "ok" would be swallowed if
  // Reset() did not return it to plain data.
  EXPECT_EQ("", t.Filter(IAC + SB + NAWS));
  t.Opening();
  t.Reset();
  EXPECT_EQ("ok", t.Filter("ok"));
  // Four requests of three bytes each. Without the reset the options would still be marked as
  // asked for and the opening would be empty.
  EXPECT_EQ(12u, t.Opening().size()) << "a new connection is opened afresh";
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
  // In this sequence 13 is followed by 14, so the CR NUL rule drops nothing, and the final 255 is
  // doubled on the way out and halved on the way in.
  std::string back = t.Filter(TelnetEscape(all));
  EXPECT_EQ(all, back);
}

}  // namespace
}  // namespace folvane
